/*
 * Turns a task's destination settings into the places its backup occupies: the destination folder,
 * whether sets are archives, the archive extension, and the archive names or set folders for each
 * stack. NewestStacksFirst decides which stack names to use. ArchiveNames and SetFolders then join
 * each of those names to the task's set name through SetFolderName, so both lists come out in the
 * same order.
 */
#include "restore/BackupLocation.h"

#include "engine/BackupSet.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "task/KBT.h"

namespace kelvo::BackupLocation {

namespace {

// The stack names newest first; one empty name when the task does not stack.
std::vector<std::string> NewestStacksFirst(const KBT& task, const ChosenStack& chosen) {
    if (chosen)
        return {*chosen};
    const std::vector<std::string>& stacks = task.FDestination.Stacks;
    // Only the "stack" collision setting stacks; when no stacks are recorded yet, the single empty
    // name stands for the unstacked set.
    if (task.FGeneral.SetCollision != "stack" || stacks.empty())
        return {""};
    // Reversed iterators give newest first: recorded stacks {a, b, c} yield {c, b, a}.
    return {stacks.rbegin(), stacks.rend()};
}

} // namespace

std::string Folder(const KBT& task) {
    return WithoutTrailingSlash(task.FDestination.Folder.FullName());
}

bool IsArchive(const KBT& task) {
    return task.FDestination.dtype != kPlainCopies;
}

std::string ArchiveExtension(const KBT& task) {
    const TAr& settings = task.FDestination.Archive;
    // AES is checked first, so an AES archive is ".kbc" even when self-extracting is also set.
    return settings.FSecurity == "AES" ? ".kbc" : settings.FSelfExtracting ? ".exe" : ".zip";
}

std::vector<std::string> ArchiveNames(const KBT& task, const ChosenStack& chosen) {
    std::vector<std::string> names;
    for (const std::string& stack : NewestStacksFirst(task, chosen))
        names.push_back(SetFolderName(task.FGeneral.ArchiveFolderName, stack) +
                        ArchiveExtension(task));
    return names;
}

std::vector<std::string> SetFolders(const KBT& task, const ChosenStack& chosen) {
    std::vector<std::string> folders;
    for (const std::string& stack : NewestStacksFirst(task, chosen))
        folders.push_back(
            ChildPath(Folder(task), SetFolderName(task.FGeneral.ArchiveFolderName, stack)));
    return folders;
}

} // namespace kelvo::BackupLocation
