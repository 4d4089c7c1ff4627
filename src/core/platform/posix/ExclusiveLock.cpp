#include "platform/ExclusiveLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

ExclusiveLock::ExclusiveLock(const std::string& path, const std::string& cannotText,
                             const std::string& heldText) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throw std::runtime_error(cannotText + ": " + std::strerror(errno));
    // flock locks belong to the open file: a second open in this process
    // conflicts as well as one in another process.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error(heldText);
    }
    struct stat info {};
    leftBehind_ = ::fstat(fd_, &info) == 0 && info.st_size > 0;
    const std::string holder = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0)
        (void)!::pwrite(fd_, holder.data(), holder.size(), 0);
}

ExclusiveLock::~ExclusiveLock() {
    if (fd_ < 0)
        return;
    if (!keepMark_)
        (void)!::ftruncate(fd_, 0); // let go in order
    ::close(fd_);
}

} // namespace kelvo
