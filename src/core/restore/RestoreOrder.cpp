/*
 * Turns a restore order into a checked plan and starts it. PrepareRestore refuses synchronization
 * tasks, resolves a named set to its stack and named paths to backup entries, and raises one error
 * that lists every missing path. StartPreparedRestore restores either the whole set or just the
 * chosen entries. SettleTakenIn decides whether a task imported for the restore stays registered.
 */
#include "restore/RestoreOrder.h"

#include "engine/Backup.h"
#include "restore/ChosenEntries.h"
#include "restore/ChosenPaths.h"
#include "restore/ExternalTask.h"
#include "restore/StoredSets.h"
#include "task/KBT.h"

#include <stdexcept>

namespace kelvo {

PreparedRestore PrepareRestore(const KBT& task, const RestoreOrder& order) {
    const std::string& name = task.FGeneral.Name;
    if (task.FGeneral.Type == 1)
        throw std::runtime_error("\"" + name +
                                 "\" is a synchronization task: it keeps no backup to restore.");
    PreparedRestore prepared;
    prepared.Target = order.Target;
    // Restoring to the original location always keeps the folder structure; a chosen target keeps
    // it only when the order asks for it.
    prepared.KeepFolders = order.Target.empty() || order.KeepFolders;
    if (!order.Set.empty())
        prepared.Stack = ChooseStack(task, order.Set);
    // No paths means the whole set, and the empty Chosen list tells StartPreparedRestore to
    // restore everything.
    if (order.Paths.empty())
        return prepared;
    ChosenPaths chosen = ChoosePaths(task, order.Paths, prepared.Stack);
    std::string missing;
    for (const std::string& path : chosen.Missing)
        missing += (missing.empty() ? "" : "\n") + ("\"" + path + "\" is not in the backup of \"" +
                                                    name + "\": nothing was restored.");
    if (!missing.empty())
        throw std::runtime_error(missing);
    prepared.Chosen = std::move(chosen.Entries);
    return prepared;
}

void StartPreparedRestore(TBackup& entry, const PreparedRestore& restore) {
    if (restore.Chosen.empty())
        entry.StartRestore(restore.Target, restore.KeepFolders, restore.Stack);
    else
        RestoreChosenEntries(entry, restore.Chosen, restore.Target, restore.KeepFolders,
                             restore.Stack);
}

bool SettleTakenIn(TBackups& backups, const TakenInTask& taken, bool restored, bool keep) {
    // Answers whether the task stays registered; with no task taken in there is nothing to settle.
    if (!taken.Entry)
        return false;
    // The task is kept only when the restore succeeded and keeping was asked for; otherwise it is
    // given back.
    if (restored && keep)
        return true;
    GiveBack(backups, taken);
    return false;
}

} // namespace kelvo
