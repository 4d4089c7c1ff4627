#include "schedule/LogonEntryRule.h"

#include "app/Backups.h"
#include "app/Options.h"

namespace kelvo {

bool RunsAtStartup(const TmGeneral& general) {
    return general.Enabled && general.EnabledScheduler &&
           (general.SWindowsStartup || (general.SWeeks && general.SWeeks_when == 0) ||
            (general.SDays && general.SDays_when == 0));
}

void ApplyLogonEntryRule(const TBackups& registry, TOptions& options) {
    for (const auto& entry : registry.Items())
        if (RunsAtStartup(entry->Task().FGeneral)) {
            options.SetRunAtLogon(true);
            return;
        }
    if (!options.WindowsStartup)
        options.SetRunAtLogon(false);
}

} // namespace kelvo
