#include "engine/BackupRun.h"

#include "engine/ArchiveBackup.h"
#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "engine/SourceList.h"
#include "engine/UnlistedSets.h"
#include "files/LocalFiles.h"
#include "files/SetManifest.h"
#include "files/fDestination.h"
#include "log/LogEntry.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "task/KBT.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvo {

// Stacked sets: the name of a new one, the sets a killed run left unlisted,
// and the purge of the oldest.

std::string BackupRun::NewStack(TBO& bo) const {
    const Clock& clock = *bo.FBackup.Environment().TimeSource;
    const KBT& task = bo.FBackup.Task();
    std::vector<std::string> stacks = task.FDestination.Stacks;
    // A name whose set is there, listed or not, is taken.
    const std::string folder = bo.FOriginalDestDir.empty() ? destination_ : bo.FOriginalDestDir;
    std::optional<std::vector<std::string>> onServer;
    const auto there = [&](const std::string& set) {
        if (OnFtp(task)) {
            if (!onServer)
                onServer = DestinationEndpoint(bo.FBackup.Task()).FilesInBase(true);
            return std::find(onServer->begin(), onServer->end(), set) != onServer->end();
        }
        struct stat info {};
        return !OnDisc(task) && !folder.empty() &&
               ::lstat(ChildPath(folder, set).c_str(), &info) == 0;
    };
    const auto taken = [&](const std::string& name) {
        if (std::find(stacks.begin(), stacks.end(), name) != stacks.end())
            return true;
        const std::string set = SetFolderName(task.FGeneral.ArchiveFolderName, name);
        for (const char* extension : {"", ".zip", ".exe", ".kbc"})
            if (there(set + extension)) {
                stacks.push_back(name); // the next name of the minute is tried
                return true;
            }
        return false;
    };
    std::string name = NewStackName(clock.Now(), stacks);
    // Two sets in one second would share a folder: wait for the next second.
    for (int tries = 0; tries < 30 && taken(name); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        name = NewStackName(clock.Now(), stacks);
    }
    return name;
}

std::vector<std::string> BackupRun::UnlistedOnServer(KBT& task) {
    TfDestination& to = Destination(task);
    std::vector<SetEntry> entries;
    for (const FtpItem& item : to.ItemsInBase())
        entries.push_back({item.Name, item.IsFolder, item.Time});
    const RecordNames names = RecordOf(task);
    const std::string local = TemporaryFolder() + SetManifest::FileName(names.Set);
    return UnlistedStacks(task, entries, [&](const std::string& set) {
        const bool fetched = to.DownloadFile(SetManifest::FileName(names.Set), local, set) ||
                             to.DownloadFile(SetManifest::FileName(names.Task), local, set);
        const bool whole = fetched && SetManifest::Parse(ReadWholeFile(local).value_or(""));
        ::unlink(local.c_str());
        return whole;
    });
}

void BackupRun::ListUnlistedSets(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    if (!Stacking(task) || OnDisc(task))
        return;
    const std::vector<std::string> found =
        OnFtp(task) ? UnlistedOnServer(task) : UnlistedStacks(task, destination_);
    for (const std::string& stack : found) {
        task.FDestination.Stacks.push_back(stack);
        task.Log().AddEntry(2, kLogStatus,
                            "The set " + SetFolderName(task.FGeneral.ArchiveFolderName, stack) +
                                ", left complete by a run that did not end, is listed again");
    }
}

void BackupRun::Purge(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    std::vector<std::string>& stacks = task.FDestination.Stacks;
    const int64_t keep = task.FGeneral.purge;
    // Only a run that delivered its whole set makes room for it: a failed or
    // stopped one keeps every set there is.
    if (!Stacking(task) || keep < 1 || bo.IsStopRequested() || bo.HasErrors())
        return;
    TfDestination& to = Destination(task);
    // The last entry is the set just written, which is never deleted.
    while (stacks.size() > static_cast<size_t>(keep) && stacks.size() > 1) {
        const std::string oldest = SetFolderName(task.FGeneral.ArchiveFolderName, stacks.front());
        bool removed = false;
        if (archive_)
            removed = archive_->RemoveStacked(to, destination_, stacks.front());
        else if (OnFtp(task))
            removed = to.RemoveBaseFolder(oldest);
        else
            removed = to.RemoveDir(ChildPath(destination_, oldest)) ||
                      !IsDirectory(ChildPath(destination_, oldest));
        if (!removed) {
            // The list keeps naming what is still on the destination.
            task.Log().AddEntry(2, kLogWarning, "Could not delete the old set " + oldest);
            return;
        }
        stacks.erase(stacks.begin());
    }
}

void BackupRun::DropNewStack(KBT& task) {
    std::vector<std::string>& stacks = task.FDestination.Stacks;
    if (!newStack_.empty() && !stacks.empty() && stacks.back() == newStack_)
        stacks.pop_back();
}

} // namespace kelvo
