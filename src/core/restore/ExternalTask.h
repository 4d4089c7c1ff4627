#pragma once

#include "engine/Backup.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvo {

class KBT;
class TBackups;

// Whether folder holds the task's backup: its set folder or archive (".zip",
// ".exe" or ".kbc"), or a stacked one.
bool HoldsBackup(const KBT& task, const std::string& folder);

// Where the backup of a task whose file was found at taskFile lies: the
// task file's folder, or the folder above when the file lies in the set
// itself, else the recorded destination when the backup is there. Empty
// when none holds it. An FTP task's backup stays where it was recorded.
std::string LocateBackup(const KBT& task, const std::string& taskFile);

// A task taken in for a restore, and the file of the task it replaced.
struct TakenInTask {
    TBackup* Entry = nullptr;
    std::optional<std::string> Replaced;
    bool Beside = false; // its backup is the one beside the file, not the recorded one
};

// A task file of another machine or disk taken in for a restore: copied
// into the tasks folder (a task of the same name replaced only when
// mayReplace allows), loaded, and pointed at its backup; raises with
// "There is no source in the .KBT file directory!" when no backup is found.
TakenInTask ImportForRestore(TBackups& backups, const std::string& taskFile,
                             const std::function<bool(const std::string& name)>& mayReplace);

// A task file taken for one restore only: loaded from a copy in workFolder
// (its state and log go there), pointed at its backup as above, and never
// registered, so a task of the same name stays as it is. Raises as above,
// or when the file is no task file.
struct StandaloneTask {
    std::unique_ptr<TaskEnvironment> Environment; // the entry refers to it
    std::unique_ptr<TBackup> Entry;
};
StandaloneTask LoadForRestoreOnly(const std::string& taskFile, const TaskEnvironment& environment,
                                  const std::string& workFolder);

// The restore the task was taken in for did not succeed: it leaves the
// registry, and a task it replaced is put back as it was.
void GiveBack(TBackups& backups, const TakenInTask& taken);

} // namespace kelvo
