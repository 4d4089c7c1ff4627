#include "engine/WorkFileSweep.h"

#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "platform/FileSystem.h"

#include "util/WorkName.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

namespace {

bool RemoveEntry(const std::string& path) {
    return IsDirectory(path) ? RemoveTree(path) : ::unlink(path.c_str()) == 0;
}

// The work entries of one folder of the temporary folder whose names begin
// with prefix.
size_t RemoveWorkIn(const std::string& folder, const std::string& prefix) {
    std::vector<ListedEntry> entries;
    std::vector<LeftOutEntry> leftOut;
    if (!ListFolder(folder, entries, &leftOut))
        return 0;
    size_t removed = 0;
    for (const LeftOutEntry& entry : leftOut)
        if (entry.Work && entry.Name.compare(0, prefix.size(), prefix) == 0 &&
            RemoveEntry(ChildPath(folder, entry.Name)))
            ++removed;
    return removed;
}

// One killed run's work entries below folder; links are never followed.
void RemoveWorkOf(const std::string& folder, const std::string& token,
                  std::vector<std::string>& removed) {
    std::vector<ListedEntry> entries;
    std::vector<LeftOutEntry> leftOut;
    if (!ListFolder(folder, entries, &leftOut, LinkRule::Keep))
        return;
    for (const LeftOutEntry& entry : leftOut) {
        const std::string path = ChildPath(folder, entry.Name);
        struct stat info {};
        if (!entry.Work || !IsWorkNameOf(entry.Name, token) || ::lstat(path.c_str(), &info) != 0)
            continue;
        // A folder of that name is one the run made itself: a stacked set
        // being filled.
        if (S_ISDIR(info.st_mode) ? RemoveTree(path) : ::unlink(path.c_str()) == 0)
            removed.push_back(path);
    }
    for (const ListedEntry& entry : entries)
        if (entry.Folder && !entry.Link)
            RemoveWorkOf(ChildPath(folder, entry.Name), token, removed);
}

// The process a work name was made by; 0 when the name does not tell.
pid_t WriterOf(const std::string& name) {
    const size_t at = name.rfind(kWorkMark);
    if (at == std::string::npos || name.size() <= at + kWorkMark.size() + 1)
        return 0;
    const std::string rest = name.substr(at + kWorkMark.size() + 1);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    return error == std::errc() && end != rest.data() ? pid : 0;
}

} // namespace

size_t RemoveOrphanedWorkFiles(const std::string& folder) {
    std::vector<ListedEntry> entries;
    std::vector<LeftOutEntry> leftOut;
    if (!ListFolder(folder, entries, &leftOut))
        return 0;
    size_t removed = 0;
    for (const LeftOutEntry& entry : leftOut) {
        const std::string path = ChildPath(folder, entry.Name);
        const pid_t writer = WriterOf(entry.Name);
        const bool gone = writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH;
        // A folder shared by two machines holds the other's live files too:
        // only a file nobody wrote to for ten minutes is taken for left over.
        struct stat info {};
        const bool still =
            ::lstat(path.c_str(), &info) == 0 && std::time(nullptr) - info.st_mtime < 600;
        if (entry.Work && gone && !still && RemoveEntry(path))
            ++removed;
    }
    return removed;
}

std::vector<std::string> RemoveWorkOfKilledRuns(const std::vector<KilledRun>& runs) {
    std::vector<std::string> removed;
    for (const KilledRun& run : runs)
        for (const std::string& folder : run.Folders)
            RemoveWorkOf(folder, run.Token, removed);
    return removed;
}

size_t WorkFileSweep::Run() const {
    size_t removed = 0;
    if (!Temporary.empty()) {
        removed += RemoveWorkIn(Temporary, SetName);
        for (const char* working : {".plugins", ".disc"})
            if (const std::string folder = ChildPath(Temporary, TaskName + working);
                IsDirectory(folder) && RemoveTree(folder))
                ++removed;
    }
    return removed;
}

} // namespace kelvo
