#pragma once

#include "engine/PasswordKind.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class KBT;
class TOptions;

// One thing wrong with a backup: which set, file, member or volume, and what.
struct BackupProblem {
    std::string Where, What;
    bool operator==(const BackupProblem&) const = default;
};

struct BackupCheckRequest {
    bool AllSets = false;              // every stacked set, not only the newest
    bool AgainstSource = false;        // also compare with the source files as they are now
    std::string WorkFolder;            // where an encrypted container is opened
    const TOptions* Options = nullptr; // the temporary masks a task may leave out
    // The password when the task holds none.
    std::function<std::optional<std::string>(PasswordKind)> AskPassword;
    // Told the bytes read so far; false stops the check.
    std::function<bool(uint64_t bytes)> Progress;
};

struct BackupCheckResult {
    std::vector<std::string> Checked; // what was read, one line per set
    std::vector<BackupProblem> Problems;
    std::vector<std::string> Changed; // against the source: what changed since the backup
    bool Stopped = false;
    bool Sound() const { return Problems.empty() && !Stopped; }
};

// Reads a task's backup where it lives and checks every byte that can be
// checked: each ZIP member through its CRC across all volumes, an encrypted
// container through its authentication and the ZIP inside, plain copies
// against the record their run left in the set, and each file read through.
// On an FTP server each file is fetched into the work folder first.
BackupCheckResult CheckBackup(KBT& task, const BackupCheckRequest& request);

} // namespace kelvo
