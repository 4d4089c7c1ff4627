/*
 * Implements `verify`. AddVerifyCommand declares the options, and RunVerify finds the task,
 * refuses synchronization tasks, starts catching interrupts and hands the task to VerifyEntry.
 * VerifyEntry fills a BackupCheckRequest whose password and progress callbacks go to a
 * PasswordSource and a ProgressLine, then runs CheckBackup. Checked items and problems go to
 * standard output and the task's log, changes only to standard output, and the verdict to both;
 * the exit code follows result.Sound().
 */
#include "VerifyCommand.h"

#include "Commands.h"
#include "Interrupt.h"
#include "PasswordSource.h"
#include "TaskRegistryLoader.h"

#include "log/LogEntry.h"
#include "restore/BackupCheck.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace kelvo::cli {

namespace {

// A name may hold line breaks: each report line stays one line.
std::string OneLine(const std::string& text) {
    // Each break becomes the two characters backslash and n (or r), so "a\nb" prints as a\nb on
    // one line.
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}

// A progress line on a terminal, a few times a second.
class ProgressLine {
public:
    // The answer is the progress callback's: true while no interrupt has come, false once one has.
    bool Show(uint64_t bytes) {
        // Off a terminal nothing is drawn, but the interrupt is still polled.
        if (!terminal_)
            return !Interrupted();
        const auto now = std::chrono::steady_clock::now();
        // The line is redrawn at most once every 250 ms, however often the check reports.
        if (now - shown_ > std::chrono::milliseconds(250)) {
            shown_ = now;
            // Bytes are shown in decimal megabytes with one decimal: 2500000 prints as 2.5 MB.
            std::fprintf(stderr, "\rReading ... %.1f MB ", static_cast<double>(bytes) / 1e6);
            shown_any_ = true;
        }
        return !Interrupted();
    }
    // The line goes before the results are printed.
    void Clear() {
        // Thirty spaces overwrite the drawn line and the cursor goes back to the line's start.
        if (shown_any_)
            std::fprintf(stderr, "\r%30s\r", "");
        shown_any_ = false;
    }

private:
    bool terminal_ = ::isatty(STDERR_FILENO) != 0;
    std::chrono::steady_clock::time_point shown_{};
    bool shown_any_ = false;
};

} // namespace

CLI::App* AddVerifyCommand(CLI::App& app, VerifyRequest& request) {
    CLI::App* verify = app.add_subcommand(
        "verify", "Read a task's last backup where it lives and check every byte that can be "
                  "checked; exit code 0 only when all is sound");
    verify->add_option("task", request.task, "Task name")->required();
    verify->add_flag("--all-sets", request.allSets, "Every stacked set, not only the newest");
    verify->add_flag("--against-source", request.againstSource,
                     "Also list what changed, went or came in the source since the backup");
    verify->add_option("--password-file", request.passwordFile,
                       "A file whose first line is the password, when the task keeps none");
    verify->footer("ZIP members are read through their CRC across all volumes, encrypted "
                   "containers through their authentication and the ZIP inside, plain copies "
                   "against the record their run left in the set and read through; on an FTP "
                   "server each file is fetched and its size compared with the record.");
    return verify;
}

int VerifyEntry(TBackup& entry, const TOptions& options, const PasswordSource& passwords,
                bool allSets, bool againstSource) {
    BackupCheckRequest request;
    request.AllSets = allSets;
    request.AgainstSource = againstSource;
    request.WorkFolder = options.GetTemporaryFolder();
    request.Options = &options;
    // Every kind of password gets the same prompt, answered by the password file or whatever else
    // the PasswordSource asks.
    request.AskPassword = [&](PasswordKind) { return passwords.Ask("Password of the backup:"); };
    ProgressLine progress;
    // Both callbacks capture locals by reference; CheckBackup has returned before they go out of
    // scope.
    request.Progress = [&](uint64_t bytes) { return progress.Show(bytes); };
    const BackupCheckResult result = CheckBackup(entry.Task(), request);
    // Cleared before any result is printed, so no result line is mixed with the progress text.
    progress.Clear();
    auto& log = entry.Task().Log();
    for (const std::string& line : result.Checked) {
        std::cout << "Checked " << OneLine(line) << "\n";
        // The log gets the raw text; only standard output is made one line per entry.
        log.AddEntry(1, kLogInfo, "Checked " + line);
    }
    for (const BackupProblem& problem : result.Problems) {
        std::cout << "PROBLEM " << OneLine(problem.Where + ": " + problem.What) << "\n";
        log.AddEntry(1, kLogError, "Check: " + problem.Where + ": " + problem.What);
    }
    // Changes in the source are printed but not written to the log.
    for (const std::string& change : result.Changed)
        std::cout << "CHANGED " << OneLine(change) << "\n";
    // Stopped is tested first, so a check that was interrupted is never called sound in the
    // verdict text.
    const std::string verdict =
        result.Stopped   ? "The check was stopped: the backup is not known to be sound."
        : result.Sound() ? "The backup of \"" + entry.Name() + "\" is sound."
                         : std::to_string(result.Problems.size()) +
                               " problem(s) in the backup of \"" + entry.Name() + "\".";
    std::cout << verdict << "\n";
    log.AddEntry(1, result.Sound() ? kLogInfo : kLogError, verdict);
    // The exit code depends only on Sound(), so an interrupted run's code is whatever Sound()
    // reports for a partial result.
    return result.Sound() ? kExitSuccess : kExitErrors;
}

int RunVerify(const VerifyRequest& request) {
    LoadedRegistry loaded;
    TBackup* entry = loaded.backups->Find(request.task);
    if (!entry) {
        std::cerr << "No task is named \"" << request.task << "\".\n";
        return kExitUsage;
    }
    // Type 1 marks a synchronization task, which has no backup to read.
    if (entry->Task().FGeneral.Type == 1) {
        std::cerr << "\"" << request.task << "\" is a synchronization task: it keeps no backup.\n";
        return kExitUsage;
    }
    // Interrupts are caught only once the task is known to be checkable.
    CatchInterrupt();
    return VerifyEntry(*entry, loaded.options, PasswordSource(request.passwordFile),
                       request.allSets, request.againstSource);
}

} // namespace kelvo::cli
