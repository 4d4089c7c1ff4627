#pragma once

#include "engine/ItemMerge.h"

namespace kelvo {

class SyncFolders;

// The merge of a synchronization: items stored below the second folder as
// a backup stores them, copied when their size or time differs.
void MergeItems(TBO& bo, SyncFolders& folders, const TFis* only = nullptr);

} // namespace kelvo
