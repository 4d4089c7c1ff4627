#pragma once

// What `restore` and `contents` take besides the whole newest backup: an
// older stacked set (--set NAME), and chosen files and folders.

#include "CliRunHost.h"
#include "Commands.h"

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

// Restores only the request's paths from the backup (or the set chosen);
// a path the backup does not hold refuses the whole restore (64).
int RestorePaths(TBackup& entry, const RestoreRequest& request,
                 const std::optional<std::string>& stack, CliRunHost& host);

} // namespace kelvo::cli
