/*
 * Reads a folder with opendir and readdir and sorts each entry either into the kept files and
 * folders or into the left-out names with a reason. It then sorts the kept ones by name. Symbolic
 * links are kept as links or followed one step, by the link rule.
 */
#include "files/FolderListing.h"

#include "util/WorkName.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kelvo {

const char* SpecialKindText(unsigned mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

bool ListFolder(const std::string& folder, std::vector<ListedEntry>& entries,
                std::vector<LeftOutEntry>* leftOut, LinkRule links) {
    entries.clear();
    if (leftOut)
        leftOut->clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    auto leave = [&](std::string name, std::string reason, bool work = false) {
        if (leftOut)
            leftOut->push_back({std::move(name), std::move(reason), work});
    };
    for (;;) {
        // readdir answers null both at the end and on error; errno, cleared before each call,
        // tells the two apart and becomes the result.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (IsWorkName(name)) {
            leave(std::move(name), {}, true);
            continue;
        }
        // Relative to the open folder: no walk of the whole path per entry.
        struct stat info {};
        // An entry that cannot be asked here, such as one deleted since readdir named it, is
        // dropped without a left-out record.
        if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished
        const bool link = S_ISLNK(info.st_mode);
        if (link && links == LinkRule::Keep) {
            entries.push_back(
                {std::move(name), false, static_cast<int64_t>(info.st_size), info.st_mtim, true});
            continue;
        }
        if (link) {
            // This stat follows the link; ELOOP marks links that loop, and any other failure a
            // missing target.
            if (::fstatat(::dirfd(dir), name.c_str(), &info, 0) != 0) {
                leave(std::move(name), errno == ELOOP ? "a link loop" : "a dangling link");
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                leave(std::move(name), "a link to a folder");
                continue;
            }
        }
        // A followed link to a file reaches here with its target's mode, so it keeps the file's
        // size and time while Link stays true.
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) {
            leave(std::move(name), SpecialKindText(info.st_mode));
            continue;
        }
        entries.push_back({std::move(name), S_ISDIR(info.st_mode),
                           static_cast<int64_t>(info.st_size), info.st_mtim, link});
    }
    const int error = errno;
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.Name < b.Name; });
    // closedir may change errno, so the saved readdir error is put back.
    errno = error;
    return error == 0;
}

} // namespace kelvo
