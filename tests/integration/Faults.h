#pragma once

// Faults that tests of runs under trouble make: a small disk that fills,
// data that does not compress, a run to break while it works.

#include "TaskSpec.h"
#include "support/ChildProcess.h"

#include <chrono>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <thread>

namespace kelvo::test {

// A small file system that really fills; unmounted at the end.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// The stack list of a task file, one name a line.
inline std::string Stacks(const std::string& task) {
    std::string names;
    for (size_t at = 0; (at = task.find("<stack>", at)) != std::string::npos; at += 7)
        names += task.substr(at + 7, task.find("</stack>", at) - at - 7) + "\n";
    return names;
}

inline std::string Noise(size_t size, unsigned seed) {
    std::string data(size, '\0');
    for (char& c : data) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 16);
    }
    return data;
}

// A run of the command line in the background, for a test that breaks
// something while it runs.
class BackgroundRun {
public:
    BackgroundRun(const std::string& home, const std::string& task,
                  const std::string& command = "run")
        : process_({KELVO_CLI, "--home", home, command, task},
                   {{"XDG_CONFIG_HOME", home + "/config"}}) {}
    int Wait() { return process_.Wait(); }
    void Signal(int signal) { process_.Signal(signal); }
    bool Ended() const { return process_.Ended(); }

private:
    ChildProcess process_;
};

inline bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace kelvo::test
