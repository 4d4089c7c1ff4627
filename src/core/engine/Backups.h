#pragma once

#include "app/Options.h"
#include "app/TaskRegistryHost.h"
#include "engine/Backup.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvo {

// The registry of all tasks: which task files are the user's (the project
// file), creating, importing, duplicating, editing and deleting tasks.
// How an imported task file is taken in.
struct ImportRules {
    // Asked when a registered task has the name; none: the name is refused.
    std::function<bool(const std::string& name)> MayReplace;
    // The last changes before the task is registered; raises to refuse it.
    std::function<void(KBT& task)> Adopt;
    // Where the file of a task it replaced is handed back, to be put back
    // when the caller gives the new one up.
    std::optional<std::string>* Replaced = nullptr;
};

// A task's edits could not be written to its file: the text says why.
struct TaskNotSaved : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TBackups {
public:
    // folder holds the project and counter files.
    TBackups(std::string folder, std::string logonUser, TaskEnvironment environment,
             TaskRegistryHost& host, TOptions* options = nullptr);
    // Entries refer to the registry's environment: it stays where it was made.
    TBackups(const TBackups&) = delete;
    TBackups& operator=(const TBackups&) = delete;

    // Registers the tasks the project file lists. A damaged project file
    // loses no task: it is kept aside and the tasks of the tasks folder are
    // taken; a listed file outside the tasks folder is never registered.
    // ProjectDamage says what was wrong.
    void LoadProject(bool show);
    // What the last LoadProject found wrong; empty when nothing.
    const std::string& ProjectDamage() const { return projectDamage_; }
    // Takes in what another program (the command line) changed since: tasks
    // it registered, tasks it unregistered (unless running here) and task
    // files it changed (when idle). Answers whether any entry changed.
    bool FollowChanges();
    // The task files the project file registers, there or not.
    std::vector<std::string> ProjectPaths() const;
    bool SaveProject();
    // Raises "Add backup exception!..." when the task cannot be created.
    TBackup* Add(const std::string& path);
    TBackup* AddAndShow(const std::string& path);
    TBackup* NewBackupTask();
    TBackup* NewSyncTask();
    TBackup* Import(const std::string& path);
    // Copies a task file from elsewhere into the tasks folder and registers it
    // under its stored name; a registered task of that name is refused
    // (raised) unless the rules let it be replaced. A refused file changes
    // nothing: the task it would replace stays as it was.
    TBackup* ImportTaskFile(const std::string& path, const ImportRules& rules = {});
    TBackup* Duplicate(TBackup& entry);
    // The options' log limit changed: every task's log follows it at once.
    void SetLogLimit(LogLimit limit);
    bool Delete(TBackup* entry);
    // Runs the editor on the entry; answers whether it ended with OK. When
    // the task file cannot be written (a full disk), raises TaskNotSaved
    // with the reason, the entry keeping the edits for another try (the
    // editor again: saved, or closed, which drops them).
    bool EditProperties(TBackup& entry);

    const std::vector<std::unique_ptr<TBackup>>& Items() const { return FItems; }
    TBackup* Find(const std::string& name) const;

    std::string ProjectFileToRead() const;
    std::string PerUserProjectFile() const;
    std::string CounterFile() const;
    const TaskEnvironment& Environment() const { return environment_; }
    // Where the runs of every task report, also of tasks added or reloaded later.
    void SetRunHost(RunHost* host);

private:
    std::map<const TBackup*, std::string> unsavedNames_; // edits whose save failed
    TBackup* NewTask(bool synchronization);
    // None when the project file is not there or cannot be read whole (why
    // in fault, when it is there).
    std::optional<std::vector<std::string>> ReadProjectPaths(std::string* fault = nullptr) const;
    // The task files of the tasks folder, the template left out.
    std::vector<std::string> TaskFilesInTasksFolder() const;
    // Whether a path the project file lists may be registered.
    bool IsOwnTaskFile(const std::string& path) const;
    void KeepResidentForStartupRuns(const KBT& task);
    std::string ReadCounter() const;
    void WriteCounter(const std::string& used) const;

    std::string FFolder;
    std::string logonUser_;
    TaskEnvironment environment_;
    TaskRegistryHost& host_;
    TOptions* options_;
    std::vector<std::unique_ptr<TBackup>> FItems;
    std::string FProjectFile;
    std::string projectDamage_;
};

} // namespace kelvo
