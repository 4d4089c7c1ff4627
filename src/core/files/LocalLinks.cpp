/*
 * Reads, compares and writes symbolic links through POSIX calls. ReadLink checks with lstat that
 * the path is a link, then reads its text into a buffer that doubles until the text fits, and
 * SameLink compares that text. PutLink makes the new link under a work name and sets its time
 * there, then renames it over the path, so the path changes in one step or keeps what it held.
 */
#include "files/LocalLinks.h"

#include "util/WorkName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

std::optional<std::string> ReadLink(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (!S_ISLNK(info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    // The size lstat gives may be 0 (some file systems) or change: grow.
    std::vector<char> text(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0)
            return std::nullopt;
        // readlink neither ends the text with NUL nor reports when it cut the text, so a result
        // that fills the buffer may be cut; only a shorter one is taken as whole.
        if (static_cast<size_t>(n) < text.size())
            return std::string(text.data(), static_cast<size_t>(n));
        text.resize(text.size() * 2);
    }
}

bool SameLink(const std::string& path, const std::string& text) {
    const std::optional<std::string> held = ReadLink(path);
    return held && *held == text;
}

bool PutLink(const std::string& path, const std::string& text, const timespec& modified) {
    const std::string work = WorkName(path);
    if (::symlink(text.c_str(), work.c_str()) != 0)
        return false;
    // The first timespec is the access time, left as it is by UTIME_OMIT; the second is the
    // modification time, set on the link itself because of AT_SYMLINK_NOFOLLOW.
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    ::utimensat(AT_FDCWD, work.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (::rename(work.c_str(), path.c_str()) != 0) {
        // unlink may change errno, so the rename's error is kept and put back for the caller.
        const int error = errno;
        ::unlink(work.c_str());
        errno = error;
        return false;
    }
    return true;
}

} // namespace kelvo
