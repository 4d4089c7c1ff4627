#pragma once

#include "util/Clock.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kelvo {

class FolderMonitor;
class SessionControl;
class TBackup;
class TBackups;

// The scheduler's side of the hosts: how a run is started, stopped and
// seen busy, and the status a task shows when starting it failed.
class SchedulerHost {
public:
    virtual ~SchedulerHost() = default;
    virtual void StartRun(TBackup& entry);
    virtual void StopRun(TBackup& entry);
    virtual bool Busy(const TBackup& entry) const;
    virtual void ShowStatus(TBackup& entry, const std::string& text);
};

// Starts tasks without the user asking: at planned times, at start-up and
// shut-down, when a source folder changed. The hosts drive it: the window's
// timers and the command line's loop call the ticks, tests call them with a
// clock of their own.
class Scheduler {
public:
    // waitMinutes: the start-up delay before timed runs (100 ms when 0).
    Scheduler(TBackups& registry, const Clock& clock, SchedulerHost& host, int64_t waitMinutes,
              SessionControl* session = nullptr);

    bool GateOpen() const;
    // The start-up wait was turned off: timed runs may start 100 ms from now.
    void EndWait();
    // Every 5 seconds: the timed runs that are due.
    void TimeSchedule();
    // Every 15 seconds: the tasks whose source folders were reported changed.
    void ChangeSchedule();
    // A watched folder changed; safe from the folder monitor's thread.
    void FolderChanged(const std::string& folder);
    // Watches the source folders of the tasks started by folder changes.
    void RegisterFolderMonitors(FolderMonitor& monitor);
    void RunStartupTasks();
    void RunShutdownTasks();
    // Every enabled task that is not running.
    void RunAll();
    // Asks every busy task to stop and waits for them, at most that long.
    void StopAll(std::chrono::seconds wait);
    bool AnyTaskBusy() const;
    bool AnyTaskScheduledOrBusy() const;

    // The end of the session: the question about a busy task is the host's
    // (answer: stop it). Answers whether the session may end now: it may
    // when no task is busy (or the busy ones were stopped) and none is due at
    // the session's end. Otherwise the shut-down sequence begins, to be
    // ticked every 100 ms.
    bool EndOfSession(const std::function<bool()>& stopBusyTask);
    // The questions about a busy task: at the end of the session, and before
    // the program itself shuts down (both captioned with the program's name).
    static std::string SessionEndQuestion();
    static std::string ShutdownQuestion();
    // One tick of the shut-down sequence: the shut-down tasks once, then
    // waiting until no task is busy, then the session ends. False when it
    // ended.
    bool ShutdownTick();

    // Starts the task as the scheduler does: marked working, its last run
    // time, the next planned run, saved, started.
    void StartTask(TBackup& entry);

private:
    template <typename Check> void ForEachSchedulable(const Check& check);
    bool Startable(const TBackup& entry) const;
    bool OneTimeDue(const TBackup& entry) const;
    bool AtTimeDue(TBackup& entry, int64_t when, TDateTime hour);
    bool DayRunDue(TBackup& entry);
    // The tasks planned for the start or the end of the session (the
    // "when" values of the schedule).
    void RunSessionTasks(int64_t when);
    bool SessionTaskDue(TBackup& entry, int64_t when);
    void MarkFailed(TBackup& entry);
    TDateTime Now() const;

    TBackups& registry_;
    const Clock& clock_;
    SchedulerHost& host_;
    SessionControl* session_;
    SystemTime started_;
    std::chrono::milliseconds delay_;
    std::mutex changedLock_;
    std::set<std::string> changed_;
    bool shutdownTasksPending_ = true;
    bool shuttingDown_ = false;
    SystemTime pauseUntil_{};
};

} // namespace kelvo
