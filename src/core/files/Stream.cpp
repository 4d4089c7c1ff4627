/*
 * Implements the file, hashing and memory streams. FileReadStream opens only regular files,
 * without blocking, and keeps the stat taken at open as its facts. ChangedSince compares those
 * facts with a fresh fstat and with the byte count read, and Renew adopts fresh facts and rewinds.
 * HashingStream forwards every call to an inner stream and feeds each chunk read to the hash,
 * resetting the hash whenever the stream rewinds or renews, so the hash covers one read from the
 * start.
 */
#include "files/Stream.h"

#include "util/ContentHash.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

std::unique_ptr<FileReadStream> FileReadStream::Open(const std::string& path) {
    return OpenAt(AT_FDCWD, path, path);
}

std::unique_ptr<FileReadStream> FileReadStream::OpenAt(int folder, const std::string& name,
                                                       const std::string& path) {
    // Without blocking: a FIFO would wait at the open for a writer that
    // may never come. Only regular files are read.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // If fstat itself failed, info stays zeroed, so S_ISDIR is false and errno becomes EINVAL.
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    return std::unique_ptr<FileReadStream>(new FileReadStream(fd, path, info));
}

FileReadStream::~FileReadStream() {
    ::close(fd_);
}

int64_t FileReadStream::Size() const {
    return static_cast<int64_t>(facts_.st_size);
}

void FileReadStream::Rewind() {
    // While nothing was read the descriptor is still at the start, so the seek is skipped.
    if (read_)
        ::lseek(fd_, 0, SEEK_SET);
    read_ = false;
}

bool FileReadStream::ChangedSince(int64_t count) const {
    struct stat now {};
    if (::fstat(fd_, &now) != 0)
        return true;
    // Example: a file of 100 bytes at open, read for 100 bytes, with size and time unchanged,
    // gives false; 99 bytes read, or a new time, gives true.
    return count != facts_.st_size || now.st_size != facts_.st_size ||
           now.st_mtim.tv_sec != facts_.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != facts_.st_mtim.tv_nsec;
}

void FileReadStream::Renew() {
    struct stat now {};
    if (::fstat(fd_, &now) == 0)
        facts_ = now;
    read_ = true; // wherever the last read left it
    Rewind();
}

size_t FileReadStream::Read(void* buffer, size_t size) {
    read_ = true;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0)
            return static_cast<size_t>(n);
        // A read cut short by a signal is retried; any other error is thrown with the path and
        // reason.
        if (errno != EINTR)
            throw std::runtime_error("Cannot read " + path_ + ": " + std::strerror(errno));
    }
}

void HashingStream::Rewind() {
    inner_.Rewind();
    hash_.Reset();
}

size_t HashingStream::Read(void* buffer, size_t size) {
    const size_t n = inner_.Read(buffer, size);
    hash_.Update(buffer, n);
    return n;
}

void HashingStream::Renew() {
    inner_.Renew();
    hash_.Reset();
}

size_t MemoryStream::Read(void* buffer, size_t size) {
    // at_ never passes data_.size(), so the subtraction cannot wrap, and at the end n is 0.
    const size_t n = std::min(size, data_.size() - at_);
    std::memcpy(buffer, data_.data() + at_, n);
    at_ += n;
    return n;
}

} // namespace kelvo
