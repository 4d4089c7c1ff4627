#include "engine/Backup.h"

#include "task/TaskCheck.h"
#include "task/TaskName.h"

namespace kelvo {

TBackup::TBackup(std::string folder, std::string name, const TaskEnvironment& environment)
    : FFolder(folder.empty() ? environment.TasksFolder : std::move(folder)), FName(std::move(name)),
      environment_(environment) {
    Reload();
    FTask->FGeneral.TaskGUID = NewGuidText();
}

void TBackup::Reload() {
    FEngine.reset();
    FTask.reset();
    FTask = std::make_unique<KBT>(environment_.TasksFolder, FName, environment_.Limit,
                                  *environment_.TimeSource, !environment_.QuietLoad);
    FEngine = std::make_unique<TBO>(*this);
    // The task list says so at once, not only when the task runs.
    if (const std::string damage = TaskFileDamage(*FTask); !damage.empty())
        FEngine->SetTaskStatus(damage);
}

bool TBackup::TakeChangesOnDisk() {
    // A task changed by another program runs as it now is, and this copy
    // never saves its older settings over the change.
    if (Busy() || !FTask->ChangedOnDisk())
        return false;
    RunHost* host = FEngine->Host(); // whoever started the run hears of it
    Reload();
    FEngine->SetHost(host);
    return true;
}

void TBackup::StartRun() {
    TakeChangesOnDisk();
    if (FTask->FGeneral.Type == 1)
        FEngine->StartSync(nullptr);
    else
        FEngine->StartBackup();
}

void TBackup::ExecuteSync() {
    FEngine->StartSync(nullptr);
    FEngine->WaitIdle();
}

void TBackup::ExecuteSyncEntry(TFD& entry) {
    StartSyncEntry(entry);
    FEngine->WaitIdle();
}

void TBackup::StartSyncEntry(TFD& entry) {
    FEngine->StartSync(&entry);
}

void TBackup::StartSyncEntry(const std::string& path) {
    TakeChangesOnDisk();
    FEngine->StartSyncAt(path);
}

void TBackup::StartRestore(const std::string& target, bool keepFolders,
                           const std::optional<std::string>& stack) {
    TakeChangesOnDisk();
    FEngine->StartRestore(target, keepFolders, stack);
}

void TBackup::StopRun() {
    if (Busy())
        FEngine->RequestStop();
}

} // namespace kelvo
