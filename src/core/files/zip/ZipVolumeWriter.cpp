/*
 * Writes an archive's bytes through a 1 MiB buffer into temporary files, one per volume, and
 * renames them into place only in Commit. Write lets bytes run across volume boundaries, while
 * Reserve and WriteRecord start the next volume early so that a record lies whole on one volume.
 * Patch and TruncateTo rewrite or take back bytes already written, and both flush the buffer
 * first. volumes_ holds the temporary names in order, the last being the one fd_ writes, and the
 * destructor removes them all unless Commit has finished.
 */
#include "files/zip/ZipVolumeWriter.h"
#include "util/WorkName.h"

#include "files/zip/ZipError.h"
#include "files/zip/ZipFormat.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

constexpr size_t kBufferSize = 1 << 20;

ZipError IoError(const std::string& what, const std::string& path) {
    return ZipError(what + " " + path + ": " + std::strerror(errno));
}

std::string TemporaryName(const std::string& path) {
    return WorkName(path);
}

// Loops over partial writes and retries a write interrupted by a signal; a write of zero bytes
// counts as a failure.
void WriteAll(int fd, const char* data, size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw IoError("Cannot write the archive", path);
        data += n;
        size -= static_cast<size_t>(n);
    }
}

} // namespace

std::string SplitSizeText(uint64_t size) {
    return "A split size of " + std::to_string(size) + " bytes is too small: volumes hold " +
           std::to_string(ZipVolumeWriter::kMinimumVolume) +
           " bytes (64 KB) at the least, and 0 makes one file.";
}

ZipVolumeWriter::ZipVolumeWriter(std::string path, uint64_t volumeSize, const std::string& prefix)
    : path_(std::move(path)), volumeSize_(volumeSize) {
    // Both checks come before any file is created, so a refused setting leaves nothing on disk.
    if (volumeSize_ != 0 && !prefix.empty())
        throw ZipError("A self-extracting archive cannot be split");
    if (volumeSize_ != 0 && volumeSize_ < kMinimumVolume)
        throw ZipError(SplitSizeText(volumeSize_));
    buffer_.reserve(kBufferSize);
    StartVolume();
    if (!prefix.empty())
        CopyPrefix(prefix);
    // The split signature opens the first volume, after StartVolume has made it.
    if (Split()) {
        std::string signature;
        zip::Put32(signature, zip::kSplitSignature);
        Write(signature.data(), signature.size());
    }
}

ZipVolumeWriter::~ZipVolumeWriter() {
    if (fd_ >= 0)
        ::close(fd_);
    // Temporary volumes are removed only when Commit did not finish.
    if (!committed_)
        for (const std::string& volume : volumes_)
            ::unlink(volume.c_str());
}

