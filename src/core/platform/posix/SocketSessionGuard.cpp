/*
 * Keeps a single resident process per private folder and lets later starts wake it. The first
 * process to take an exclusive flock on the ".lock" file becomes resident and listens on a Unix
 * socket at the path beside it. A later process fails the lock and instead connects to that socket
 * and sends "show\n". A caller constructs the guard and calls TryBecomeResident. When that answers
 * true it calls StartWatching with the wake action, and when it answers false it calls
 * WakeResident. The watcher thread and the destructor share listenFd_ and a stop pipe: the
 * destructor writes to the pipe, joins the thread, and only then closes the descriptors.
 */
#include "platform/posix/SocketSessionGuard.h"

#include "platform/Environment.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelvo {

namespace {

constexpr char kShowRequest[] = "show\n";

// Fails on an empty path and on one that leaves no room for the terminating NUL in sun_path; the
// memset leaves the unused tail of the address zeroed.
bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

SocketSessionGuard::SocketSessionGuard(std::string folder, std::string name) {
    // Both paths stay empty, so TryBecomeResident and WakeResident both answer false.
    if (folder.empty()) // no private folder: no guard, and nobody to wake
        return;
    socketPath_ = folder + "/" + name;
    lockPath_ = socketPath_ + ".lock";
}

SocketSessionGuard::~SocketSessionGuard() {
    if (watcher_.joinable()) {
        // One byte makes the stop pipe readable, which ends the watcher's poll; the join comes
        // before the closes so the thread never polls a closed descriptor.
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], "x", 1);
        watcher_.join();
    }
    for (int fd : {stopPipe_[0], stopPipe_[1], listenFd_})
        if (fd >= 0)
            ::close(fd);
    // The socket file is removed while the lock is still held, so a process that takes the lock
    // next and binds its own socket does not lose it.
    if (lockFd_ >= 0) {
        ::unlink(socketPath_.c_str());
        ::close(lockFd_); // releases the flock
    }
}

// Prefers the folder XdgRuntimeDir answers; when that is empty, falls back to PrivateFolderIn of
// the system temp folder.
std::string SocketSessionGuard::DefaultFolder() {
    const std::string runtime = XdgRuntimeDir();
    if (!runtime.empty())
        return runtime;
    return PrivateFolderIn(SystemTempFolder());
}

bool SocketSessionGuard::TryBecomeResident() {
    // Already resident: the lock is held for the guard's whole life.
    if (lockFd_ >= 0)
        return true;
    if (lockPath_.empty())
        return false;
    // O_NOFOLLOW makes the open fail when the lock path is a symbolic link.
    const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // Nonblocking: when another process holds the lock, this answers false at once instead of
    // waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    sockaddr_un address{};
    if (!FillAddress(socketPath_, address))
        return true;               // resident, but nobody can wake us
    ::unlink(socketPath_.c_str()); // left by a process that died
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A umask of 0177 leaves the socket file that bind creates readable and writable by its owner
    // only; umask is per process, so it is restored right after the bind.
    const mode_t previous = ::umask(0177);
    const bool bound = listenFd_ >= 0 && ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address),
                                                sizeof address) == 0;
    ::umask(previous);
    // Any failure here still leaves the process resident, with listenFd_ at -1, which makes
    // StartWatching do nothing.
    if (!bound || ::listen(listenFd_, 8) != 0) {
        if (listenFd_ >= 0)
            ::close(listenFd_);
        listenFd_ = -1;
    }
    return true;
}

bool SocketSessionGuard::WakeResident() {
    sockaddr_un address{};
    if (!FillAddress(socketPath_, address))
        return false;
    // The resident may hold the lock and not listen yet: try for a moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Each attempt uses a new socket; attempts repeat every 20 ms until 3 s have passed, about 150
    // in all.
    while (true) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // Sends the five bytes of "show\n" without the NUL; MSG_NOSIGNAL turns a peer that
            // already closed into a failed send instead of a SIGPIPE.
            const bool sent = ::send(fd, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL) > 0;
            ::close(fd);
            return sent;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(20000);
    }
}

void SocketSessionGuard::StartWatching(std::function<void()> onWake) {
    // Needs a listening socket, no running watcher and a new stop pipe; otherwise onWake is never
    // called.
    if (listenFd_ < 0 || watcher_.joinable() || ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    // onWake runs on this watcher thread, not on the caller's thread.
    watcher_ = std::thread([this, onWake = std::move(onWake)] { Watch(onWake); });
}

void SocketSessionGuard::Watch(std::function<void()> onWake) {
    while (true) {
        // Blocks with no timeout until a client connects or the stop pipe becomes readable.
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        // A failed accept only leads back to the next poll.
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        char request[16] = {};
        pollfd in{client, POLLIN, 0};
        // Waits at most one second for the request; the zeroed buffer and a read of at most 15
        // bytes keep request NUL-terminated.
        ssize_t n = ::poll(&in, 1, 1000) > 0 ? ::recv(client, request, sizeof request - 1, 0) : 0;
        ::close(client);
        // Only the first four bytes, "show", must match; the newline is not required.
        if (n > 0 && std::strncmp(request, kShowRequest, 4) == 0)
            onWake();
    }
}

std::unique_ptr<SessionGuard> MakeSessionGuard() {
    return std::make_unique<SocketSessionGuard>(SocketSessionGuard::DefaultFolder(),
                                                "KelvoBackupSessionGuard");
}

} // namespace kelvo
