#pragma once

#include <string>

namespace kelvo {

// What became of a task's last run, kept in "<name>.runs" beside its task
// file (the task file's format stays as it is): the end and outcome of the
// last run, and the end of the last successful one.
struct RunRecord {
    std::string LastEnd;     // "YYYY-MM-DD HH:MM:SS" local time, empty when none
    std::string LastResult;  // the run's status text, e.g. "Successful"
    std::string LastSuccess; // end of the last successful run, empty when none

    static std::string FileName(const std::string& tasksFolder, const std::string& name);
    // Nothing recorded reads as empty fields.
    static RunRecord Read(const std::string& tasksFolder, const std::string& name);
    // Records a run that ended now with result; success moves LastSuccess.
    static bool Note(const std::string& tasksFolder, const std::string& name,
                     const std::string& result, bool success);
};

} // namespace kelvo
