#pragma once

#include "files/FD.h"

#include <functional>
#include <string>

namespace kelvo {

class TBO;

enum class ItemCopy { Written, Unchanged, Excluded, Failed };

// What a run does with the single-file items: each of the task's items is
// looked at with the copy stored for it, and its state tells what happened.
// A stored copy always belongs to an item of the task (stored copies are
// found by the items' paths), so every item is handled from its own side.
struct ItemActions {
    // Where the copy of an item is stored.
    std::function<std::string(const TFis& item)> StoredAt;
    // Copies the item out to the destination unless its copy is current.
    std::function<ItemCopy(TFis& item)> CopyOut;
};

// A regular file's size and time into the entry; false when there is none.
bool ItemFacts(const std::string& path, TFD& entry);

// The merge for the run's operation: backups and synchronizations copy the
// items out; a restore, which puts them back its own way, clears their
// states. The size-only pass writes nothing. only: that item alone.
void MergeItems(TBO& bo, const ItemActions& actions, const TFis* only = nullptr);

} // namespace kelvo
