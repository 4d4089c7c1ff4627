#include "engine/WorkFileSweep.h"

#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "platform/FileSystem.h"

#include <unistd.h>
#include <vector>

namespace kelvo {

namespace {

bool RemoveEntry(const std::string& path) {
    return IsDirectory(path) ? RemoveTree(path) : ::unlink(path.c_str()) == 0;
}

// The work entries of one folder whose names begin with prefix.
size_t RemoveWorkIn(const std::string& folder, const std::string& prefix, bool below) {
    std::vector<ListedEntry> entries;
    std::vector<LeftOutEntry> leftOut;
    if (!ListFolder(folder, entries, &leftOut))
        return 0;
    size_t removed = 0;
    for (const LeftOutEntry& entry : leftOut)
        if (entry.Work && entry.Name.compare(0, prefix.size(), prefix) == 0 &&
            RemoveEntry(ChildPath(folder, entry.Name)))
            ++removed;
    if (below)
        for (const ListedEntry& entry : entries)
            if (entry.Folder)
                removed += RemoveWorkIn(ChildPath(folder, entry.Name), "", true);
    return removed;
}

} // namespace

size_t RemoveWorkFilesBelow(const std::string& folder) {
    return RemoveWorkIn(folder, "", true);
}

size_t WorkFileSweep::Run() const {
    size_t removed = 0;
    if (!Destination.empty() && !SetName.empty()) {
        removed += RemoveWorkIn(Destination, SetName, false);
        removed += RemoveWorkIn(Destination, TaskName + ".kbt", false); // the task file's copy
        removed += RemoveWorkFilesBelow(ChildPath(Destination, SetName));
    }
    if (!Temporary.empty()) {
        removed += RemoveWorkIn(Temporary, SetName, false);
        for (const char* working : {".plugins", ".disc"})
            if (const std::string folder = ChildPath(Temporary, TaskName + working);
                IsDirectory(folder) && RemoveTree(folder))
                ++removed;
    }
    return removed;
}

} // namespace kelvo
