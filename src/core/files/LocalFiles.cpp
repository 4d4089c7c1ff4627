#include "files/LocalFiles.h"

#include "platform/FileIO.h"
#include "util/ContentHash.h"
#include "util/PathText.h"
#include "util/WorkName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvo {

bool MakeFolders(const std::string& path, mode_t mode, std::vector<std::string>* made) {
    if (path.empty())
        return false;
    // The folder itself first: most often only the last level is missing.
    if (::mkdir(path.c_str(), mode) == 0) {
        if (made)
            made->push_back(path);
        return true;
    }
    struct stat info {};
    if (errno == EEXIST)
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    const size_t slash = path.rfind('/');
    if (errno != ENOENT || slash == std::string::npos || slash == 0)
        return false;
    if (!MakeFolders(path.substr(0, slash), mode, made))
        return false;
    if (::mkdir(path.c_str(), mode) == 0) {
        if (made)
            made->push_back(path);
        return true;
    }
    return errno == EEXIST;
}

void KeepFolderMode(const std::string& original, const std::string& copy) {
    struct stat from {
    }, to{};
    if (::stat(original.c_str(), &from) != 0 || !S_ISDIR(from.st_mode) ||
        ::stat(copy.c_str(), &to) != 0 || !S_ISDIR(to.st_mode))
        return;
    const mode_t mode = (from.st_mode & 0755) | S_IRWXU;
    // File systems without permissions (FAT) refuse: their copies are as they are.
    if ((to.st_mode & 07777) != mode)
        ::chmod(copy.c_str(), mode);
}

namespace {

// Empties the folder named in parent, never through a link: a link put where
// a folder was is removed as the link it is, and what it names stays.
bool RemoveTreeAt(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat info {};
        return ::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode) &&
               ::unlinkat(parent, name, 0) == 0;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<std::string> folders;
    bool complete = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        struct stat info {};
        if (::fstatat(fd, child.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
            folders.push_back(child);
        else if (::unlinkat(fd, child.c_str(), 0) != 0 && errno != ENOENT)
            complete = false;
    }
    for (const std::string& folder : folders)
        complete = RemoveTreeAt(fd, folder.c_str()) && complete;
    ::closedir(dir);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && complete;
}

} // namespace

std::vector<std::string> RemoveLinksBelow(const std::string& base, const std::string& path) {
    std::vector<std::string> removed;
    if (!AtOrBelow(path, base))
        return removed;
    for (size_t end = base.size(); end < path.size();) {
        end = std::min(path.find('/', end + 1), path.size());
        const std::string at = path.substr(0, end);
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || (!S_ISLNK(info.st_mode) && !S_ISDIR(info.st_mode)))
            break; // nothing there yet, or a file: making the folder fails
        if (S_ISLNK(info.st_mode) && ::unlink(at.c_str()) == 0)
            removed.push_back(at);
    }
    return removed;
}

bool RemoveTree(const std::string& path) {
    if (path.empty())
        return false;
    return RemoveTreeAt(AT_FDCWD, path.c_str());
}

namespace {

thread_local CopyFailure lastFailure;
thread_local int hashing = 0;
thread_local std::string lastHash, expectedHash;
thread_local std::optional<struct stat> lastFacts;

void Failed(const char* side, int error) {
    lastFailure = {side, std::strerror(error), error};
}

// Moves one chunk after another from the stream into an open file: in the
// kernel while the stream is a file and the file systems allow it, else
// through a buffer. A file is copied as long as it was when opened.
class ChunkCopier {
public:
    ChunkCopier(TStream& stream, int out, ContentHash* hash)
        : stream_(stream), out_(out), hash_(hash) {
        // A copy in the kernel passes no byte by the hash.
        kernel_ = stream.Descriptor() >= 0 && !hash_;
        if (const struct stat* facts = stream.Facts())
            left_ = facts->st_size;
    }

