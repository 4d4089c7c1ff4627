#pragma once

#include <string>

namespace kelvo {

class KBT;

// A task renamed from oldName takes its own files along: its log and the
// record of its runs in the tasks folder (a new task of the old name starts
// without them), the old task file goes, and on a destination of this
// machine the task file and set records its runs left in the backup take
// the new name.
void MoveRenamedTaskFiles(const KBT& task, const std::string& tasksFolder,
                          const std::string& oldName);

} // namespace kelvo
