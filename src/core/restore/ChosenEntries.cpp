#include "restore/ChosenEntries.h"

#include "app/Backup.h"

namespace kelvo {

void RestoreChosenEntries(TBackup& entry, const std::vector<ChosenEntry>& chosen,
                          const std::string& target, bool keepFolders) {
    TBO& bo = entry.Engine();
    bo.FRestoreTarget = target;
    bo.FKeepFolders = target.empty() || keepFolders;
    bo.BeginInPlace(kRestoreOperation);
    RestoreRun(entry.Environment().Options).RestoreChosen(bo, chosen);
    bo.EndInPlace();
}

} // namespace kelvo
