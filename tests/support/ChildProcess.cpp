/*
 * Starts a program with its stdout on a pipe that the test reads line by line, and reaps it by
 * waiting or killing. The constructor forks; the child runs ExecInChild and the parent keeps the
 * read end as a FILE. pid_ becomes -1 once the child has been waited for, so the destructor, Ended
 * and Signal then leave it alone.
 */
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvo::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           const std::vector<std::string>& unset) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) // dup2 below clears it for stdout
        throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ExecInChild(argv, env, unset);
    }
    ::close(out[1]);
    out_ = ::fdopen(out[0], "r");
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0)
        Kill();
    if (out_)
        ::fclose(out_);
}

std::string ChildProcess::Line() {
    char buffer[1024] = {};
    return std::fgets(buffer, sizeof buffer, out_) ? std::string(buffer) : "";
}

int ChildProcess::Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by a signal reports 128 plus its number; SIGKILL gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ChildProcess::Ended() const {
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped, so a later Wait still gets its status.
    return pid_ <= 0 ||
           (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_);
}

void ChildProcess::Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0)
        ::kill(pid_, signal);
}

} // namespace kelvo::test
