#include "restore/BackupChecker.h"

#include "engine/Masks.h"
#include "files/FD.h"
#include "files/FolderListing.h"
#include "platform/FileSystem.h"
#include "restore/BackupLocation.h"
#include "task/KBT.h"
#include "util/PathText.h"

#include <algorithm>

namespace kelvo {

// The source files the newest set does not hold are new since it was made.
// The walk is the backup's: the task's filter on file names, the
// destination and the temporary folder left out, links as the form keeps
// them.
void BackupChecker::NewInSource(const std::function<bool(const std::string&)>& held) {
    if (!request_.AgainstSource || sourceWalked_ || result_.Stopped)
        return;
    sourceWalked_ = true;
    SourceWalk walk{TaskFileFilter(task_.FSource, request_.Options),
                    {WithoutTrailingSlash(task_.FDestination.Folder.FullName()),
                     WithoutTrailingSlash(request_.WorkFolder)},
                    BackupLocation::IsArchive(task_) || task_.FDestination.rb == kFtpServer
                        ? LinkRule::Follow
                        : LinkRule::Keep,
                    held};
    for (const auto& root : task_.FSource.Folders)
        NewBelow(walk, WithoutTrailingSlash(root->FullName()));
    for (const auto& item : task_.FSource.Files) {
        const std::string path = item->FullName();
        if (item->Special <= 0 && IsRegularFile(path) && walk.Filter.Accepts(NameOfPath(path)) &&
            !held(path.substr(1)))
            result_.Changed.push_back("new since the backup: " + path);
    }
}

void BackupChecker::NewBelow(const SourceWalk& walk, const std::string& folder) {
    std::vector<ListedEntry> entries;
    if (!ListFolder(folder, entries, nullptr, walk.Links))
        return;
    for (const ListedEntry& entry : entries) {
        const std::string path = ChildPath(folder, entry.Name);
        if (entry.Folder && !entry.Link) {
            if (std::find(walk.Skipped.begin(), walk.Skipped.end(), path) == walk.Skipped.end())
                NewBelow(walk, path);
        } else if (walk.Filter.Accepts(entry.Name) && !walk.Held(path.substr(1))) {
            result_.Changed.push_back("new since the backup: " + path);
        }
    }
}

} // namespace kelvo
