/*
 * Lists a backup task's stored sets as tab-separated lines of name, time written and location.
 * Synchronization tasks and unknown names are usage errors.
 */
#include "Commands.h"
#include "TaskRegistryLoader.h"
#include "WatchCommands.h"

#include "app/RecordTime.h"
#include "restore/StoredSets.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace kelvo::cli {

CLI::App* AddSetsCommand(CLI::App& app, std::string& task) {
    CLI::App* sets = app.add_subcommand(
        "sets", "A task's backup sets (stacked sets or archives), newest first, with the time "
                "each was written; restore and contents take one with --set NAME");
    sets->add_option("task", task, "Task name")->required();
    return sets;
}

int RunSets(const std::string& name) {
    LoadedRegistry loaded;
    const TBackup* entry = loaded.backups->Find(name);
    if (!entry) {
        std::cerr << "No task is named \"" << name << "\".\n";
        return kExitUsage;
    }
    if (entry->Task().FGeneral.Type == 1) {
        std::cerr << "\"" << name << "\" is a synchronization task: it keeps no backup sets.\n";
        return kExitUsage;
    }
    std::cout << "Name\tWritten\tWhere\n";
    for (const StoredSet& set : StoredSets(entry->Task())) {
        // A set without a write time is shown as on the FTP server when its path equals its name,
        // and as not there otherwise.
        const std::string written =
            set.Written ? RecordTimeText(std::chrono::system_clock::to_time_t(*set.Written))
            : set.Path == set.Name ? "(on the FTP server)"
                                   : "(not there)";
        // A stacked set is named by its stack; any other set by its own name.
        std::cout << (set.Stack.empty() ? set.Name : set.Stack) << '\t' << written << '\t'
                  << set.Path << '\n';
    }
    return kExitSuccess;
}

} // namespace kelvo::cli
