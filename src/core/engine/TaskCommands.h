#pragma once

#include <cstdint>

namespace kelvo {

class TBackup;

// What the task window knows about its selection when it enables commands.
struct TaskSelection {
    bool Selected = false;
    bool Synchronization = false;
    bool Enabled = false;   // the task's own switch
    bool Busy = false;      // a run holds the engine
    bool Stoppable = false; // a run not yet asked to stop, past its size-only pass
    int64_t BackupCount = 0;
    bool Aes = false;
    // The contents view: an entry focused, and whether it lies below the
    // first top branch ("Files & Folders").
    bool EntryFocused = false;
    bool EntryUnderFiles = false;
    // The focused entry is a top branch itself, no item of the task.
    bool EntryIsBranch = false;
};

// The selection of an entry of the registry; none selects nothing.
TaskSelection SelectionOf(TBackup* entry);

// Which of the task window's commands can be used. The always-available
// ones (new, import, options, help, ...) are not listed.
struct TaskCommandStates {
    bool Duplicate = false, Edit = false, Delete = false, Refresh = false;
    bool StartBackup = false, Execute = false, Stop = false, Restore = false;
    bool EntryRestore = false, EntryExecute = false, EntryStop = false, EntryRemove = false;
    bool LocalFiles = false, ViewLog = false;
    bool DecryptInMenu = false; // the task pop-up's "Decrypt Archive"
    // Which set of commands is shown: backup (start, restore) or
    // synchronization (execute).
    bool BackupCommandsShown = true;
    // The tool bar's start button reads "Stop" while the task runs.
    bool StartShowsStop = false;
    bool operator==(const TaskCommandStates&) const = default;
};

TaskCommandStates CommandStatesOf(const TaskSelection& selection);

} // namespace kelvo
