#include "restore/ExternalTask.h"

#include "engine/BackupSet.h"
#include "engine/Backups.h"
#include "files/FolderListing.h"
#include "log/MessageTable.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"

#include <stdexcept>

namespace kelvo {

namespace {

bool HoldsSet(const std::string& folder, const std::string& set) {
    const std::string path = ChildPath(folder, set);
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
    for (const std::string& stack : task.FDestination.Stacks)
        if (HoldsSet(folder, SetFolderName(name, stack)))
            return true;
    return false;
}

std::string LocateBackup(const KBT& task, const std::string& taskFile) {
    const std::string recorded = WithoutTrailingSlash(task.FDestination.Folder.FullName());
    if (task.FDestination.rb == kFtpServer)
        return recorded;
    // The backup the user picked the file of comes first: the recorded place
    // may hold another, older or newer, of the same task.
    const std::string beside = ParentFolder(taskFile);
    if (HoldsBackup(task, beside))
        return beside;
    // A plain set keeps its task file inside itself.
    const std::string above = ParentFolder(beside);
    if (beside != above && HoldsBackup(task, above) && HoldsSet(above, NameOfPath(beside)))
        return above;
    if (!recorded.empty() && HoldsBackup(task, recorded))
        return recorded;
    return {};
}

TakenInTask ImportForRestore(TBackups& backups, const std::string& taskFile,
                             const std::function<bool(const std::string& name)>& mayReplace) {
    TakenInTask taken;
    ImportRules rules;
    rules.MayReplace = mayReplace;
    rules.Replaced = &taken.Replaced;
    rules.Adopt = [&](KBT& task) {
        const std::string found = LocateBackup(task, taskFile);
        if (found.empty())
            throw std::runtime_error(Msg("_NoSource") + " (" + ParentFolder(taskFile) + ")");
        taken.Beside =
            found == ParentFolder(taskFile) || found == ParentFolder(ParentFolder(taskFile));
        if (found != WithoutTrailingSlash(task.FDestination.Folder.FullName())) {
            task.FDestination.Folder.SetPath(found);
            if (task.FDestination.rb == kLanFolder || task.FDestination.rb == kOpticalDisc) {
                task.FDestination.rb = kLocalFolder; // found here, as a folder of this machine
                task.FDestination.Folder.Endpoint.Kind = kLocalFolder;
            }
        }
        if (!task.Save(false))
            throw std::runtime_error("Cannot save the task " + task.FGeneral.Name);
    };
    taken.Entry = backups.ImportTaskFile(taskFile, rules);
    return taken;
}

void GiveBack(TBackups& backups, const TakenInTask& taken) {
    if (!taken.Entry)
        return;
    if (!taken.Replaced) {
        backups.Delete(taken.Entry);
        return;
    }
    if (!WriteFileAtomically(taken.Entry->Task().FileName(), *taken.Replaced))
        throw std::runtime_error("Cannot put back the task file " + taken.Entry->Task().FileName());
    taken.Entry->Reload();
}

} // namespace kelvo
