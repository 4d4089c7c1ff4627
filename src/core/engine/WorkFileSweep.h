#pragma once

#include <cstddef>
#include <string>

namespace kelvo {

// What a killed run of a task left behind, found by the work mark: work
// files anywhere below its set folder, work names of its set at the top of
// the destination folder and of the temporary folder, and the task's
// working folders there. Nothing without the mark is touched.
struct WorkFileSweep {
    std::string Destination; // D; empty for a destination that is not a folder here
    std::string SetName;     // A
    std::string Temporary;   // the temporary folder
    std::string TaskName;

    // Removes them; answers how many entries went.
    size_t Run() const;
};

// The work files anywhere below a folder (a synchronized folder after a
// killed run); answers how many went.
size_t RemoveWorkFilesBelow(const std::string& folder);

// The work files at the top of a folder whose writing process has ended
// (killed, or the machine stopped): a decrypted archive or a download left
// in the private work folder. A file of a live process, or one written in
// the last ten minutes, is left alone.
size_t RemoveOrphanedWorkFiles(const std::string& folder);

} // namespace kelvo
