/*
 * Answers questions about files and the file systems that hold them, through stat, statvfs,
 * realpath and syncfs. Existing gives DeviceOf, FreeBytes, MountPointOf and FlushFileSystem a path
 * that is there, climbing from a path not yet made to the nearest folder above it.
 * SystemFileSystems hands out one shared instance of the POSIX FileSystems.
 */
#include "platform/FileSystem.h"

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kelvo {

namespace {

// The path itself when it exists, else the nearest existing folder above it.
std::string Existing(std::string path) {
    struct stat info {};
    while (!path.empty() && ::stat(path.c_str(), &info) != 0) {
        const size_t slash = path.rfind('/');
        // Cuts the last part: a missing "/data/new/file" gives "/data/new", then "/data"; "/" is
        // returned without a check, and a relative name with no slash gives an empty path.
        path = slash == 0 ? "/" : slash == std::string::npos ? "" : path.substr(0, slash);
        if (path == "/")
            break;
    }
    return path;
}

class PosixFileSystems : public FileSystems {
public:
    std::string DeviceOf(const std::string& path) const override {
        struct stat info {};
        const std::string existing = Existing(path);
        if (existing.empty() || ::stat(existing.c_str(), &info) != 0)
            return {};
        // The device number as decimal text, the same for any two paths on one file system.
        return std::to_string(static_cast<unsigned long long>(info.st_dev));
    }
    std::optional<uint64_t> FreeBytes(const std::string& path) const override {
        struct statvfs info {};
        const std::string existing = Existing(path);
        if (existing.empty() || ::statvfs(existing.c_str(), &info) != 0)
            return std::nullopt;
        // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
        return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    }
};

} // namespace

int64_t FileSize(const std::string& path) {
    struct stat info {};
    // An empty file and a failed stat both give 0.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

std::optional<SystemTime> FileModified(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // duration_cast truncates when SystemTime ticks more coarsely than nanoseconds.
    return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) +
        std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

bool CopyFileFacts(const std::string& target, const std::string& source) {
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0)
        return false;
    ::chmod(target.c_str(), info.st_mode & 07777);
    // utimensat takes the access time first, then the modification time; flag 0 follows a link at
    // target.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    return ::utimensat(AT_FDCWD, target.c_str(), times, 0) == 0;
}

std::string MountPointOf(const std::string& path) {
    std::string at = Existing(path);
    struct stat here {};
    if (at.empty() || ::stat(at.c_str(), &here) != 0)
        return {};
    // Climbs while the parent is on the same device; the first folder whose parent lies on another
    // device is the mount point.
    while (at != "/") {
        const size_t slash = at.rfind('/');
        const std::string parent = slash == 0 ? "/" : at.substr(0, slash);
        struct stat above {};
        if (slash == std::string::npos || ::stat(parent.c_str(), &above) != 0 ||
            above.st_dev != here.st_dev)
            break;
        at = parent;
    }
    return at;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string result = real;
    std::free(real);
    return result;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FlushFileSystem(const std::string& path) {
    const std::string existing = Existing(path);
    const int fd = existing.empty() ? -1 : ::open(existing.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // syncfs flushes the whole file system that holds the open file, not only that file.
    const bool flushed = ::syncfs(fd) == 0;
    ::close(fd);
    return flushed;
}

const FileSystems& SystemFileSystems() {
    // A function-local static is built once, on the first call, and C++ makes that first build
    // safe across threads.
    static const PosixFileSystems systems;
    return systems;
}

} // namespace kelvo