void ZipVolumeWriter::CopyPrefix(const std::string& prefix) {
    const int in = ::open(prefix.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw IoError("Cannot open", prefix);
    std::vector<char> chunk(kBufferSize);
    ssize_t n;
    // Reads until end of file and retries a read interrupted by a signal; errno is saved across
    // close so that the message reports the read's own error.
    while ((n = ::read(in, chunk.data(), chunk.size())) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            Write(chunk.data(), static_cast<size_t>(n));
    const int error = errno;
    ::close(in);
    if (n < 0) {
        errno = error;
        throw IoError("Cannot read", prefix);
    }
    executable_ = true;
}

void ZipVolumeWriter::StartVolume() {
    // The name is recorded before the open and dropped again on failure, so volumes_ lists only
    // files that exist and the destructor can remove each one.
    volumes_.push_back(TemporaryName(path_));
    fd_ = ::open(volumes_.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                 0600);
    if (fd_ < 0) {
        volumes_.pop_back();
        throw IoError("Cannot create the archive", path_);
    }
    volumeBytes_ = 0;
}

void ZipVolumeWriter::Flush() {
    WriteAll(fd_, buffer_.data(), buffer_.size(), path_);
    buffer_.clear();
}

void ZipVolumeWriter::CloseVolume() {
    Flush();
    const int fd = fd_;
    fd_ = -1;
    // fd_ is cleared before the calls so that the destructor never closes this descriptor again.
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        throw IoError("Cannot write the archive", path_);
}

void ZipVolumeWriter::Write(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        size_t take = size;
        if (Split()) {
            // A full volume is closed only when more bytes arrive, so no empty volume is started
            // at the end. With a volume size of 65536 and 65530 bytes already in it, writing 10
            // bytes puts 6 here and 4 in a new volume.
            if (volumeBytes_ == volumeSize_) {
                CloseVolume();
                StartVolume();
            }
            take = static_cast<size_t>(std::min<uint64_t>(take, volumeSize_ - volumeBytes_));
        }
        if (buffer_.size() + take > kBufferSize)
            Flush();
        // A piece as large as the buffer or larger goes straight to the file; the buffer was
        // flushed just before whenever it held bytes, so the order of bytes stays intact.
        if (take >= kBufferSize)
            WriteAll(fd_, bytes, take, path_);
        else
            buffer_.insert(buffer_.end(), bytes, bytes + take);
        volumeBytes_ += take;
        bytes += take;
        size -= take;
    }
}

void ZipVolumeWriter::Reserve(size_t size) {
    if (!Split() || volumeBytes_ + size <= volumeSize_)
        return;
    // A record bigger than a whole volume could never fit, so starting a new volume would not
    // help.
    if (size > volumeSize_)
        throw ZipError("The volume size is too small for the archive's records");
    CloseVolume();
    StartVolume();
}

ZipPosition ZipVolumeWriter::WriteRecord(const std::string& record) {
    Reserve(record.size());
    const ZipPosition at = Position();
    Write(record.data(), record.size());
    return at;
}

bool ZipVolumeWriter::TruncateTo(ZipPosition at) {
    if (at.Disk != Disk() || at.Offset > volumeBytes_)
        return false;
    // Flushed first so that the file holds every byte up to volumeBytes_ before it is cut; the
    // lseek places later writes at the cut, because the descriptor is not in append mode.
    Flush();
    const auto offset = static_cast<off_t>(at.Offset);
    if (::ftruncate(fd_, offset) != 0 || ::lseek(fd_, offset, SEEK_SET) != offset)
        throw IoError("Cannot write the archive", path_);
    volumeBytes_ = at.Offset;
    return true;
}

void ZipVolumeWriter::Patch(ZipPosition at, const std::string& record) {
    // Flushed first, because a later flush of older buffered bytes could otherwise overwrite the
    // patch. An earlier volume is opened by its temporary name, and pwrite leaves the current
    // volume's file offset where it was.
    Flush();
    int fd = fd_;
    if (at.Disk != Disk()) {
        fd = ::open(volumes_.at(at.Disk).c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            throw IoError("Cannot write the archive", path_);
    }
    const ssize_t n = ::pwrite(fd, record.data(), record.size(), static_cast<off_t>(at.Offset));
    const int error = errno;
    if (fd != fd_)
        ::close(fd);
    errno = error;
    // A short write counts as a failure too.
    if (n != static_cast<ssize_t>(record.size()))
        throw IoError("Cannot write the archive", path_);
}

std::string ZipVolumeWriter::VolumeName(const std::string& path, uint32_t disk, uint32_t total) {
    if (disk + 1 == total)
        return path;
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // Only a dot after the last slash starts an extension, so "backup.zip" gives "backup.z01" for
    // disk 0 of 3, while "dir.d/backup" keeps its whole name and gives "dir.d/backup.z01".
    const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? path.substr(0, dot)
                                 : path;
    char number[16];
    std::snprintf(number, sizeof number, ".z%02u", disk + 1);
    return base + number;
}

std::vector<std::string> ZipVolumeWriter::Commit() {
    // Set on the last volume before it closes; a prefix is accepted only unsplit, so that single
    // volume holds the stub.
    if (executable_)
        ::fchmod(fd_, 0700); // the owner runs it; nobody else reads its members
    CloseVolume();
    const auto total = static_cast<uint32_t>(volumes_.size());
    std::vector<std::string> names;
    for (uint32_t disk = 0; disk < total; ++disk) {
        names.push_back(VolumeName(path_, disk, total));
        if (::rename(volumes_[disk].c_str(), names.back().c_str()) != 0)
            throw IoError("Cannot replace the archive", names.back());
    }
    // Set only once every rename has succeeded.
    committed_ = true;
    // Volumes of an earlier, longer set beside it belonged to the set just replaced.
    for (uint32_t disk = total - 1; ::unlink(VolumeName(path_, disk, 0).c_str()) == 0; ++disk) {
    }
    return names;
}

} // namespace kelvo
