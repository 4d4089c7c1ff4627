/*
 * Gives each test process a private temporary root, points the home, XDG and installation
 * variables below it, and holds the small file, environment and child-process helpers the tests
 * share. TestRoot makes the root on its first call and returns the same path after that.
 * PrepareTestEnvironment must run before anything reads those variables, and RemoveTestEnvironment
 * deletes the whole tree at the end. RunProcess forks, connects three pipes to the child's
 * standard streams and hands the child to ExecInChild. It then feeds the input, reads both output
 * pipes through Drain until each closes, and only then waits for the exit status.
 */
#include "support/TestEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvo::test {

const std::string& TestRoot() {
    // The function-local static runs this lambda on the first call only, so every later caller,
    // MakeTempFolder included, gets the same folder. mkdtemp fills in the six X characters in
    // place, so the pattern string itself becomes the path.
    static const std::string root = [] {
        std::string pattern = "/tmp/kelvo-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create the test folder");
        return pattern;
    }();
    return root;
}

std::string MakeTempFolder(const std::string& hint) {
    // Each call gets a unique suffix, so two calls with the same hint, such as "tasks", still give
    // two separate empty folders.
    std::string pattern = TestRoot() + "/" + hint + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

void WriteFile(const std::string& path, const std::string& data) {
    // Missing parent folders are made first, so "a/b/c.txt" can be written into an empty folder.
    // trunc replaces any earlier content.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

std::string ReadFile(const std::string& path) {
    // When the file is missing, the stream is never opened, nothing is copied, and the result is
    // the empty string rather than an exception.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool Exists(const std::string& path) {
    // lstat does not follow symbolic links, so a link whose target is gone still counts as
    // existing.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list rather than an error.
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    // readdir returns names in no fixed order, so sorting makes listings, and the trees built from
    // them, comparable with fixed expectations.
    std::sort(names.begin(), names.end());
    return names;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    // Both facts are kept because the destructor must tell "was set to an empty value" apart from
    // "was not set at all".
    had_ = old != nullptr;
    old_ = old ? old : "";
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

namespace {

// Reads standard output and standard error together, so a child that fills one pipe does not stall
// while the parent waits on the other. A descriptor is closed and set to -1 once read returns 0 or
// an error; poll skips negative descriptors, and the loop ends when both are closed.
void Drain(int outFd, int errFd, ProcessResult& result) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        // A failed poll gives up on the rest of the output instead of retrying.
        if (::poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR count as readable, so a pipe closed by the child is read once
            // more, gives 0 and is closed here.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            }
        }
    }
}

} // namespace

// Runs in the child after fork, so the environment changes reach only the program it starts and
// never the test process. Names in unset are removed after env is applied, so a name given in both
// ends up unset.
void ExecInChild(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env,
                 const std::vector<std::string>& unset) {
    for (const auto& [name, value] : env)
        ::setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : unset)
        ::unsetenv(name.c_str());
    // execv takes a null-terminated array of char pointers. The strings stay alive because execv
    // either replaces the process or returns at once on failure. argv[0] is used as the program
    // path with no PATH search.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env, const std::string& input) {
    int outPipe[2], errPipe[2], inPipe[2];
    // O_CLOEXEC keeps every pipe end out of the started program. The copies dup2 makes as 0, 1 and
    // 2 do not carry the flag, so only those survive execv.
    if (::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC) || ::pipe2(inPipe, O_CLOEXEC))
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        // The child's standard input, output and error are now the pipe ends; control never comes
        // back from here.
        ExecInChild(argv, env);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(inPipe[0]);
    if (!input.empty()) [[maybe_unused]]
        ssize_t n = ::write(inPipe[1], input.data(), input.size());
    ::close(inPipe[1]);
    // The parent closed its copies of the child's write ends above. Without that, Drain would
    // never see end of file on the output pipes and would wait forever.
    ProcessResult result;
    Drain(outPipe[0], errPipe[0], result);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit gives its own status. A death by signal gives 128 plus the signal number, so a
    // child killed by SIGKILL (9) reports 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace kelvo::test

namespace kelvo::test {

void PrepareTestEnvironment() {
    const std::string root = TestRoot();
    for (const char* folder : {"home", "config", "data", "runtime", "install", "system-registry"})
        std::filesystem::create_directories(root + "/" + folder);
    // The runtime folder is restricted to its owner, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    ::setenv("KELVOBACKUP_HOME", (root + "/install").c_str(), 1);
    ::setenv("KELVOBACKUP_SYSTEM_REGISTRY", (root + "/system-registry").c_str(), 1);
    ::setenv("KELVOBACKUP_NO_POWER", "1", 1);
}

void RemoveTestEnvironment() {
    // Errors are ignored, so a leftover file cannot turn a passing test program into a failing
    // one.
    std::error_code ignored;
    std::filesystem::remove_all(TestRoot(), ignored);
}

// Recurses with the path built so far as prefix, so a file sub/x.txt holding "1" appears as
// "sub/x.txt=1". Folders add no line of their own, so an empty folder leaves no trace. stat
// follows links, so a link to a folder is walked like a folder.
std::vector<std::string> Tree(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> files;
    for (const std::string& name : ListFolder(folder)) {
        const std::string path = folder + "/" + name;
        struct stat info {};
        ::stat(path.c_str(), &info);
        if (S_ISDIR(info.st_mode)) {
            for (const std::string& below : Tree(path, prefix + name + "/"))
                files.push_back(below);
        } else {
            files.push_back(prefix + name + "=" + ReadFile(path));
        }
    }
    return files;
}

} // namespace kelvo::test
