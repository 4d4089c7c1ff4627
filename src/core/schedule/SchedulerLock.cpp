/*
 * Takes an exclusive lock on a file beside the per-user project file, failing with the given
 * caption and message when another holder has it.
 */
#include "schedule/SchedulerLock.h"

#include "engine/Backups.h"

namespace kelvo {

SchedulerLock::SchedulerLock(const TBackups& registry)
    : lock_(registry.PerUserProjectFile() + ".scheduler.lock", "Cannot start the scheduler",
            "Another scheduler is running for these tasks already (the program or "
            "kelvobackup-cli schedule); a second one would start every task twice.") {}

} // namespace kelvo
