/*
 * Starts the tasks of a registry through a host: at times of day, at session start or end, on
 * folder changes, or all at once. TimeSchedule does nothing until a delay has passed since
 * construction; EndWait shortens it. A timed or session start marks the task working, stamps
 * LastRunTime, recomputes the next run and saves before the host starts it; any exception shows
 * "Failed" and the next task is still looked at. When EndOfSession refuses a session end,
 * ShutdownTick runs the end-of-session tasks, waits until none is busy, then logs off. Monitor
 * callbacks add changed folders to a locked set that ChangeSchedule drains.
 */
#include "schedule/Scheduler.h"

#include "engine/Backups.h"
#include "files/FolderListing.h"
#include "log/MessageTable.h"
#include "platform/FolderMonitor.h"
#include "platform/SessionControl.h"
#include "schedule/ScheduleSettings.h"
#include "task/NextRunTime.h"
#include "util/TaskFileFormats.h"

#include <stdexcept>
#include <thread>

namespace kelvo {

namespace {

constexpr auto kShortestDelay = std::chrono::milliseconds(100);
constexpr auto kPauseAfterShutdownTasks = std::chrono::milliseconds(500);

// Times are compared by minute of the day: 14:30:45 gives 870.
int MinuteOfDay(TDateTime value) {
    const DateTimeParts parts = DecodeDateTime(value);
    return parts.hour * 60 + parts.minute;
}

bool HasSchedule(const TmGeneral& general) {
    return !general.SOneTimeRun.empty() || general.SWindowsStartup || general.SWindowsShutDown ||
           general.SFolderChange || general.SDays || general.SWeeks;
}

} // namespace

void SchedulerHost::StartRun(TBackup& entry) {
    entry.StartRun();
}

void SchedulerHost::StopRun(TBackup& entry) {
    entry.StopRun();
}

bool SchedulerHost::Busy(const TBackup& entry) const {
    return entry.Busy();
}

void SchedulerHost::ShowStatus(TBackup& entry, const std::string& text) {
    entry.Engine().ShowTaskStatus(text, kStatusProblems);
}

// A wait of zero or less opens the gate after 100 ms.
Scheduler::Scheduler(TBackups& registry, const Clock& clock, SchedulerHost& host,
                     int64_t waitMinutes, SessionControl* session)
    : registry_(registry), clock_(clock), host_(host), session_(session), started_(clock.Now()),
      delay_(waitMinutes > 0 ? std::chrono::milliseconds(std::chrono::minutes(waitMinutes))
                             : kShortestDelay) {}

// An open gate stays as it is; otherwise it opens 100 ms from now.
void Scheduler::EndWait() {
    if (GateOpen())
        return;
    started_ = clock_.Now();
    delay_ = kShortestDelay;
}

TDateTime Scheduler::Now() const {
    return DateTimeFromSystem(clock_.Now());
}

bool Scheduler::GateOpen() const {
    return clock_.Now() - started_ >= delay_;
}

bool Scheduler::Startable(const TBackup& entry) const {
    const TmGeneral& general = entry.Task().FGeneral;
    // A run started by hand does not mark the task working: the engine says
    // whether it is busy.
    return general.Enabled && !general.WorkingNow && general.EnabledScheduler && !host_.Busy(entry);
}

// The task is marked working and saved before the host starts it, so a save failure raises before
// any run and MarkFailed clears the mark.
void Scheduler::StartTask(TBackup& entry) {
    KBT& task = entry.Task();
    TmGeneral& general = task.FGeneral;
    const TDateTime now = Now();
    general.WorkingNow = true;
    general.LastRunTime = TaskFileFormats::FormatRunTime(now);
    SaveScheduleAfterRun(general, now);
    if (!task.Save(false))
        throw std::runtime_error("Cannot save the task " + general.Name);
    host_.StartRun(entry);
}

// Save errors are swallowed here, so marking a failure never raises into the loop.
void Scheduler::MarkFailed(TBackup& entry) {
    host_.ShowStatus(entry, "Failed");
    entry.Task().FGeneral.WorkingNow = false;
    try {
        entry.Task().Save(false);
    } catch (const std::exception&) {
    }
}

template <typename Check> void Scheduler::ForEachSchedulable(const Check& check) {
    for (const auto& item : registry_.Items()) {
        TBackup& entry = *item;
        try {
            if (check(entry))
                StartTask(entry);
        } catch (const std::exception&) {
            MarkFailed(entry); // the next task is looked at all the same
        }
    }
}

// Due in the planned minute of the planned day; with SRunMissed, at any time after it.
bool Scheduler::OneTimeDue(const TBackup& entry) const {
    const TmGeneral& general = entry.Task().FGeneral;
    const TDateTime now = Now();
    if (DateOf(now) == DateOf(general.SOneTimeRunDate) &&
        MinuteOfDay(now) == MinuteOfDay(general.SOneTimeRunTime))
        return true;
    return general.SRunMissed &&
           DateOf(general.SOneTimeRunDate) + TimeOf(general.SOneTimeRunTime) <= now;
}

// A planned day that went by without SRunMissed moves on to the next one,
// from today: without that the task would never run again.
bool Scheduler::DayRunDue(TBackup& entry) {
    TmGeneral& general = entry.Task().FGeneral;
    const TDateTime today = DateOf(Now());
    const TDateTime planned = PlannedDate(general.NextRunTime);
    if (planned == today)
        return true;
    if (planned < today && general.SRunMissed)
        return true;
    if (planned < today) {
        const TDateTime created = general.CreateDate;
        ComputeNextRunTime(general, true, Now());
        general.CreateDate = created;
        entry.Task().Save(false);
    }
    return false;
}

// A NextRunTime holding the "never" text never runs. On the planned day a 02:00 run is due at
// 02:00:30, and at 09:00 only with SRunMissed.
bool Scheduler::AtTimeDue(TBackup& entry, int64_t when, TDateTime hour) {
    TmGeneral& general = entry.Task().FGeneral;
    if (when != kAtTimeOfDay || general.NextRunTime.find(Msg("_Never")) != std::string::npos)
        return false;
    const TDateTime now = Now();
    const TDateTime planned = PlannedDate(general.NextRunTime);
    if (planned == DateOf(now))
        return MinuteOfDay(now) == MinuteOfDay(hour) ||
               (general.SRunMissed && MinuteOfDay(now) > MinuteOfDay(hour));
    // A planned day already past goes through DayRunDue, which may move it on.
    return planned < DateOf(now) && DayRunDue(entry);
}

void Scheduler::TimeSchedule() {
    if (!GateOpen())
        return;
    ForEachSchedulable([&](TBackup& entry) {
        if (!Startable(entry))
            return false;
        TmGeneral& general = entry.Task().FGeneral;
        if (!general.SOneTimeRun.empty() && OneTimeDue(entry)) {
            // Turned off before StartTask saves, so the one-time run is stored as done.
            general.EnabledScheduler = false; // runs once
            return true;
        }
        if (general.SWeeks && AtTimeDue(entry, general.SWeeks_when, general.SWeeks_hour))
            return true;
        return general.SDays && AtTimeDue(entry, general.SDays_when, general.SDays_hour);
    });
}

void Scheduler::RunStartupTasks() {
    RunSessionTasks(kAtSessionStart);
}

void Scheduler::RunShutdownTasks() {
    RunSessionTasks(kAtSessionEnd);
}

// A start-up or shut-down schedule is due at once; a day or week schedule set to this moment of
// the session is due only on its planned day.
bool Scheduler::SessionTaskDue(TBackup& entry, int64_t when) {
    const TmGeneral& general = entry.Task().FGeneral;
    if (!general.Enabled || !general.EnabledScheduler || host_.Busy(entry))
        return false;
    if (when == kAtSessionStart ? general.SWindowsStartup : general.SWindowsShutDown)
        return true;
    if (general.SWeeks && general.SWeeks_when == when)
        return DayRunDue(entry);
    return general.SDays && general.SDays_when == when && DayRunDue(entry);
}

void Scheduler::RunSessionTasks(int64_t when) {
    ForEachSchedulable([&](TBackup& entry) { return SessionTaskDue(entry, when); });
}

// Starts every enabled, idle task, whether its scheduler is on or not.
void Scheduler::RunAll() {
    ForEachSchedulable([&](TBackup& entry) {
        const TmGeneral& general = entry.Task().FGeneral;
        return general.Enabled && !general.WorkingNow && !host_.Busy(entry);
    });
}

// Called from the monitor's callback; the lock guards changed_ against ChangeSchedule.
void Scheduler::FolderChanged(const std::string& folder) {
    std::lock_guard lock(changedLock_);
    changed_.insert(folder);
}

void Scheduler::ChangeSchedule() {
    std::set<std::string> changed;
    {
        std::lock_guard lock(changedLock_);
        // Swapping under the lock takes the changes at once, so tasks start without holding it,
        // and many changes to a folder count once.
        changed.swap(changed_);
    }
    if (changed.empty())
        return;
    for (const auto& item : registry_.Items()) {
        TBackup& entry = *item;
        const TmGeneral& general = entry.Task().FGeneral;
        if (!general.SFolderChange || !general.Enabled || host_.Busy(entry))
            continue;
        for (const auto& root : entry.Task().FSource.Folders)
            if (changed.count(root->FullName())) {
                // Started through the host directly, without StartTask's stamping and saving.
                host_.StartRun(entry); // once, however many of its folders changed
                break;
            }
    }
}

void Scheduler::RegisterFolderMonitors(FolderMonitor& monitor) {
    // Old watches are stopped first; with no folders nothing is watched again. The callback holds
    // this, so the scheduler must outlive the watch.
    monitor.Stop();
    std::vector<std::string> folders;
    for (const auto& item : registry_.Items()) {
        const KBT& task = item->Task();
        if (task.FGeneral.SFolderChange && task.FGeneral.Enabled)
            for (const auto& root : task.FSource.Folders)
                folders.push_back(root->FullName());
    }
    if (!folders.empty())
        monitor.Watch(folders, [this](const std::string& folder) { FolderChanged(folder); });
}

bool Scheduler::AnyTaskBusy() const {
    for (const auto& item : registry_.Items())
        if (host_.Busy(*item))
            return true;
    return false;
}

bool Scheduler::AnyTaskScheduledOrBusy() const {
    for (const auto& item : registry_.Items()) {
        const TmGeneral& general = item->Task().FGeneral;
        // A task not marked as not scheduled counts even without any schedule.
        if (!general.SNotScheduled || HasSchedule(general) || host_.Busy(*item))
            return true;
    }
    return false;
}

// Asks each busy task to stop, then polls every 50 ms until none is busy or the wait runs out; it
// returns either way.
void Scheduler::StopAll(std::chrono::seconds wait) {
    for (const auto& item : registry_.Items())
        if (host_.Busy(*item))
            host_.StopRun(*item);
    const auto until = std::chrono::steady_clock::now() + wait;
    while (AnyTaskBusy() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A busy task ends the session only when stopBusyTask agrees, after stopping all; an idle session
// is refused while any task is due at its end. An exception allows the end.
bool Scheduler::EndOfSession(const std::function<bool()>& stopBusyTask) {
    bool allow = false;
    try {
        const bool busy = AnyTaskBusy();
        if (busy && stopBusyTask()) {
            StopAll(std::chrono::seconds(10));
            allow = true;
        } else if (!busy) {
            // Held back only for the tasks that run at the session's end.
            allow = true;
            for (const auto& item : registry_.Items())
                allow = allow && !SessionTaskDue(*item, kAtSessionEnd);
        }
    } catch (const std::exception&) {
        allow = true;
    }
    // A session held back ends once its tasks have run and none is busy; a
    // second query meanwhile does not start them again.
    if (!allow && !shuttingDown_)
        shutdownTasksPending_ = true;
    shuttingDown_ = !allow;
    return allow;
}

bool Scheduler::ShutdownTick() {
    if (!shuttingDown_)
        return false;
    // The first tick after a refusal starts the end-of-session tasks and pauses 500 ms before
    // checking whether any is busy.
    if (shutdownTasksPending_) {
        shutdownTasksPending_ = false;
        RunShutdownTasks();
        pauseUntil_ = clock_.Now() + kPauseAfterShutdownTasks;
        return true;
    }
    // Each tick returns true while the pause lasts or a task is busy.
    if (clock_.Now() < pauseUntil_ || AnyTaskBusy())
        return true;
    // The session the user ended, not the machine: a log-out never turns
    // into a power-off (a shut-down of the system has its own notice).
    shuttingDown_ = false;
    (session_ ? *session_ : TheSessionControl()).LogOff();
    return false;
}

std::string Scheduler::SessionEndQuestion() {
    return Msg("AppName") + " is processing a backup task. \r\nDo you want to stop the operation?";
}

std::string Scheduler::ShutdownQuestion() {
    return Msg("AppName") +
           " is processing a backup task. \r\nDo you want to stop the operation and shutdown?";
}

} // namespace kelvo
