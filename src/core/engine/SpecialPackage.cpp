/*
 * Places the package that a special single-file item stands for, then builds it with the current
 * registry's special places while the run's status and processed count follow.
 */
#include "engine/SpecialPackage.h"

#include "engine/Backup.h"
#include "files/FolderListing.h"
#include "log/MessageTable.h"
#include "platform/RegistryStore.h"
#include "sources/SpecialItems.h"

namespace kelvo {

std::string SpecialPackagePath(const TBO& bo, const TFis& item) {
    const std::string tasks = WithoutTrailingSlash(bo.FBackup.Environment().TasksFolder);
    // The program folder is the tasks folder's parent, with its slash kept: "/opt/k/tasks/" gives
    // "/opt/k/".
    const std::string program = tasks.substr(0, tasks.rfind('/') + 1);
    return program + NameOfPath(item.FullName());
}

std::string CollectSpecialItem(TBO& bo, TFis& item) {
    const std::string package = SpecialPackagePath(bo, item);
    bo.SetStatus(Msg("_ProcessingFile") + package);
    bo.Refresh();
    CollectSpecial(item, package, SpecialPlaces::Current(TheRegistry()));
    ++bo.FFilesProcessed;
    return package;
}

} // namespace kelvo
