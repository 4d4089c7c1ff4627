/*
 * Merges a task's single-file items. The generic MergeItems walks the task's items, links each to
 * the task, and sets its state. It relies on the ItemActions callbacks to locate the stored copy
 * and copy the item out. The synchronization overload builds those callbacks from the second
 * folder's root and SyncFolders::CopyItem, then runs the generic merge.
 */
#include "sync/ItemMerge.h"

#include "app/Backup.h"
#include "engine/BackupSet.h"
#include "files/FileFacts.h"
#include "files/FolderListing.h"
#include "sync/SyncFolders.h"

#include <sys/stat.h>

namespace kelvo {

namespace {

// Only a regular file counts. Its size and local modification time go into entry; otherwise the
// result is false and entry is left untouched.
bool Facts(const std::string& path, TFD& entry) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    entry.FSize = info.st_size;
    entry.FTime = LocalTime(info.st_mtim);
    return true;
}

} // namespace

void MergeItems(TBO& bo, const ItemActions& actions, const TFis* only) {
    KBT& task = bo.FBackup.Task();
    for (const auto& item : task.FSource.Files) {
        // The stop request is checked before each item; items already visited keep the state they
        // were given.
        if (bo.IsStopRequested())
            return;
        if (only && item.get() != only)
            continue;
        item->FTask = &task;
        if (bo.FOperation == kRestoreOperation) {
            // A restore only clears each item's state here; nothing is copied.
            item->SetState(kStateNone);
            continue;
        }
        TFis stored(2);
        // Whether a stored copy existed is measured before copying, so a Written result can tell
        // an update from a new copy.
        const bool hadCopy = Facts(actions.StoredAt(*item), stored);
        // Missing-source is set first. A size-only pass, and a copy that returns Failed, leave it
        // in place.
        item->SetState(kStateMissingSource);
        if (bo.FPrescan)
            continue;
        const ItemCopy copy = actions.CopyOut(*item);
        if (copy == ItemCopy::Unchanged)
            item->SetState(kStateIdentical);
        else if (copy == ItemCopy::Excluded)
            item->SetState(kStateExcluded);
        else if (copy == ItemCopy::Written)
            item->SetState(hadCopy ? kStateUpdated : kStateAddedRight);
    }
}

void MergeItems(TBO& bo, SyncFolders& folders, const TFis* only) {
    const std::string store = WithoutTrailingSlash(folders.Root(2).FullName());
    // Nothing is done for a remote second folder or a task without items.
    if (folders.Remote() || bo.FBackup.Task().FSource.Files.empty())
        return;
    ItemActions actions;
    actions.StoredAt = [&](const TFis& item) { return StoredPath(store, item.FullName()); };
    actions.CopyOut = [&](TFis& item) {
        const std::string target = actions.StoredAt(item);
        TFis copy(2);
        // Reads the source's current size and time into the item itself; a missing source fails
        // the copy.
        if (!Facts(item.FullName(), item))
            return ItemCopy::Failed;
        // Equal size and time count as current. A file changed without a change in either is not
        // copied.
        if (Facts(target, copy) && copy.FSize == item.FSize && copy.FTime == item.FTime)
            return ItemCopy::Unchanged;
        return folders.CopyItem(item.FullName(), target) ? ItemCopy::Written : ItemCopy::Failed;
    };
    MergeItems(bo, actions, only);
}

} // namespace kelvo
