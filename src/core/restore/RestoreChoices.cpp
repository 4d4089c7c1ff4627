/*
 * Builds the lists and texts a restore window shows, using task data and the message table but no
 * window code. TaskRows lists the backup tasks with their captions. DetailsOf and SetChoices
 * describe one chosen task. The remaining functions compose the target line, the result text and
 * the warning shown when nothing is chosen.
 */
#include "restore/RestoreChoices.h"

#include "app/RecordTime.h"
#include "engine/Backup.h"
#include "engine/Backups.h"
#include "log/MessageTable.h"
#include "restore/StoredSets.h"
#include "task/KBT.h"
#include "util/TaskFileFormats.h"
#include "util/TextSplit.h"

#include <chrono>

namespace kelvo::RestoreChoices {

std::vector<TaskRow> TaskRows(const TBackups& backups) {
    std::vector<TaskRow> rows;
    for (const auto& entry : backups.Items()) {
        const TmGeneral& general = entry->Task().FGeneral;
        // Only type 0 is listed; synchronizations and any other type are left out.
        if (general.Type != 0)
            continue;
        // A task file that never said when it was made shows no date of 1899.
        const std::string created =
            general.CreateDate > 0 ? " [ " + WithoutBlanks(Msg("_CreatedOn")) + " " +
                                         TaskFileFormats::FormatDate(general.CreateDate) + " ]"
                                   : "";
        rows.push_back({entry.get(), general.Name + created,
                        WithoutBlanks(Msg("_LastRunTime")) + " " + general.LastRunTime,
                        static_cast<int>(entry->Task().FDestination.rb)});
    }
    return rows;
}

Details DetailsOf(const KBT& task) {
    const TmDestination& destination = task.FDestination;
    std::string location = destination.Folder.FullName();
    if (destination.rb == kFtpServer && destination.Folder.Endpoint.Ftp) {
        const TConnection& ftp = *destination.Folder.Endpoint.Ftp;
        location = "ftp://" + ftp.Host + ":" + std::to_string(ftp.Port) + "/" + ftp.InitDir;
    }
    return {task.FGeneral.Name, task.FGeneral.ArchiveFolderName, location,
            task.FGeneral.Description};
}

std::vector<SetChoice> SetChoices(const KBT& task) {
    std::vector<SetChoice> choices;
    for (const StoredSet& set : StoredSets(task)) {
        // A set that belongs to a stack is shown and chosen by the stack's name.
        const std::string name = set.Stack.empty() ? set.Name : set.Stack;
        std::string text =
            name + " (" +
            (set.Written
                 ? "written " + RecordTimeText(std::chrono::system_clock::to_time_t(*set.Written))
             : set.Path == set.Name ? "on the FTP server"
                                    : "not there") +
            ")";
        // For example, sets A then B give "Newest: A (...)" with an empty name, then "B (...)"
        // named B.
        if (choices.empty())
            choices.push_back({"Newest: " + text, ""});
        else
            choices.push_back({text, name});
    }
    return choices;
}

std::string TargetLine(const std::string& folder) {
    return folder.empty() ? "Restoring to original location." : Msg("_RestoringTo") + folder;
}

std::string FinishedText(const std::string& taskStatus) {
    std::string text = Msg("_RestoreFinished");
    // The sentence ends the status: "stopped by user!" gives no "!!".
    std::string status = WithoutLeadingBlanks(taskStatus);
    // Trailing dots go as well, so " Stopped." becomes "Stopped".
    while (!status.empty() && (status.back() == '!' || status.back() == '.'))
        status.pop_back();
    // Only the first %s is filled; a message with none comes back unchanged.
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, status);
    return text;
}

std::string ResultText(const std::string& taskStatus, const std::vector<std::string>& reportLines,
                       size_t maxProblems) {
    std::string text = FinishedText(taskStatus);
    size_t problems = 0;
    for (const std::string& line : reportLines) {
        // A line counts as a problem only when it starts with the message table's error or warning
        // prefix.
        if (line.rfind(Msg("_Err"), 0) != 0 && line.rfind(Msg("_Warn"), 0) != 0)
            continue;
        // Every problem is counted, but only the first maxProblems are appended, the first one
        // after a blank line. For example, 23 problems with the default limit of 20 add 20 lines
        // and then "... and 3 more".
        if (problems++ < maxProblems)
            text += (problems == 1 ? "\n\n" : "\n") + line;
    }
    if (problems > maxProblems)
        text += "\n... and " + std::to_string(problems - maxProblems) +
                " more: the task's log holds them all.";
    return text;
}

std::optional<std::string> NothingChosen(bool external, bool haveTask) {
    if (haveTask)
        return std::nullopt;
    return Msg(external ? "_SelectExternalBackupFile" : "_SelectBackupTaskForRestore");
}

} // namespace kelvo::RestoreChoices
