#include "files/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kelvo {

bool ListFolder(const std::string& folder, std::vector<ListedEntry>& entries) {
    entries.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Relative to the open folder: no walk of the whole path per entry.
        struct stat info {};
        if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished
        if (S_ISLNK(info.st_mode) &&
            (::fstatat(::dirfd(dir), name.c_str(), &info, 0) != 0 || S_ISDIR(info.st_mode)))
            continue;
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
            continue;
        entries.push_back({std::move(name), S_ISDIR(info.st_mode),
                           static_cast<int64_t>(info.st_size), info.st_mtim});
    }
    const int error = errno;
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.Name < b.Name; });
    errno = error;
    return error == 0;
}

} // namespace kelvo
