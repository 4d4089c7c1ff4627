#pragma once

#include "restore/RestoreRun.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class KBT;

// Original paths named by the user, as a backup holds them.
struct ChosenPaths {
    std::vector<ChosenEntry> Entries; // folders and files the backup holds
    std::vector<std::string> Missing; // the paths it does not hold
};

// Looks the paths up in the newest backup, or in the stacked set chosen.
// Raises with the user-visible text when the backup's entries cannot be
// looked at (an encrypted archive, an older set on an FTP server).
ChosenPaths ChoosePaths(const KBT& task, const std::vector<std::string>& paths,
                        const std::optional<std::string>& stack);

} // namespace kelvo
