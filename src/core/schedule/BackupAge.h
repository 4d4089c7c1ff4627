#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace kelvo {

struct RunRecord;
struct TmGeneral;

// How many days a task may go without a successful run: twice the longest
// gap between two runs its schedule plans (every N working days, or on
// chosen days of the week), the shorter when it has both; 7 days for a task
// without a regular schedule (none, one time, session start or end, folder
// change) or whose scheduler is switched off.
int AllowedAgeDays(const TmGeneral& general);

// A task's protection as `check` sees it.
struct BackupAge {
    std::string LastSuccess;       // as recorded; empty: never
    std::optional<double> AgeDays; // none: it never succeeded
    double AllowedDays = 0;
    bool Enabled = true;
    bool Overdue = false; // no success within the allowed age
    // Only an enabled task counts against the check.
    bool Fails() const { return Enabled && Overdue; }
};

// maxAgeDays, when given, stands for every task's own allowed age.
BackupAge CheckBackupAge(const TmGeneral& general, const RunRecord& record, std::time_t now,
                         std::optional<double> maxAgeDays);

} // namespace kelvo
