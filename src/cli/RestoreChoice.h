#pragma once

// What `restore` and `contents` take besides the whole newest backup: an
// older stacked set (--set NAME), and chosen files and folders.

#include "CliRunHost.h"
#include "Commands.h"

#include "restore/RestoreOrder.h"

#include <optional>
#include <string>

namespace kelvo {
class KBT;
class TBackup;
} // namespace kelvo

namespace kelvo::cli {

// The stack of the set named by --set; none when no set is named. Raises
// with the user-visible text when the task keeps no such set.
std::optional<std::string> StackOfSet(const KBT& task, const std::string& set);
// The same for a command: false, the reason said, when there is no such set.
bool ChooseSet(const KBT& task, const std::string& set, std::optional<std::string>& stack);

// The request as the core's restore order, checked against the task: none,
// the reasons said (with where to look), when it cannot be restored.
std::optional<PreparedRestore> PrepareRequest(const KBT& task, const RestoreRequest& request);

// Restores chosen entries in a thread of its own, so that Ctrl+C can stop
// it; the exit code of the run.
int RestoreChosen(TBackup& entry, const PreparedRestore& restore, CliRunHost& host);

} // namespace kelvo::cli
