#pragma once

#include "engine/BO.h"
#include "log/Debug.h"
#include "task/KBT.h"
#include "util/Clock.h"

#include <memory>
#include <string>

namespace kelvo {

class DiskFormatter;
class ProcessTable;
class RunHost;
class SessionControl;
class TKelvoPluginsCollection;
class TOptions;

// What every task of the registry is created with.
struct TaskEnvironment {
    std::string TasksFolder; // with a trailing "/"
    LogLimit Limit;
    const Clock* TimeSource = &SystemClock();
    const TOptions* Options = nullptr;                // temporary folder, useless-file masks
    DiskFormatter* Formatter = nullptr;               // none: the system's
    SessionControl* Session = nullptr;                // none: the system's
    const TKelvoPluginsCollection* Plugins = nullptr; // the loaded descriptors; none: no plug-ins
    ProcessTable* Processes = nullptr;                // none: the system's
    RunHost* Host = nullptr; // where every task's runs report; set later with TBO::SetHost
    // Tasks loaded only to be looked at (listed, checked) leave no entry in
    // their logs: a monitor run every hour must not push their history out.
    bool QuietLoad = false;
};

// One entry of the task registry: the task and its operation object.
class TBackup {
public:
    // Loads TasksFolder + name + ".kbt" and gives the task a fresh TaskGUID.
    TBackup(std::string folder, std::string name, const TaskEnvironment& environment);
    TBackup(const TBackup&) = delete;
    TBackup& operator=(const TBackup&) = delete;

    KBT& Task() { return *FTask; }
    const KBT& Task() const { return *FTask; }
    TBO& Engine() { return *FEngine; }
    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }
    const std::string& Folder() const { return FFolder; }
    const TaskEnvironment& Environment() const { return environment_; }

    // The task's run in the background: a backup, or the synchronization of
    // a synchronization task.
    void StartRun();
    // Synchronizes the whole task, or one entry of its trees with what lies
    // below it; both return when the run has ended and the task is idle.
    // The run calls its host meanwhile: a host that carries those calls to
    // the calling thread must start the run with StartRun or TBO::StartSync
    // and wait for PassFinished instead.
    void ExecuteSync();
    void ExecuteSyncEntry(TFD& entry);
    // The same for one entry in the background, as a window starts it: the
    // host hears of its end (RunEnded), the caller goes on at once.
    void StartSyncEntry(TFD& entry);
    // The same for the entry of that path (in the first folder's names),
    // found in both folders listed afresh: a window's view is newer than
    // any earlier run's trees.
    void StartSyncEntry(const std::string& path);
    // Restores the task's backup: to the original places (an empty target)
    // or below target, keeping the whole original path or not.
    void StartRestore(const std::string& target, bool keepFolders,
                      const std::optional<std::string>& stack = std::nullopt);
    // Asks a busy entry's run to stop.
    void StopRun();
    // Whether a run holds the entry's engine.
    bool Busy() const { return !FEngine->Command().empty(); }

    // Frees the task and its operation object and creates them anew from the
    // task file, which keeps the TaskGUID stored there.
    void Reload();
    // Reload, when the task is idle and another program changed its file;
    // answers whether it did.
    bool TakeChangesOnDisk();

private:
    std::string FFolder;
    std::string FName;
    const TaskEnvironment& environment_;
    std::unique_ptr<KBT> FTask;
    std::unique_ptr<TBO> FEngine;
};

} // namespace kelvo
