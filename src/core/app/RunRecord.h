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
    // A run began at this time and has not been noted as ended: the program
    // was stopped during it (or it still goes on in another process).
    std::string Unfinished;

    static std::string FileName(const std::string& tasksFolder, const std::string& name);
    // Nothing recorded reads as empty fields; an unfinished run's result
    // says that it did not end.
    static RunRecord Read(const std::string& tasksFolder, const std::string& name);
    // Records a run that ended now with result; success moves LastSuccess.
    static bool Note(const std::string& tasksFolder, const std::string& name,
                     const std::string& result, bool success);
    // Records that a run begins now; Note ends it.
    static bool Begin(const std::string& tasksFolder, const std::string& name);
    static std::string UnfinishedText(const std::string& began);
};

} // namespace kelvo
