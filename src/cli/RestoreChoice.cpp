/*
 * Turns the choices of restore and contents into the core's terms: a --set name becomes a stack,
 * and a request becomes a prepared restore. Errors are printed with hints pointing to the sets or
 * contents command. RestoreChosen runs the restore on a worker thread while the calling thread
 * waits on the host and turns an interrupt into one stop request.
 */
#include "RestoreChoice.h"

#include "Interrupt.h"

#include "engine/Backup.h"
#include "restore/StoredSets.h"

#include <atomic>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace kelvo::cli {

std::optional<std::string> StackOfSet(const KBT& task, const std::string& set) {
    if (set.empty())
        return std::nullopt;
    try {
        return ChooseStack(task, set);
    } catch (const std::runtime_error& error) {
        // The core's message is kept, and a hint naming the sets command is appended.
        throw std::runtime_error(std::string(error.what()) + " `kelvobackup-cli sets " +
                                 task.FGeneral.Name + "` lists them.");
    }
}

std::optional<PreparedRestore> PrepareRequest(const KBT& task, const RestoreRequest& request) {
    RestoreOrder order;
    order.Set = request.set;
    order.Paths = request.absolutePaths;
    order.Target = request.to;
    // Folders are kept unless --no-original-path style input set noOriginalPath.
    order.KeepFolders = !request.noOriginalPath;
    const std::string& name = task.FGeneral.Name;
    try {
        return PrepareRestore(task, order);
    } catch (const std::exception& error) {
        const std::string text = error.what();
        std::cerr << text;
        // The hint is picked by matching words in the core's message; a message matching neither
        // is printed alone.
        if (text.find("nothing was restored") != std::string::npos)
            std::cerr << " `kelvobackup-cli contents " << name << "` shows what it holds.";
        else if (text.find("keeps no backup set named") != std::string::npos)
            std::cerr << " `kelvobackup-cli sets " << name << "` lists them.";
        std::cerr << "\n";
        return std::nullopt;
    }
}

int RestoreChosen(TBackup& entry, const PreparedRestore& restore, CliRunHost& host) {
    std::atomic<bool> done{false};
    std::string failure;
    std::thread worker([&] {
        try {
            StartPreparedRestore(entry, restore);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        done = true;
    });
    bool stopAsked = false;
    // done is atomic because the worker sets it while this loop reads it, and failure is read only
    // after join. StopRun is called at most once, and only while the entry is busy.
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
    // Without an exception, the task status decides the exit code.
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
