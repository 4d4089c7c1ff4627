/*
 * Runs tasks from the command line. run and sync start the named tasks together on one CliRunHost
 * and wait for them, and restore starts one restore, optionally from a task file taken in for it.
 * ExitCodeOf turns each run's status text into an exit code, and the largest code is returned. The
 * host is set on each engine and interrupts are caught before runs start, so that Ctrl+C becomes
 * one stop request to the runs.
 */
#include "CliRunHost.h"
#include "Commands.h"
#include "Interrupt.h"
#include "PasswordSource.h"
#include "RestoreChoice.h"
#include "TaskRegistryLoader.h"
#include "VerifyCommand.h"

#include "log/MessageTable.h"
#include "restore/ExternalTask.h"
#include "util/TextSplit.h"

#include <iostream>
#include <unistd.h>

namespace kelvo::cli {

// Compares the status with the translated messages after dropping leading blanks on both sides. A
// status matching none of stopped, successful or warnings counts as errors, an empty one too.
int ExitCodeOf(const std::string& status) {
    // A status is shown without the blanks its text leads with.
    const auto is = [&](const char* key) {
        return WithoutLeadingBlanks(status) == WithoutLeadingBlanks(Msg(key));
    };
    if (is("_Stopped"))
        return kExitStopped;
    if (is("_Successful"))
        return kExitSuccess;
    if (is("_FinishedWithWarnings"))
        return kExitWarnings;
    return kExitErrors;
}

namespace {

bool AnyBusy(const std::vector<TBackup*>& entries) {
    for (TBackup* entry : entries)
        if (entry->Busy())
            return true;
    return false;
}

// Waits for the started runs (Ctrl+C asks them to stop); the worst outcome.
int FinishRuns(const std::vector<TBackup*>& entries, CliRunHost& host) {
    bool stopAsked = false;
    // The stop request goes out once to every entry, and the loop keeps waiting until none is
    // busy.
    while (AnyBusy(entries)) {
        if (Interrupted() && !stopAsked) {
            stopAsked = true;
            for (TBackup* entry : entries)
                entry->StopRun();
        }
        host.WaitForRuns(std::chrono::milliseconds(50)); // and looks at Ctrl+C again
    }
    int worst = kExitSuccess;
    // Each engine is waited for before its status is read. A status that counts as errors but is
    // neither finished with errors nor aborted is printed, because it says why the task did not
    // run. The result is the largest of the codes.
    for (TBackup* entry : entries) {
        entry->Engine().WaitIdle();
        const std::string status = entry->Engine().TaskStatus();
        const int code = ExitCodeOf(status);
        if (code == kExitErrors && status.find(Msg("_FinishedWithErrors")) == std::string::npos &&
            status.find(Msg("_Aborted")) == std::string::npos)
            std::cerr << entry->Name() << ": " << status << "\n"; // why it did not run
        worst = std::max(worst, code);
    }
    return worst;
}

// A task file found beside a backup, taken in for its restore; a task of
// its name is replaced only when the user says so on a terminal.
TakenInTask TakeInTaskFile(LoadedRegistry& loaded, const std::string& file) {
    try {
        // The replace question is echoed and read from the terminal. Only "y", "Y" or "yes"
        // replace; without a terminal the existing task is kept.
        TakenInTask taken = ImportForRestore(*loaded.backups, file, [&](const std::string& name) {
            const auto answer =
                AskTerminal("A task named \"" + name + "\" exists. Replace it with the one of " +
                                file + "? (y/n) ",
                            true);
            if (!answer)
                std::cerr << "No terminal to ask: the task \"" << name << "\" is kept.\n";
            return answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
        });
        const KBT& task = taken.Entry->Task();
        std::cerr << "Taken in " << taken.Entry->Name()
                  << " (its backup: " << task.FDestination.Folder.FullName()
                  << (task.FDestination.rb == kFtpServer ? ", on its FTP server"
                      : taken.Beside                     ? ", the one beside the task file"
                                     : ", where it was made: there is none beside the task file")
                  << ")\n";
        return taken;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        // A failure is printed and an empty TakenInTask is returned.
        return {};
    }
}

// A task file whose restore did not succeed is not kept: the user tries
// again with what was missing (a password) as if it were the first time.
int KeepTakenInOnlyIfRestored(LoadedRegistry& loaded, const TakenInTask& taken, int code) {
    if (!taken.Entry)
        return code;
    const std::string name = taken.Entry->Name();
    try {
        // A code lower than kExitErrors is passed to SettleTakenIn as success.
        if (!SettleTakenIn(*loaded.backups, taken, code < kExitErrors, true))
            std::cerr << "The task " << name << " taken in for this restore is not kept"
                      << (taken.Replaced ? ": the one it replaced is back.\n" : ".\n");
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
    }
    return code;
}

TBackup* FindTask(LoadedRegistry& loaded, const std::string& name) {
    TBackup* entry = loaded.backups->Find(name);
    if (!entry)
        std::cerr << "No task is named \"" << name << "\".\n";
    return entry;
}

// Starts the named tasks' runs together and waits for them; synchronizeOnly
// refuses backup tasks.
int StartRuns(const std::vector<std::string>& names, const std::string& passwordFile,
              bool synchronizeOnly, bool verify = false) {
    LoadedRegistry loaded;
    std::vector<TBackup*> entries;
    for (const std::string& name : names) {
        TBackup* entry = FindTask(loaded, name);
        if (!entry)
            return kExitUsage;
        // Type 1 marks a synchronization task. An unknown name or a wrong type stops before any
        // run starts.
        if (synchronizeOnly && entry->Task().FGeneral.Type != 1) {
            std::cerr << "\"" << name << "\" is a backup task: use run.\n";
            return kExitUsage;
        }
        entries.push_back(entry);
    }
    // The second host argument is true when more than one run shares this host.
    CliRunHost host{PasswordSource(passwordFile), entries.size() > 1};
    CatchInterrupt();
    for (TBackup* entry : entries) {
        entry->Engine().SetHost(&host);
        entry->StartRun();
    }
    int worst = FinishRuns(entries, host);
    // Verification follows only for backup tasks (type 0) whose run ended at kExitWarnings or
    // lower, and its code joins the worst.
    for (TBackup* entry : entries)
        if (verify && entry->Task().FGeneral.Type == 0 &&
            ExitCodeOf(entry->Engine().TaskStatus()) <= kExitWarnings)
            worst = std::max(worst, VerifyEntry(*entry, loaded.options,
                                                PasswordSource(passwordFile), false, false));
    return worst;
}

} // namespace

int RunTasks(const std::vector<std::string>& names, const std::string& passwordFile, bool verify) {
    return StartRuns(names, passwordFile, false, verify);
}

int RunSync(const std::string& name, const std::string& passwordFile) {
    return StartRuns({name}, passwordFile, true);
}

int RunRestore(const RestoreRequest& request) {
    // Anything other than "all" or "ask" keeps existing files. "ask" needs a terminal on standard
    // input, and without one it falls back to keeping them.
    OverwritePolicy overwrite = OverwritePolicy::None;
    if (request.overwrite == "all")
        overwrite = OverwritePolicy::All;
    if (request.overwrite == "ask") {
        if (::isatty(STDIN_FILENO))
            overwrite = OverwritePolicy::Ask;
        else
            std::cerr << "No terminal to ask: files that exist are kept (--overwrite none).\n";
    }
    LoadedRegistry loaded;
    TakenInTask taken;
    if (!request.from.empty())
        taken = TakeInTaskFile(loaded, request.from);
    TBackup* entry = request.from.empty() ? FindTask(loaded, request.task) : taken.Entry;
    // A missing named task is a usage error; a task file that could not be taken in counts as
    // errors.
    if (!entry)
        return request.from.empty() ? kExitUsage : kExitErrors;
    const std::optional<PreparedRestore> prepared = PrepareRequest(entry->Task(), request);
    if (!prepared)
        return KeepTakenInOnlyIfRestored(loaded, taken, kExitUsage);
    CliRunHost host{PasswordSource(request.passwordFile), false, overwrite};
    CatchInterrupt();
    entry->Engine().SetHost(&host);
    // Chosen entries are restored through RestoreChosen's worker thread, while a whole restore is
    // started and then waited for like any run. Every outcome, a failed preparation too, passes
    // through KeepTakenInOnlyIfRestored.
    if (!prepared->Chosen.empty())
        return KeepTakenInOnlyIfRestored(loaded, taken, RestoreChosen(*entry, *prepared, host));
    StartPreparedRestore(*entry, *prepared);
    return KeepTakenInOnlyIfRestored(loaded, taken, FinishRuns({entry}, host));
}

} // namespace kelvo::cli
