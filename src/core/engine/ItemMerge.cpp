/*
 * Sets the state of each single-file item of a task after the run's merge. The stored copy's facts
 * are read before CopyOut, so a written copy can be told apart as new or updated.
 */
#include "engine/ItemMerge.h"

#include "engine/Backup.h"
#include "files/FileFacts.h"

#include <sys/stat.h>

namespace kelvo {

bool ItemFacts(const std::string& path, TFD& entry) {
    struct stat info {};
    // stat follows links. Only a regular file counts, so a folder or a missing path gives false.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    entry.FSize = info.st_size;
    entry.FTime = LocalTime(info.st_mtim);
    return true;
}

void MergeItems(TBO& bo, const ItemActions& actions, const TFis* only) {
    KBT& task = bo.FBackup.Task();
    for (const auto& item : task.FSource.Files) {
        if (bo.IsStopRequested())
            return;
        if (only && item.get() != only)
            continue;
        item->FTask = &task;
        if (bo.FOperation == kRestoreOperation) {
            item->SetState(kStateNone);
            continue;
        }
        TFis stored(2);
        // This is read before CopyOut, so hadCopy says whether a copy existed before this run.
        const bool hadCopy = ItemFacts(actions.StoredAt(*item), stored);
        item->SetState(kStateMissingSource);
        // In the size-only pass the item keeps kStateMissingSource and nothing is copied.
        if (bo.FPrescan)
            continue;
        const ItemCopy copy = actions.CopyOut(*item);
        // A Failed copy keeps kStateMissingSource.
        if (copy == ItemCopy::Unchanged)
            item->SetState(kStateIdentical);
        else if (copy == ItemCopy::Excluded)
            item->SetState(kStateExcluded);
        else if (copy == ItemCopy::Written)
            item->SetState(hadCopy ? kStateUpdated : kStateAddedRight);
    }
}

} // namespace kelvo