    // Bytes copied, 0 at the end, -1 when writing failed; raises when
    // reading failed.
    ssize_t Next() {
        if (left_ == 0)
            return 0;
        if (kernel_) {
            // An offset of our own leaves the stream's position alone.
            const size_t want = left_ > 0 ? std::min<size_t>(kCopyChunk, left_) : kCopyChunk;
            const ssize_t n =
                ::copy_file_range(stream_.Descriptor(), &offset_, out_, nullptr, want, 0);
            if (n >= 0)
                return Count(n);
            if (errno == EINTR)
                return Next();
            kernel_ = false; // the buffered path carries on where this one stopped
            if (offset_ > 0 && ::lseek(stream_.Descriptor(), offset_, SEEK_SET) != offset_)
                return -1;
        }
        if (!buffer_)
            buffer_ = std::make_unique_for_overwrite<char[]>(kCopyChunk); // no zeroing
        const size_t n = stream_.Read(buffer_.get(), kCopyChunk);
        if (hash_)
            hash_->Update(buffer_.get(), n);
        for (size_t done = 0; done < n;) {
            const ssize_t written = ::write(out_, buffer_.get() + done, n - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return -1;
            done += static_cast<size_t>(written);
        }
        return Count(static_cast<ssize_t>(n));
    }

private:
    ssize_t Count(ssize_t n) {
        if (left_ > 0)
            left_ = n == 0 ? 0 : std::max<off_t>(0, left_ - n);
        return n;
    }

    TStream& stream_;
    int out_;
    ContentHash* hash_;
    bool kernel_ = false;
    off_t offset_ = 0;
    off_t left_ = -1; // bytes still to copy when the size is known
    std::unique_ptr<char[]> buffer_;
};

CopyResult CopyOnce(TStream& stream, int fd, const std::function<bool(size_t bytes)>& chunk,
                    bool hashed, int64_t& copied) {
    std::optional<ContentHash> hash;
    if (hashed)
        hash.emplace();
    ChunkCopier copier(stream, fd, hash ? &*hash : nullptr);
    copied = 0;
    try {
        for (;;) {
            const ssize_t n = copier.Next();
            if (n < 0) {
                Failed("destination", errno);
                return CopyResult::WriteFailed;
            }
            if (n == 0) {
                if (hash)
                    lastHash = hash->Hex();
                return CopyResult::Done;
            }
            copied += n;
            if (chunk && !chunk(static_cast<size_t>(n))) {
                lastFailure = {"", "stopped", ECANCELED};
                return CopyResult::Cancelled;
            }
        }
    } catch (const std::exception&) {
        Failed("source", errno);
        return CopyResult::ReadFailed;
    }
}

// A file that changes while it is copied is copied again, a few times: a
// copy is of one version of it, never a mix, or the copy fails.
constexpr int kCopyAttempts = 3;

CopyResult CopyInto(TStream& stream, int fd, const std::function<bool(size_t bytes)>& chunk) {
    lastHash.clear();
    const std::string expected = std::exchange(expectedHash, {});
    for (int attempt = 1;; ++attempt) {
        int64_t copied = 0;
        const CopyResult result =
            CopyOnce(stream, fd, chunk, hashing > 0 || !expected.empty(), copied);
        if (result == CopyResult::Done && !expected.empty() && lastHash != expected &&
            !stream.ChangedSince(copied)) {
            lastFailure = {"source", kOtherBytes, EBADMSG};
            return CopyResult::ReadFailed;
        }
        if (result != CopyResult::Done || !stream.ChangedSince(copied))
            return result;
        lastHash.clear();
        if (attempt == kCopyAttempts || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
            lastFailure = {"source", "it changed while it was read", EAGAIN};
            return CopyResult::ReadFailed;
        }
        stream.Renew();
    }
}

// Puts the finished temporary file in place of the target, both names in
// the open folder. A file that replaces an earlier copy is synced first, so
// that a crash never leaves a lost copy where a good one was; a new file is
// left to the caller's flush.
bool PutInPlace(int fd, int folder, const std::string& temporary, const std::string& name) {
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS)
        return false;
    if ((errno == EEXIST || ::faccessat(folder, name.c_str(), F_OK, 0) == 0) && ::fsync(fd) != 0)
        return false;
    return ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
}

} // namespace

void NoteCopyFailure(const char* side, int error) {
    if (error == 0)
        lastFailure = {};
    else
        Failed(side, error);
}

CopyHashing::CopyHashing() {
    ++hashing;
}

CopyHashing::~CopyHashing() {
    --hashing;
}

std::string TakeCopyHash() {
    return std::exchange(lastHash, {});
}

std::optional<struct stat> TakeCopyFacts() {
    return std::exchange(lastFacts, std::nullopt);
}

std::optional<std::string> HashOfFile(const std::string& path) {
    ContentHash hash;
    if (!ReadInPieces(path, [&](const char* data, size_t size) { hash.Update(data, size); }))
        return std::nullopt;
    return hash.Hex();
}

void ExpectCopyHash(std::string hash) {
    expectedHash = std::move(hash);
}

const CopyFailure& LastCopyFailure() {
    return lastFailure;
}

std::string LastCopyFailureText() {
    if (lastFailure.Reason.empty())
        return {};
    return lastFailure.Side.empty() ? lastFailure.Reason
                                    : lastFailure.Side + ": " + lastFailure.Reason;
}

int OpenFolder(const std::string& path) {
    return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

CopyResult CopyToFileAt(TStream& stream, int folder, const std::string& name,
                        const std::function<bool(size_t bytes)>& chunk) {
    stream.Rewind();
    const std::string temporary = WorkName(name);
    const int fd =
        ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 0600); // the source's mode once complete
    if (fd < 0) {
        Failed("destination", errno);
        return CopyResult::CannotCreate;
    }
    lastFacts.reset();
    CopyResult result = CopyInto(stream, fd, chunk);
    if (const struct stat* facts = stream.Facts(); facts && result == CopyResult::Done) {
        ::fchmod(fd, facts->st_mode & 07777);
        const timespec times[2] = {facts->st_atim, facts->st_mtim};
        ::futimens(fd, times);
    }
    // Asked of the open file while the set's record is being made.
    if (struct stat copy{}; hashing > 0 && result == CopyResult::Done && ::fstat(fd, &copy) == 0)
        lastFacts = copy;
    if (result == CopyResult::Done && !PutInPlace(fd, folder, temporary, name)) {
        Failed("destination", errno);
        result = CopyResult::CannotCreate;
    }
    if (::close(fd) != 0 && result == CopyResult::Done) {
        Failed("destination", errno);
        result = CopyResult::WriteFailed;
    }
    if (result != CopyResult::Done) {
        ::unlinkat(folder, temporary.c_str(), 0);
        lastFacts.reset();
    }
    return result;
}

CopyResult CopyToFile(TStream& stream, const std::string& target,
                      const std::function<bool(size_t bytes)>& chunk) {
    const size_t slash = target.rfind('/');
    const int folder = slash == std::string::npos
                           ? AT_FDCWD
                           : OpenFolder(slash == 0 ? "/" : target.substr(0, slash));
    if (folder < 0 && folder != AT_FDCWD)
        return CopyResult::CannotCreate;
    const CopyResult result = CopyToFileAt(
        stream, folder, slash == std::string::npos ? target : target.substr(slash + 1), chunk);
    if (folder >= 0)
        ::close(folder);
    return result;
}

} // namespace kelvo
