#include "RestoreChoice.h"

#include "Interrupt.h"

#include "engine/Backup.h"
#include "restore/ChosenEntries.h"
#include "restore/ChosenPaths.h"
#include "restore/StoredSets.h"

#include <atomic>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace kelvo::cli {

namespace {

// The chosen paths as the backup holds them; the refusal's text when it
// does not hold one, or cannot be looked at.
std::optional<std::vector<ChosenEntry>> Choose(const KBT& task, const RestoreRequest& request,
                                               const std::optional<std::string>& stack) {
    ChosenPaths chosen;
    try {
        chosen = ChoosePaths(task, request.absolutePaths, stack);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return std::nullopt;
    }
    for (const std::string& path : chosen.Missing)
        std::cerr << "\"" << path << "\" is not in the backup of \"" << task.FGeneral.Name
                  << "\": nothing was restored. `kelvobackup-cli contents " << task.FGeneral.Name
                  << "` shows what it holds.\n";
    if (!chosen.Missing.empty())
        return std::nullopt;
    return chosen.Entries;
}

} // namespace

std::optional<std::string> StackOfSet(const KBT& task, const std::string& set) {
    if (set.empty())
        return std::nullopt;
    try {
        return ChooseStack(task, set);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string(error.what()) + " `kelvobackup-cli sets " +
                                 task.FGeneral.Name + "` lists them.");
    }
}

int RestorePaths(TBackup& entry, const RestoreRequest& request,
                 const std::optional<std::string>& stack, CliRunHost& host) {
    const auto chosen = Choose(entry.Task(), request, stack);
    if (!chosen)
        return kExitUsage;
    std::atomic<bool> done{false};
    std::string failure;
    // The restore runs in a thread of its own, so that Ctrl+C can stop it.
    std::thread worker([&] {
        try {
            RestoreChosenEntries(entry, *chosen, request.to, !request.noOriginalPath, stack);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        done = true;
    });
    bool stopAsked = false;
    while (!done) {
        if (Interrupted() && entry.Busy() && !stopAsked) {
            stopAsked = true;
            entry.StopRun();
        }
        host.WaitForRuns(std::chrono::milliseconds(50));
    }
    worker.join();
    if (!failure.empty()) {
        std::cerr << failure << "\n";
        return kExitErrors;
    }
    return ExitCodeOf(entry.Engine().TaskStatus());
}

bool ChooseSet(const KBT& task, const std::string& set, std::optional<std::string>& stack) {
    try {
        stack = StackOfSet(task, set);
        return true;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return false;
    }
}

} // namespace kelvo::cli
