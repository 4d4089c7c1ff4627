/*
 * Prints a task's log file, or only its last lines, and with --follow keeps polling it for lines
 * added later until an interrupt is caught. The registry is loaded only to find the file's name,
 * and the follower then reads the file on its own.
 */
#include "Commands.h"
#include "Interrupt.h"
#include "TaskRegistryLoader.h"
#include "WatchCommands.h"

#include "log/LogFollower.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <thread>

namespace kelvo::cli {

namespace {

constexpr auto kFollowPause = std::chrono::milliseconds(200);

void Print(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        std::cout << line << '\n';
    std::cout.flush();
}

} // namespace

CLI::App* AddLogCommand(CLI::App& app, LogRequest& request) {
    CLI::App* log = app.add_subcommand("log", "A task's log, the file beside its task file");
    log->add_option("task", request.task, "Task name")->required();
    log->add_option("--tail", request.tail, "Only the last N lines")->check(CLI::NonNegativeNumber);
    log->add_flag("--follow", request.follow,
                  "Keep printing the lines written later, until Ctrl+C");
    return log;
}

int RunLog(const LogRequest& request) {
    std::string file;
    {
        // The loaded registry lives only in this block; just the log file's name leaves it.
        LoadedRegistry loaded;
        TBackup* entry = loaded.backups->Find(request.task);
        if (!entry) {
            std::cerr << "No task is named \"" << request.task << "\".\n";
            return kExitUsage;
        }
        file = entry->Task().Log().FileName();
    }
    LogFollower follower(file);
    Print(follower.Tail(request.tail));
    if (!request.follow)
        return kExitSuccess;
    // Signals are caught only when following, so Interrupted ends the loop within one 200 ms
    // pause.
    CatchInterrupt();
    while (!Interrupted()) {
        std::this_thread::sleep_for(kFollowPause);
        Print(follower.Added());
    }
    return kExitSuccess;
}

} // namespace kelvo::cli
