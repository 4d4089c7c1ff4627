#pragma once

#include "restore/RestoreRun.h"

#include <string>
#include <vector>

namespace kelvo {

class TBackup;

// The main window's "Restore" and "Restore To ..." on entries chosen in a
// backup's contents: runs in the caller's thread and ends with the run's
// report. An empty target restores to the original places.
void RestoreChosenEntries(TBackup& entry, const std::vector<ChosenEntry>& chosen,
                          const std::string& target, bool keepFolders);

} // namespace kelvo
