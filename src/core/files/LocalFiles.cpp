#include "files/LocalFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

bool MakeFolders(const std::string& path) {
    if (path.empty())
        return false;
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        if (::mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    struct stat info {};
    return ::mkdir(path.c_str(), 0755) == 0 ||
           (errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

bool RemoveTree(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    std::vector<std::string> folders;
    bool complete = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string child = path + "/" + name;
        struct stat info {};
        if (::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            folders.push_back(child);
        else if (::unlink(child.c_str()) != 0)
            complete = false;
    }
    ::closedir(dir);
    for (const std::string& folder : folders)
        complete = RemoveTree(folder) && complete;
    return ::rmdir(path.c_str()) == 0 && complete;
}

namespace {

// Moves one chunk after another from the stream into an open file: in the
// kernel while the stream is a file and the file systems allow it, else
// through a buffer.
class ChunkCopier {
public:
    ChunkCopier(TStream& stream, int out) : stream_(stream), out_(out) {
        kernel_ = stream.Descriptor() >= 0;
    }

    // Bytes copied, 0 at the end, -1 when writing failed; raises when
    // reading failed.
    ssize_t Next() {
        if (kernel_) {
            const ssize_t n =
                ::copy_file_range(stream_.Descriptor(), nullptr, out_, nullptr, kCopyChunk, 0);
            if (n >= 0)
                return n;
            if (errno == EINTR)
                return Next();
            kernel_ = false; // the buffered path carries on from the same offsets
        }
        if (!buffer_)
            buffer_ = std::make_unique<char[]>(kCopyChunk);
        const size_t n = stream_.Read(buffer_.get(), kCopyChunk);
        for (size_t done = 0; done < n;) {
            const ssize_t written = ::write(out_, buffer_.get() + done, n - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return -1;
            done += static_cast<size_t>(written);
        }
        return static_cast<ssize_t>(n);
    }

private:
    TStream& stream_;
    int out_;
    bool kernel_ = false;
    std::unique_ptr<char[]> buffer_;
};

CopyResult CopyInto(TStream& stream, int fd, const std::function<bool(size_t bytes)>& chunk) {
    ChunkCopier copier(stream, fd);
    try {
        for (;;) {
            const ssize_t n = copier.Next();
            if (n < 0)
                return CopyResult::WriteFailed;
            if (n == 0)
                return CopyResult::Done;
            if (chunk && !chunk(static_cast<size_t>(n)))
                return CopyResult::Cancelled;
        }
    } catch (const std::exception&) {
        return CopyResult::ReadFailed;
    }
}

} // namespace

CopyResult CopyToFile(TStream& stream, const std::string& target,
                      const std::function<bool(size_t bytes)>& chunk) {
    stream.Rewind();
    const std::string temporary = target + ".part-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return CopyResult::CannotCreate;
    CopyResult result = CopyInto(stream, fd, chunk);
    const bool replaces = ::access(target.c_str(), F_OK) == 0;
    if (result == CopyResult::Done && replaces && ::fsync(fd) != 0)
        result = CopyResult::WriteFailed;
    if (::close(fd) != 0 && result == CopyResult::Done)
        result = CopyResult::WriteFailed;
    if (result == CopyResult::Done && ::rename(temporary.c_str(), target.c_str()) != 0)
        result = CopyResult::CannotCreate;
    if (result != CopyResult::Done)
        ::unlink(temporary.c_str());
    return result;
}

} // namespace kelvo
