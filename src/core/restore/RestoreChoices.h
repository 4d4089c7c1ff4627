#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class KBT;
class TBackup;
class TBackups;

// What the restore window shows and decides, for any front end.
namespace RestoreChoices {

// One backup task of the list (synchronizations keep no backup).
struct TaskRow {
    TBackup* Entry = nullptr;
    std::string Caption; // "Docs [ Created on: 14/12/2026 ]"
    std::string LastRun; // "Last run time: 14/12/2026 09:00:00"
    int Kind = 0;        // the destination kind, for its picture
};
std::vector<TaskRow> TaskRows(const TBackups& backups);

// The chosen task's details, read-only.
struct Details {
    std::string Name, ArchiveName, Location, Description;
};
Details DetailsOf(const KBT& task);

// The sets a restore may take, newest first; the first one's Name is empty
// (the newest, whatever it is when the restore starts).
struct SetChoice {
    std::string Text;
    std::string Name;
};
std::vector<SetChoice> SetChoices(const KBT& task);

// "Restoring to original location." or "Restoring to " and the folder.
std::string TargetLine(const std::string& folder);
// "Restore operation finished - <status>!"
std::string FinishedText(const std::string& taskStatus);
// The finished text and, below it, the run's errors and warnings from its
// report lines (the first maxProblems, then how many more the log holds).
std::string ResultText(const std::string& taskStatus, const std::vector<std::string>& reportLines,
                       size_t maxProblems = 20);
// The warning when Restore is pressed with nothing to restore: no task file
// taken in (external) or no task chosen in the list.
std::optional<std::string> NothingChosen(bool external, bool haveTask);

} // namespace RestoreChoices

} // namespace kelvo
