/*
 * Starts a program with only its own path as argument and this process's environment, and can wait
 * for it to end.
 */
#include "platform/Programs.h"

#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kelvo {

namespace {

// Reaps the program whenever it ends, so that no zombie stays behind.
void ReapLater(pid_t pid) {
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

} // namespace

bool RunProgram(const std::string& path, bool wait, const std::function<bool()>& stopRequested) {
    pid_t pid = 0;
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // Polls every 50 ms so that stopRequested can end the wait early; the program then keeps
    // running and is reaped later.
    while (wait && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (stopRequested && stopRequested()) {
            wait = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Taken both when no wait was asked for and when the wait was given up.
    if (!wait)
        ReapLater(pid);
    return true;
}

} // namespace kelvo
