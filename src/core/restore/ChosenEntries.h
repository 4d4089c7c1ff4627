#pragma once

#include "restore/RestoreRun.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class TBackup;

// The main window's "Restore" and "Restore To ..." on entries chosen in a
// backup's contents: runs in the caller's thread and ends with the run's
// report. An empty target restores to the original places; stack chooses
// an older stacked set instead of the newest.
void RestoreChosenEntries(TBackup& entry, const std::vector<ChosenEntry>& chosen,
                          const std::string& target, bool keepFolders,
                          const std::optional<std::string>& stack = std::nullopt);

} // namespace kelvo
