/*
 * Takes in a task file found outside the task list so its backup can be restored. LocateBackup
 * finds the folder holding the backup, and PointAtBackup points the task's destination there and
 * saves it. ImportForRestore adds the task to the list, keeping any task file it replaced.
 * LoadForRestoreOnly copies the file into a work folder and loads it from there. GiveBack undoes
 * an import, deleting a new entry or writing the replaced file back and reloading.
 */
#include "restore/ExternalTask.h"

#include "engine/BackupSet.h"
#include "engine/Backups.h"
#include "files/FolderListing.h"
#include "log/MessageTable.h"
#include "platform/Environment.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "task/TaskCheck.h"
#include "task/TaskName.h"

#include <stdexcept>

namespace kelvo {

namespace {

bool HoldsSet(const std::string& folder, const std::string& set) {
    const std::string path = ChildPath(folder, set);
    // A set counts when a folder of its name exists, or an archive of that name with any of the
    // three extensions.
    if (IsDirectory(path))
        return true;
    for (const char* extension : {".zip", ".exe", ".kbc"})
        if (IsRegularFile(path + extension))
            return true;
    return false;
}

} // namespace

bool HoldsBackup(const KBT& task, const std::string& folder) {
    const std::string& name = task.FGeneral.ArchiveFolderName;
    if (HoldsSet(folder, name))
        return true;
    // Each stacked set is tried as well, so a backup holding only stacked sets is still found.
    for (const std::string& stack : task.FDestination.Stacks)
        if (HoldsSet(folder, SetFolderName(name, stack)))
            return true;
    return false;
}

std::string LocateBackup(const KBT& task, const std::string& taskFile) {
    const std::string recorded = WithoutTrailingSlash(task.FDestination.Folder.FullName());
    // An FTP destination is not probed on disk, so its recorded folder is taken as it is.
    if (task.FDestination.rb == kFtpServer)
        return recorded;
    // The backup the user picked the file of comes first: the recorded place
    // may hold another, older or newer, of the same task.
    const std::string beside = ParentFolder(taskFile);
    if (HoldsBackup(task, beside))
        return beside;
    // A plain set keeps its task file inside itself.
    const std::string above = ParentFolder(beside);
    // For "/b/Set/t.kbt", beside is "/b/Set" and above is "/b"; "/b" is taken when it holds the
    // backup and "Set" is one of its sets. The inequality stops this at the root.
    if (beside != above && HoldsBackup(task, above) && HoldsSet(above, NameOfPath(beside)))
        return above;
    if (!recorded.empty() && HoldsBackup(task, recorded))
        return recorded;
    return {};
}

namespace {

// Points the task at its backup where the file was found; answers whether
// it is the one beside the file. Raises _NoSource when none is found.
bool PointAtBackup(KBT& task, const std::string& taskFile) {
    const std::string found = LocateBackup(task, taskFile);
    if (found.empty())
        throw std::runtime_error(Msg("_NoSource") + " (" + ParentFolder(taskFile) + ")");
    if (found != WithoutTrailingSlash(task.FDestination.Folder.FullName())) {
        task.FDestination.Folder.SetPath(found);
        // A LAN folder or optical disc destination is rewritten as local, with its endpoint kind
        // to match.
        if (task.FDestination.rb == kLanFolder || task.FDestination.rb == kOpticalDisc) {
            task.FDestination.rb = kLocalFolder; // found here, as a folder of this machine
            task.FDestination.Folder.Endpoint.Kind = kLocalFolder;
        }
    }
    if (!task.Save(false))
        throw std::runtime_error("Cannot save the task " + task.FGeneral.Name);
    // True when the backup is the task file's folder or the one above it, e.g. "/b/Set/t.kbt"
    // found at "/b".
    return found == ParentFolder(taskFile) || found == ParentFolder(ParentFolder(taskFile));
}

} // namespace

TakenInTask ImportForRestore(TBackups& backups, const std::string& taskFile,
                             const std::function<bool(const std::string& name)>& mayReplace) {
    TakenInTask taken;
    ImportRules rules;
    rules.MayReplace = mayReplace;
    rules.Replaced = &taken.Replaced;
    // taken.Beside is filled from the import's Adopt call, which points the adopted task at its
    // backup.
    rules.Adopt = [&](KBT& task) { taken.Beside = PointAtBackup(task, taskFile); };
    taken.Entry = backups.ImportTaskFile(taskFile, rules);
    return taken;
}

StandaloneTask LoadForRestoreOnly(const std::string& taskFile, const TaskEnvironment& environment,
                                  const std::string& workFolder) {
    const std::string name = CheckTaskFile(taskFile);
    ValidateTaskName(name);
    // The task file is copied in as name plus ".kbt", so the loaded task lives in the work folder,
    // not at the picked file.
    const std::string folder = WithTrailingSlash(workFolder);
    if (!CreateFolders(folder))
        throw std::runtime_error("Cannot make the folder " + folder + ".");
    const std::optional<std::string> data = ReadWholeFile(taskFile);
    if (!data || !WriteFileAtomically(folder + name + ".kbt", *data))
        throw std::runtime_error("Cannot copy the task file into " + folder + ".");
    StandaloneTask standalone;
    // The environment is held on the heap with TasksFolder pointed at the work folder, and the
    // TBackup is built from it; both are returned together.
    standalone.Environment = std::make_unique<TaskEnvironment>(environment);
    standalone.Environment->TasksFolder = folder;
    standalone.Entry = std::make_unique<TBackup>(folder, name, *standalone.Environment);
    ValidateTask(standalone.Entry->Task());
    // Whether the backup lies beside the file does not matter here, but a missing backup still
    // throws _NoSource.
    PointAtBackup(standalone.Entry->Task(), taskFile);
    return standalone;
}

void GiveBack(TBackups& backups, const TakenInTask& taken) {
    if (!taken.Entry)
        return;
    // No replaced file means the import created the entry, so giving it back deletes it.
    if (!taken.Replaced) {
        backups.Delete(taken.Entry);
        return;
    }
    // Otherwise the earlier task file's text is written back atomically and the entry reloads from
    // it.
    if (!WriteFileAtomically(taken.Entry->Task().FileName(), *taken.Replaced))
        throw std::runtime_error("Cannot put back the task file " + taken.Entry->Task().FileName());
    taken.Entry->Reload();
}

} // namespace kelvo
