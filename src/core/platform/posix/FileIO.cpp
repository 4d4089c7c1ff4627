/*
 * Reads and writes whole files on POSIX. AtomicFileWriter buffers data into a fresh work file
 * beside the target. On Commit it syncs, closes and renames that file over the target, then syncs
 * the folder, so readers see the old file or the whole new one; WriteFileAtomically wraps it.
 * ReadWholeFile, ReadInPieces and FileLines each read through one open descriptor, and
 * WriteScratchFile overwrites a file in place.
 */
#include "platform/FileIO.h"
#include "util/WorkName.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kelvo {

namespace {

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // Loops over partial writes and retries after a signal; a write of zero bytes counts as a
        // failure.
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Marked as work, so that one a crash left is never taken for the file.
std::string TemporaryNameBeside(const std::string& path) {
    return WorkName(path);
}

void SyncFolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    // "." for a bare name, "/" for a file at the root, else the text before the last slash;
    // syncing that folder makes a rename durable.
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

namespace {

bool ReadOpen(int fd, const std::function<void(const char* data, size_t size)>& piece) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        // Each read of up to 64 KiB goes to piece, and fd is closed on every way out, so callers
        // never close it.
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        piece(buffer.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    if (!ReadOpen(fd, [&](const char* bytes, size_t size) { data.append(bytes, size); }))
        return std::nullopt;
    return data;
}

bool ReadInPieces(const std::string& path,
                  const std::function<void(const char* data, size_t size)>& piece) {
    // O_NOFOLLOW makes a path whose last part is a link fail to open, unlike ReadWholeFile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd >= 0 && ReadOpen(fd, piece);
}

bool WriteFileAtomically(const std::string& path, std::string_view data) {
    AtomicFileWriter writer(path);
    writer.Write(data);
    return writer.Commit();
}

namespace {
constexpr size_t kPiece = 1 << 18;
}

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
    // The program's files are the user's alone: a replaced file keeps its
    // owner's permissions and loses any others had.
    mode_t mode = 0600;
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) == 0)
        mode = existing.st_mode & 0700;
    temporary_ = TemporaryNameBeside(path_);
    // O_EXCL refuses a name that already exists; a failure is kept, so later writes do nothing and
    // Commit reports its errno.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) {
        failed_ = true;
        error_ = errno;
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    // Still open means Commit never ran: the work file is dropped and the target stays as it was.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

bool AtomicFileWriter::Flush() {
    if (!failed_ && !WriteAll(fd_, buffer_)) {
        failed_ = true;
        // A write returning 0 leaves errno as it was; when that is 0, the failure is given as
        // ENOSPC.
        error_ = errno == 0 ? ENOSPC : errno;
    }
    buffer_.clear();
    return !failed_;
}

void AtomicFileWriter::Write(std::string_view data) {
    if (failed_)
        return;
    buffer_.append(data);
    // Data waits until 256 KiB (1 << 18 bytes) gather, so small writes become few system calls.
    if (buffer_.size() >= kPiece)
        Flush();
}

bool AtomicFileWriter::Commit() {
    bool ok = Flush() && ::fsync(fd_) == 0;
    if (!ok && error_ == 0)
        error_ = errno;
    // fd_ is cleared before closing so the destructor cannot unlink the work file after it has
    // been renamed.
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        error_ = errno;
    }
    if (ok && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        ok = false;
        error_ = errno;
    }
    if (!ok) {
        ::unlink(temporary_.c_str());
        // errno is set back to the first failure, which unlink may have overwritten.
        errno = error_;
        return false;
    }
    SyncFolderOf(path_);
    return true;
}

FileLines::FileLines(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {}

FileLines::~FileLines() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileLines::Next(std::string& line) {
    for (;;) {
        // Lines are handed out without their '\n'.
        const size_t end = buffer_.find('\n', start_);
        if (end != std::string::npos) {
            line.assign(buffer_, start_, end - start_);
            start_ = end + 1;
            return true;
        }
        // At end of file, or with no open file, the rest of the buffer is handed out as the last
        // line, even without a line break.
        if (ended_ || fd_ < 0) {
            if (start_ >= buffer_.size())
                return false;
            line.assign(buffer_, start_);
            start_ = buffer_.size();
            return true;
        }
        // Consumed text is dropped before each read, so the buffer holds at most one partial line
        // plus one piece.
        buffer_.erase(0, start_);
        start_ = 0;
        const size_t had = buffer_.size();
        buffer_.resize(had + kPiece);
        ssize_t n;
        do
            n = ::read(fd_, buffer_.data() + had, kPiece);
        while (n < 0 && errno == EINTR);
        buffer_.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0) {
            buffer_.clear(); // an error ends the lines: no half line is handed out
            failed_ = true;
        }
        ended_ = n <= 0;
    }
}

bool WriteScratchFile(const std::string& path, std::string_view text) {
    // O_TRUNC overwrites in place, so a failure part way leaves a short file; 0600 applies only
    // when the file is new.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    // A failed close counts as a failure, as does a write that stops short.
    return ::close(fd) == 0 && done == text.size();
}

} // namespace kelvo
