/*
 * Lists the backup sets a task keeps, newest first, and finds which stack a set name stands for.
 * Without stacking only the unstacked set is listed. With stacking, each recorded stack comes from
 * last to first, then, for plain copies, the unstacked set when its folder exists.
 */
#include "restore/StoredSets.h"

#include "engine/BackupSet.h"
#include "platform/FileSystem.h"
#include "restore/BackupLocation.h"
#include "task/KBT.h"
#include "util/PathText.h"

#include <stdexcept>

namespace kelvo {

namespace {

bool Stacking(const KBT& task) {
    // Stacking needs the "stack" collision setting and at least one recorded stack.
    return task.FGeneral.SetCollision == "stack" && !task.FDestination.Stacks.empty();
}

StoredSet SetOf(const KBT& task, const std::string& stack) {
    StoredSet set;
    set.Stack = stack;
    const bool archive = BackupLocation::IsArchive(task);
    set.Name = NameOfPath(archive ? BackupLocation::ArchiveNames(task, stack).front()
                                  : BackupLocation::SetFolders(task, stack).front());
    // For an FTP destination the path is the bare name, and nothing local is checked, so Written
    // stays unset.
    if (task.FDestination.rb == kFtpServer) {
        set.Path = set.Name;
        return set;
    }
    set.Path = ChildPath(BackupLocation::Folder(task), set.Name);
    // Written is set only when the path exists as the expected kind: a file for an archive, a
    // folder otherwise.
    if (archive ? IsRegularFile(set.Path) : IsDirectory(set.Path))
        set.Written = FileModified(set.Path);
    return set;
}

} // namespace

std::vector<StoredSet> StoredSets(const KBT& task) {
    std::vector<StoredSet> sets;
    if (!Stacking(task))
        return {SetOf(task, "")};
    const std::vector<std::string>& stacks = task.FDestination.Stacks;
    for (auto stack = stacks.rbegin(); stack != stacks.rend(); ++stack)
        sets.push_back(SetOf(task, *stack));
    // Plain copies stack from the second run on: the first run's set has none.
    if (!BackupLocation::IsArchive(task)) {
        StoredSet first = SetOf(task, "");
        if (first.Written)
            sets.push_back(std::move(first));
    }
    return sets;
}

std::string ChooseStack(const KBT& task, const std::string& name) {
    // A name matches a set's Name or its non-empty Stack. The unstacked set gives "", and no match
    // throws.
    for (const StoredSet& set : StoredSets(task))
        if (name == set.Name || (!set.Stack.empty() && name == set.Stack))
            return set.Stack;
    throw std::runtime_error("\"" + task.FGeneral.Name + "\" keeps no backup set named \"" + name +
                             "\".");
}

} // namespace kelvo
