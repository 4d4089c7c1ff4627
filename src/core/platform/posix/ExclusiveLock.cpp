#include "platform/ExclusiveLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace kelvo {

ExclusiveLock::ExclusiveLock(const std::string& path, const std::string& cannotText,
                             const std::string& heldText) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw std::runtime_error(cannotText + ": " + std::strerror(errno));
    // flock locks belong to the open file: a second open in this process
    // conflicts as well as one in another process.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error(heldText);
    }
}

ExclusiveLock::~ExclusiveLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace kelvo
