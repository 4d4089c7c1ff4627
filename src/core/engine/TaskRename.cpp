/*
 * Carries a renamed task's files to its new name. In the tasks folder, the log, runs and .bdl
 * files are renamed and the old task file is unlinked. For a local, LAN or removable destination,
 * the task file stored beside the backup is renamed too. For plain copies, that file lies inside
 * each set folder, and each set's manifest is renamed while the folder's times are put back.
 */
#include "engine/TaskRename.h"

#include "engine/BackupSet.h"
#include "files/SetManifest.h"
#include "task/KBT.h"
#include "util/PathText.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

void Move(const std::string& folder, const std::string& from, const std::string& to) {
    // What is not there (a disk not mounted, no run yet) has nothing to move.
    std::rename(ChildPath(folder, from).c_str(), ChildPath(folder, to).c_str());
}

} // namespace

void MoveRenamedTaskFiles(const KBT& task, const std::string& tasksFolder,
                          const std::string& oldName) {
    const std::string& name = task.FGeneral.Name;
    // Nothing is done when the name is unchanged; otherwise the unlink below would remove the task
    // file of the current name.
    if (name == oldName)
        return;
    for (const char* extension : {".log", ".runs", ".bdl"})
        Move(tasksFolder, oldName + extension, name + extension);
    ::unlink(ChildPath(tasksFolder, oldName + ".kbt").c_str());
    const TmDestination& destination = task.FDestination;
    if (destination.rb != kLocalFolder && destination.rb != kLanFolder &&
        destination.rb != kRemovableDisk)
        return;
    const std::string folder = WithoutTrailingSlash(destination.Folder.FullName());
    if (destination.dtype != kPlainCopies) {
        Move(folder, oldName + ".kbt", name + ".kbt");
        return;
    }
    std::vector<std::string> stacks = destination.Stacks;
    // The empty stack stands for the set that is not stacked, so it is handled before each listed
    // stack.
    stacks.insert(stacks.begin(), std::string());
    for (const std::string& stack : stacks) {
        const std::string set =
            ChildPath(folder, SetFolderName(task.FGeneral.ArchiveFolderName, stack));
        // A set's time tells when it was written: a rename keeps it.
        struct stat before {};
        const bool known = ::stat(set.c_str(), &before) == 0;
        Move(set, oldName + ".kbt", name + ".kbt");
        SetManifest::Rename(set, {task.FGeneral.ArchiveFolderName, oldName}, name);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        if (known)
            ::utimensat(AT_FDCWD, set.c_str(), times, 0);
    }
}

} // namespace kelvo
