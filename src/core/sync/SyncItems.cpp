#include "sync/SyncItems.h"

#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "engine/Masks.h"
#include "engine/SpecialPackage.h"
#include "files/FileFacts.h"
#include "files/FolderListing.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "sources/SpecialItems.h"
#include "sync/SyncFolders.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kelvo {

namespace {

// One item of a synchronization stored below the second folder: a file
// that is not there is a warning, as in a backup; a copy that fails is an
// error of the run.
ItemCopy StoreItem(TBO& bo, SyncFolders& folders, TFis& item, const std::string& source) {
    KBT& task = bo.FBackup.Task();
    const std::string target = folders.ItemPath(source);
    bo.SetStatus(Msg("_ProcessingFile") + source);
    bo.Refresh();
    if (!ItemFacts(source, item)) {
        task.Log().AddEntry(4, kLogWarning,
                            Msg("_NotCreatedDestFile") + target + " (" + source + ": " +
                                std::strerror(errno ? errno : ENOENT) + ")");
        return ItemCopy::Failed;
    }
    TFis copy(2);
    if (!folders.Remote() && ItemFacts(target, copy) && copy.FSize == item.FSize &&
        copy.FTime == item.FTime)
        return ItemCopy::Unchanged;
    errno = 0;
    if (!folders.StoreItem(source, source, item.FTime)) {
        const int reason = errno;
        if (!bo.IsStopRequested()) {
            ++bo.FErrorCount;
            task.Log().AddEntry(
                4, kLogError,
                Msg("_NotCreatedDestFile") + target +
                    (reason ? std::string(" (") + std::strerror(reason) + ")" : std::string()));
        }
        return ItemCopy::Failed;
    }
    task.Log().AddEntry(4, kLogStatus, Msg("_CreatedDestFile") + target);
    return ItemCopy::Written;
}

} // namespace

void MergeItems(TBO& bo, SyncFolders& folders, const TFis* only) {
    KBT& task = bo.FBackup.Task();
    if (task.FSource.Files.empty())
        return;
    const FileFilter filter = TaskFileFilter(task.FSource, bo.FBackup.Environment().Options);
    ItemActions actions;
    // On a server nothing is looked up: every item is sent again.
    actions.StoredAt = [&](const TFis& item) {
        return folders.Remote() ? std::string() : folders.ItemPath(item.FullName());
    };
    actions.CopyOut = [&](TFis& item) {
        if (item.Special <= 0)
            return filter.Accepts(item.Name()) ? StoreItem(bo, folders, item, item.FullName())
                                               : ItemCopy::Excluded;
        // Mail-client data and the like: its package is stored in its place.
        const std::string package = CollectSpecialItem(bo, item);
        const ItemCopy copy = StoreItem(bo, folders, item, package);
        CleanupSpecial(item, package);
        return copy;
    };
    MergeItems(bo, actions, only);
}

} // namespace kelvo
