#include "CliRunHost.h"
#include "Commands.h"
#include "TaskRegistryLoader.h"

#include "log/MessageTable.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace kelvo::cli {

namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) {
    interrupted = true;
}

// Ctrl+C asks the runs to stop; they end with their reports.
void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int ExitCodeOf(const std::string& status) {
    if (status == Msg("_Stopped"))
        return kExitStopped;
    if (status == Msg("_Successful"))
        return kExitSuccess;
    if (status == Msg("_FinishedWithWarnings"))
        return kExitWarnings;
    return kExitErrors;
}

bool AnyBusy(const std::vector<TBackup*>& entries) {
    for (TBackup* entry : entries)
        if (entry->Busy())
            return true;
    return false;
}

} // namespace

int RunTasks(const std::vector<std::string>& names, const std::string& passwordFile) {
    LoadedRegistry loaded;
    std::vector<TBackup*> entries;
    for (const std::string& name : names) {
        TBackup* entry = loaded.backups->Find(name);
        if (!entry) {
            std::cerr << "No task is named \"" << name << "\".\n";
            return kExitUsage;
        }
        entries.push_back(entry);
    }
    CliRunHost host{PasswordSource(passwordFile), entries.size() > 1};
    CatchInterrupt();
    for (TBackup* entry : entries) {
        entry->Engine().SetHost(&host);
        entry->StartRun();
    }
    bool stopAsked = false;
    while (AnyBusy(entries)) {
        if (interrupted && !stopAsked) {
            stopAsked = true;
            for (TBackup* entry : entries)
                entry->StopRun();
        }
        host.WaitForRuns(std::chrono::milliseconds(50)); // and looks at Ctrl+C again
    }
    int worst = kExitSuccess;
    for (TBackup* entry : entries) {
        entry->Engine().WaitIdle();
        const std::string& status = entry->Engine().FTaskStatus;
        const int code = ExitCodeOf(status);
        if (code == kExitErrors && status.find(Msg("_FinishedWithErrors")) == std::string::npos &&
            status.find(Msg("_Aborted")) == std::string::npos)
            std::cerr << entry->Name() << ": " << status << "\n"; // why it did not run
        worst = std::max(worst, code);
    }
    return worst;
}

} // namespace kelvo::cli
