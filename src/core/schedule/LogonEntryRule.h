#pragma once

namespace kelvo {

class TBackups;
class TOptions;
struct TmGeneral;

// Whether the scheduler starts the task when the user logs on.
bool RunsAtStartup(const TmGeneral& general);

// The logon entry after the tasks changed: written when a task runs at
// start-up; removed when none does and the program is not to start at logon
// for its own sake; otherwise left as it is.
void ApplyLogonEntryRule(const TBackups& registry, TOptions& options);

} // namespace kelvo
