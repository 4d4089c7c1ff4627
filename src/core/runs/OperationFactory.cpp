/*
 * Makes the run object for an operation code: backup, restore or synchronization.
 */
#include "engine/OperationFactory.h"

#include "engine/BackupRun.h"
#include "restore/RestoreRun.h"
#include "sync/SyncRun.h"

#include <stdexcept>

namespace kelvo {

std::unique_ptr<RunPasses> MakeOperationRun(int operation, const TOptions* options) {
    if (operation == kBackupOperation)
        return std::make_unique<BackupRun>(options);
    if (operation == kRestoreOperation)
        return std::make_unique<RestoreRun>(options);
    if (operation == kSyncOperation)
        return std::make_unique<SyncRun>(options);
    // Any other code raises with the operation's name.
    throw std::runtime_error(OperationName(operation) + " is not available in this version");
}

} // namespace kelvo
