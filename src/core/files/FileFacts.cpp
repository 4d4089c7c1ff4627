/*
 * Fills an entry's size, last write time and signature from one stat of its path, and signs a file
 * by the CRC-32 of its whole content when it is small, else by its size.
 */
#include "files/FileFacts.h"

#include "platform/FileIO.h"

#include <sys/stat.h>
#include <zlib.h>

namespace kelvo {

TDateTime LocalTime(const timespec& modified) {
    return DateTimeFromSystem(SystemTime(std::chrono::duration_cast<SystemTime::duration>(
        std::chrono::seconds(modified.tv_sec) + std::chrono::nanoseconds(modified.tv_nsec))));
}

TDateTime FileTime(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? LocalTime(info.st_mtim) : 0;
}

void ReadFileFacts(TFD& entry, bool backupTask) {
    // Cleared first, so a vanished file or a task that is not a backup keeps 0 here rather than
    // earlier values.
    entry.FCrc = 0;
    entry.FTime = 0;
    struct stat info {};
    if (::stat(entry.FullName().c_str(), &info) != 0) {
        entry.FSize = -1;
        return;
    }
    entry.FSize = static_cast<int64_t>(info.st_size);
    entry.FTime = LocalTime(info.st_mtim);
    if (backupTask)
        entry.FCrc = FileSignature(entry.FullName(), entry.FSize);
}

uint64_t FileSignature(const std::string& path, int64_t size, int64_t limit) {
    if (size <= 0)
        return 0;
    // With the default limit, a 2000000-byte file answers 2000000 without being read.
    if (size > limit)
        return static_cast<uint64_t>(size);
    const auto content = ReadWholeFile(path);
    if (!content)
        return 0;
    return crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(content->data()),
                 static_cast<uInt>(content->size()));
}

} // namespace kelvo
