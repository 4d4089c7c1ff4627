#pragma once

#include "restore/RestoreRun.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class KBT;
class TBackup;
class TBackups;
struct TakenInTask;

// One restore as a person asks for it, in a window or on the command line:
// both check it and start it through these functions, so they cannot differ.
struct RestoreOrder {
    std::string Set;                // a set's or its stack's name; empty: the newest
    std::vector<std::string> Paths; // whole original paths; empty: the whole backup
    std::string Target;             // empty: the original places
    bool KeepFolders = true;        // below Target, keep the original path
};

// The order checked against the task and its backup, ready to start.
struct PreparedRestore {
    std::optional<std::string> Stack; // none: the newest set
    std::vector<ChosenEntry> Chosen;  // empty: the whole backup
    std::string Target;
    bool KeepFolders = true;
};

// Raises std::runtime_error with the user-visible text when the task keeps
// no backup (a synchronization), no set of that name, or its backup does not
// hold a path (each one named: nothing is restored then).
PreparedRestore PrepareRestore(const KBT& task, const RestoreOrder& order);

// A whole restore starts in the background (the host hears its end); one
// of chosen entries runs in the caller's thread and returns at its end.
void StartPreparedRestore(TBackup& entry, const PreparedRestore& restore);

// After the run of a task taken in from a file: it stays in the list only
// when the restore succeeded (warnings included) and the user wanted it
// kept; else it leaves, and a task it replaced is back. Answers whether it
// stayed.
bool SettleTakenIn(TBackups& backups, const TakenInTask& taken, bool restored, bool keep);

} // namespace kelvo
