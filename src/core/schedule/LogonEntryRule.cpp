/*
 * Keeps the program's logon entry in step with the tasks that run when a session starts.
 */
#include "schedule/LogonEntryRule.h"

#include "app/Options.h"
#include "engine/Backups.h"
#include "task/NextRunTime.h"

namespace kelvo {

// Counts a start-up schedule, or a day or week schedule set to run at session start, and only for
// a task enabled with its scheduler on.
bool RunsAtStartup(const TmGeneral& general) {
    return general.Enabled && general.EnabledScheduler &&
           (general.SWindowsStartup || (general.SWeeks && general.SWeeks_when == kAtSessionStart) ||
            (general.SDays && general.SDays_when == kAtSessionStart));
}

// The first such task writes the entry and ends the check.
void ApplyLogonEntryRule(const TBackups& registry, TOptions& options) {
    for (const auto& entry : registry.Items())
        if (RunsAtStartup(entry->Task().FGeneral)) {
            options.SetRunAtLogon(true);
            return;
        }
    // The entry is removed only when the options do not also ask to start at logon.
    if (!options.WindowsStartup)
        options.SetRunAtLogon(false);
}

} // namespace kelvo
