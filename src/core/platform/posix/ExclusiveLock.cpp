/*
 * Holds a whole-file flock on a lock file for as long as the object lives. The file keeps the text
 * that earlier holders left, followed by this holder's own lines, which start with its process id.
 * A file that is not empty when the lock is taken marks a holder that ended without clearing it.
 * The destructor empties the file on a normal end unless asked to keep that mark.
 */
#include "platform/ExclusiveLock.h"

#include <algorithm>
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
    if (leftBehind_) {
        // Reads at most 1 MiB (1 << 20 bytes) of what was left, and a missing final line break is
        // added so own lines start on a fresh line.
        leftText_.resize(static_cast<size_t>(std::min<off_t>(info.st_size, 1 << 20)));
        const ssize_t n = ::pread(fd_, leftText_.data(), leftText_.size(), 0);
        leftText_.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (!leftText_.empty() && leftText_.back() != '\n')
            leftText_ += '\n';
    }
    ownText_ = std::to_string(::getpid()) + "\n";
    Write(leftText_ + ownText_);
}

bool ExclusiveLock::Write(const std::string& text) {
    // Replaces the whole content: the file is truncated first, then written from offset 0.
    return ::ftruncate(fd_, 0) == 0 &&
           ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

bool ExclusiveLock::AddLine(const std::string& line) {
    const std::string text = line + "\n";
    // The file holds the left text, then the own text, so a new line goes right after their
    // combined length.
    const off_t end = static_cast<off_t>(leftText_.size() + ownText_.size());
    ownText_ += text;
    return ::pwrite(fd_, text.data(), text.size(), end) == static_cast<ssize_t>(text.size());
}

void ExclusiveLock::ForgetLeftText() {
    leftText_.clear();
    leftBehind_ = false;
    Write(ownText_);
}

ExclusiveLock::~ExclusiveLock() {
    if (fd_ < 0)
        return;
    // An empty file tells the next holder that the run ended; closing the descriptor lets the lock
    // go.
    if (!keepMark_)
        (void)!::ftruncate(fd_, 0); // let go in order
    ::close(fd_);
}

} // namespace kelvo
