#pragma once

#include "util/DateTime.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class KBT;

// One backup a task keeps: a set folder of plain copies or an archive.
struct StoredSet {
    std::string Stack; // its stack's name; empty for a set without a stack
    std::string Name;  // the set folder's or archive's name at the destination
    std::string Path;  // where it is; the name alone on an FTP server
    // When it was last written; none when it is not there or cannot be
    // looked at (an FTP server is not asked).
    std::optional<SystemTime> Written;
};

// A task's backups, newest first: its stacked sets, then the first plain
// set a stacking task made before it stacked, when it is there; the one
// backup of a task that does not stack.
std::vector<StoredSet> StoredSets(const KBT& task);

// The stack of the set named by its stack's name or by its own name;
// raises with the user-visible text when the task keeps no set so named.
std::string ChooseStack(const KBT& task, const std::string& name);

} // namespace kelvo
