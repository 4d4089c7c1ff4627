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

} // namespace kelvo
