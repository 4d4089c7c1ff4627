#pragma once

#include "platform/RunLock.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kelvo {

// What a killed run of a task left in the program's own temporary folder:
// work names of its set, and the task's working folders there.
struct WorkFileSweep {
    std::string SetName;   // A
    std::string Temporary; // the temporary folder
    std::string TaskName;

    // Removes them; answers how many entries went.
    size_t Run() const;
};

// The work files that killed runs made below the folders their journals
// name, found by each run's own token: files, and folders only where the
// run made them. A user's file that merely looks like a work file stays.
// Answers the paths removed.
std::vector<std::string> RemoveWorkOfKilledRuns(const std::vector<KilledRun>& runs);

// The work files at the top of a folder whose writing process has ended
// (killed, or the machine stopped): a decrypted archive or a download left
// in the private work folder. A file of a live process, or one written in
// the last ten minutes, is left alone.
size_t RemoveOrphanedWorkFiles(const std::string& folder);

} // namespace kelvo
