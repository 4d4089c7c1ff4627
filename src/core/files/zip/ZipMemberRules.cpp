/*
 * Turns a member's stored Unix mode and time into what extraction applies to a file, a link or a
 * folder, and orders folders for their final settling.
 */
#include "files/zip/ZipMemberRules.h"

#include <algorithm>
#include <sys/stat.h>

namespace kelvo {

bool IsLinkMember(const ZipMember& member) {
    return (member.UnixMode & 0170000) == 0120000;
}

mode_t FileModeOf(const ZipMember& member) {
    // 04755 gives 0755; a mode with no permission bits gives 0644.
    return (member.UnixMode & 0777) ? member.UnixMode & 0777 : 0644;
}

std::optional<mode_t> FolderModeOf(const ZipMember& member) {
    const uint32_t type = member.UnixMode & 0170000;
    // Only an untyped mode or a folder mode counts: 040500 gives 0700, and 040555 gives 0755.
    if ((type != 0 && type != 0040000) || (type == 0 && (member.UnixMode & 0777) == 0))
        return std::nullopt;
    return (member.UnixMode & 0777) | 0700;
}

timespec TimeOf(const ZipMember& member) {
    const auto since = member.Modified.time_since_epoch();
    // Floored, so a time before 1970 keeps its nanoseconds positive: -1.5 s gives -2 s and
    // 500000000 ns.
    auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return {static_cast<time_t>(seconds.count()), static_cast<long>(rest.count())};
}

bool DeeperFirst(const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
}

void SettleFolder(int folder, const std::optional<mode_t>& mode, const timespec& modified) {
    if (mode)
        ::fchmod(folder, *mode);
    // UTIME_OMIT leaves the access time as it is.
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    ::futimens(folder, times);
}

} // namespace kelvo
