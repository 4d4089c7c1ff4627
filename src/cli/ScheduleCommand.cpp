/*
 * Runs the scheduler in the foreground. It takes the scheduler lock, points every task's engine at
 * one shared run host, and starts folder monitoring and a shutdown watch. It then polls the timed
 * and change schedules until interrupted. The mutex keeps the polling loop, the startup tasks and
 * the shutdown callback from using the scheduler at the same time.
 */
#include "CliRunHost.h"
#include "Commands.h"
#include "Interrupt.h"
#include "TaskRegistryLoader.h"

#include "platform/FolderMonitor.h"
#include "platform/SessionControl.h"
#include "platform/ShutdownWatch.h"
#include "schedule/Scheduler.h"
#include "schedule/SchedulerLock.h"

#include <iostream>
#include <mutex>
#include <thread>

namespace kelvo::cli {

namespace {

using Steady = std::chrono::steady_clock;

// The window's timers, as one loop: timed runs every 5 s, folder changes
// every 15 s, until Ctrl+C or the service is stopped.
void Loop(Scheduler& scheduler, std::mutex& lock) {
    // Deadlines advance by a fixed step rather than from now, so the timers keep their pace. After
    // a long call, each missed step is caught up one per 100 ms pass.
    auto timed = Steady::now() + std::chrono::seconds(5);
    auto changes = Steady::now() + std::chrono::seconds(15);
    while (!Interrupted()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto now = Steady::now();
        std::lock_guard guard(lock);
        if (now >= timed) {
            scheduler.TimeSchedule();
            timed += std::chrono::seconds(5);
        }
        if (now >= changes) {
            scheduler.ChangeSchedule();
            changes += std::chrono::seconds(15);
        }
    }
}

} // namespace

int RunSchedule(bool startup, const std::string& passwordFile) {
    LoadedRegistry loaded;
    std::unique_ptr<SchedulerLock> held;
    try {
        // Failing to take the lock ends the command before any engine is given the host.
        held = std::make_unique<SchedulerLock>(*loaded.backups);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return kExitErrors;
    }
    CliRunHost runs{PasswordSource(passwordFile), true};
    for (const auto& entry : loaded.backups->Items())
        entry->Engine().SetHost(&runs);
    SchedulerHost host;
    Scheduler scheduler(*loaded.backups, SystemClock(), host, loaded.options.WaitXMinutes);
    std::mutex lock;
    CatchInterrupt();
    const auto monitor = MakeFolderMonitor();
    scheduler.RegisterFolderMonitors(*monitor);
    // The end of the session waits for the shut-down tasks. Tests never
    // reach the machine's session manager.
    std::unique_ptr<ShutdownWatch> watch;
    if (!PowerActionsDisabled())
        watch = WatchForShutdown([&] {
            {
                std::lock_guard guard(lock);
                scheduler.RunShutdownTasks();
            }
            // The callback holds the mutex only while starting the shutdown tasks, then waits
            // without it, so the loop can go on while they run.
            while (scheduler.AnyTaskBusy())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
    std::cout << "Scheduling " << loaded.backups->Items().size()
              << " tasks; Ctrl+C ends the scheduler." << std::endl;
    if (startup) {
        std::lock_guard guard(lock);
        scheduler.RunStartupTasks();
    }
    Loop(scheduler, lock);
    // After the loop, the watch and the folder monitor end first, StopAll is given 10 s, and each
    // engine is waited for before returning.
    watch.reset();
    monitor->Stop();
    // Runs still going end with their reports.
    scheduler.StopAll(std::chrono::seconds(10));
    for (const auto& entry : loaded.backups->Items())
        entry->Engine().WaitIdle();
    return kExitSuccess;
}

} // namespace kelvo::cli
