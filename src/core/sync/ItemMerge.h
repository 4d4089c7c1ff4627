#pragma once

#include "files/FD.h"

#include <functional>
#include <string>

namespace kelvo {

class TBO;
class SyncFolders;

enum class ItemCopy { Written, Unchanged, Excluded, Failed };

// What a run does with the single-file items: the task's items (side 1)
// are walked with the copies stored for them (side 2) by the pairing rules
// of a synchronization; each item's state tells what happened to it.
struct ItemActions {
    // Where the copy of an item is stored.
    std::function<std::string(const TFis& item)> StoredAt;
    // Copies the item out to the destination unless its copy is current.
    std::function<ItemCopy(TFis& item)> CopyOut;
    // Copies a stored item back to its original place (restores and
    // synchronizations).
    std::function<ItemCopy(TFis& stored)> CopyBack;
};

// The merge for the run's operation: a backup copies items out, a restore
// copies back what only the destination holds, a synchronization both. The
// size-only pass writes nothing. only: that item alone.
void MergeItems(TBO& bo, const ItemActions& actions, const TFis* only = nullptr);

// The merge of a synchronization: items stored below the second folder as
// a backup stores them, copied when their size or time differs.
void MergeItems(TBO& bo, SyncFolders& folders, const TFis* only = nullptr);

} // namespace kelvo
