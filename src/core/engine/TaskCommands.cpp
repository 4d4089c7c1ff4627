/*
 * Reads a task entry's settings and engine snapshot into a TaskSelection. From that selection it
 * derives which task and entry commands are enabled or shown.
 */
#include "engine/TaskCommands.h"

#include "engine/Backup.h"

namespace kelvo {

TaskSelection SelectionOf(TBackup* entry) {
    TaskSelection selection;
    // Without an entry every field keeps its default, so nothing counts as selected.
    if (!entry)
        return selection;
    const TmGeneral& general = entry->Task().FGeneral;
    const RunSnapshot run = entry->Engine().Snapshot();
    selection.Selected = true;
    selection.Synchronization = general.Type == 1;
    selection.Enabled = general.Enabled;
    selection.Busy = run.Busy;
    // A run that is already stopping, or still in its size-only pass, cannot be stopped.
    selection.Stoppable = run.Busy && !run.Stopping && !run.Prescan;
    selection.BackupCount = general.bCount;
    selection.Aes = entry->Task().FDestination.Archive.FSecurity == "AES";
    return selection;
}

TaskCommandStates CommandStatesOf(const TaskSelection& s) {
    TaskCommandStates states;
    // This is set before the selection check, so it holds even with no task selected.
    states.LocalFiles = !s.Synchronization;
    if (!s.Selected)
        return states;
    const bool idle = !s.Busy;
    const bool backup = !s.Synchronization;
    // Restoring needs an idle, enabled backup task with at least one backup made.
    const bool restorable = backup && s.Enabled && idle && s.BackupCount > 0;
    states.Duplicate = true;
    states.Edit = states.Delete = idle;
    states.Refresh = s.Enabled && idle;
    states.StartBackup = backup && s.Enabled && idle;
    states.Execute = s.Synchronization && s.Enabled && idle;
    states.Stop = s.Stoppable;
    states.Restore = restorable;
    // A branch ("Files & Folders") is no item: nothing to restore or remove.
    const bool item = s.EntryFocused && !s.EntryIsBranch;
    states.EntryRestore = item && idle && s.BackupCount > 0;
    states.EntryExecute = s.EntryFocused && idle;
    states.EntryStop = s.EntryFocused && s.Stoppable;
    // Only an item below the files branch can be removed, and only while idle.
    states.EntryRemove = item && idle && s.EntryUnderFiles;
    states.ViewLog = true;
    states.DecryptInMenu = backup && s.Aes;
    states.BackupCommandsShown = backup;
    states.StartShowsStop = s.Busy;
    return states;
}

} // namespace kelvo
