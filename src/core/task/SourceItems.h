#pragma once

#include "task/TmSource.h"

#include <string>
#include <vector>

namespace kelvo {

// What a change of a task's files and folders did.
struct SourceChange {
    std::vector<std::string> Added, Removed;
    // Paths left as they were: already taken, not there, or no source.
    std::vector<std::string> Skipped;
};

// Files and folders dropped onto a task: each folder becomes a source folder
// with the task-wide masks, each file a source file with its size. A path the
// task takes already (itself, or below one of its folders) and a path that is
// not there are skipped; a folder taken in replaces the sources below it.
SourceChange AddSourceItems(TmSource& source, const std::vector<std::string>& paths);

// Takes out the source folders and files at each path or below it.
SourceChange RemoveSourceItems(TmSource& source, const std::vector<std::string>& paths);

} // namespace kelvo
