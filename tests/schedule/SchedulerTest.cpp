/*
 * Drives the Scheduler over tasks held in a TBackups collection, using a fake clock and a host
 * that records every start, stop and status. Each test first saves its tasks with Task() and then
 * builds the scheduler with Make(), since the scheduler reads the saved schedules. Time moves only
 * when a test changes clock.now, mostly in 5-second ticks through TicksUntil. The tests cover
 * timed, missed and one-time runs, the startup wait, folder changes, logon and shutdown runs, and
 * how the end of a session is handled through the recording session control.
 */
#include "schedule/Scheduler.h"
#include "engine/Backups.h"
#include "log/MessageTable.h"
#include "platform/Environment.h"
#include "platform/posix/XdgAutostartEntry.h"
#include "schedule/LogonEntryRule.h"
#include "schedule/ScheduleSettings.h"
#include "support/FakePlatform.h"
#include "support/TestEnvironment.h"
#include "task/NextRunTime.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

using namespace kelvo;

namespace {

// Fails the test if the date parts cannot be encoded.
SystemTime At(int year, int month, int day, int hour, int minute, int second = 0) {
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDateTime({year, month, day, hour, minute, second, 0}, value));
    return SystemFromDateTime(value);
}

// Uses the fixed date 1899-12-30, so the value carries only the time of day that the hour fields
// of a schedule take.
TDateTime Hour(int hour, int minute) {
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDateTime({1899, 12, 30, hour, minute, 0, 0}, value));
    return value;
}

// Returns a set time that moves only when a test changes it.
struct FakeClock : Clock {
    SystemTime now;
    SystemTime Now() const override { return now; }
};

// Records the runs the scheduler starts; a started task stays busy until
// the test says otherwise.
struct RecordingScheduler : SchedulerHost {
    // The task stays in the busy set until a test clears it or StopRun erases it, and Busy answers
    // only from that set.
    void StartRun(TBackup& entry) override {
        started.push_back(entry.Name());
        busy.insert(entry.Name());
    }
    void StopRun(TBackup& entry) override {
        stopped.push_back(entry.Name());
        busy.erase(entry.Name());
    }
    bool Busy(const TBackup& entry) const override { return busy.count(entry.Name()) > 0; }
    void ShowStatus(TBackup& entry, const std::string& text) override {
        statuses.push_back(entry.Name() + ": " + text);
    }
    std::vector<std::string> started, stopped, statuses;
    std::set<std::string> busy;
};

class SchedulerTest : public ::testing::Test {
protected:
    // The tasks folder sits inside the install folder, and both keep a trailing slash.
    std::string home = test::MakeTempFolder("install") + "/";
    std::string tasks = home + "Tasks/";
    FakeClock clock;
    TaskRegistryHost registryHost;
    RecordingScheduler host;
    test::RecordingSessionControl session;
    std::unique_ptr<TBackups> registry;

    void SetUp() override {
        CreateFolders(tasks);
        clock.now = At(2026, 12, 10, 9, 0); // a Thursday
        // The task environment points at the fake clock, so the registry's tasks see the test's
        // time.
        registry = std::make_unique<TBackups>(home, "ann", TaskEnvironment{tasks, {}, &clock},
                                              registryHost);
    }
    // A task whose schedule the editor saved "now"; edit sets the rest.
    TBackup& Task(const std::string& name, const ScheduleSettings& settings,
                  const std::function<void(TmGeneral&)>& edit = {}) {
        // The schedule is saved as if the editor wrote it at the current fake time. The edit
        // callback runs afterwards, and the task file is written before the registry loads it. The
        // returned reference belongs to the registry.
        KBT task(tasks, name);
        task.FGeneral.Type = 0;
        SaveSchedule(task.FGeneral, settings, ScheduleEditor::Backup,
                     DateTimeFromSystem(clock.now));
        if (edit)
            edit(task.FGeneral);
        EXPECT_TRUE(task.Save(false));
        return *registry->Add(tasks + name + ".kbt");
    }
    std::unique_ptr<Scheduler> Make(int64_t waitMinutes = 0) {
        // waitMinutes is the startup delay before timed runs may start.
        return std::make_unique<Scheduler>(*registry, clock, host, waitMinutes, &session);
    }
    // Ticks every 5 seconds up to the moment.
    void TicksUntil(Scheduler& scheduler, SystemTime until) {
        // The clock moves before each tick, so starting from 9:00:00 the ticks fall at 9:00:05,
        // 9:00:10 and so on, and 9:02:00 is one of them.
        while (clock.now < until) {
            clock.now += std::chrono::seconds(5);
            scheduler.TimeSchedule();
        }
    }
};

ScheduleSettings WeekDaysAt(int64_t days, int hour, int minute) {
    ScheduleSettings settings;
    settings.Weeks = true;
    settings.WeekDays = days;
    // Only the timed form 2 uses WeeksHour. Tests that set WeeksWhen to 0 make the task run at
    // logon on those days instead.
    settings.WeeksWhen = 2;
    settings.WeeksHour = Hour(hour, minute);
    return settings;
}

void RunMissed(TmGeneral& general) {
    general.SRunMissed = true;
}

} // namespace

TEST_F(SchedulerTest, ATimedRunStartsInTheFirstTickOfItsMinuteAndOnce) {
    TBackup& daily = Task("Daily", WeekDaysAt(1234567, 9, 2));
    auto scheduler = Make();
    // The last tick here is 9:01:55, so the 9:02 run cannot have started yet.
    TicksUntil(*scheduler, At(2026, 12, 10, 9, 1, 55));
    EXPECT_TRUE(host.started.empty());
    TicksUntil(*scheduler, At(2026, 12, 10, 9, 2, 5));
    EXPECT_EQ(host.started, std::vector<std::string>{"Daily"});
    const TmGeneral& general = daily.Task().FGeneral;
    EXPECT_TRUE(general.WorkingNow);
    EXPECT_EQ(general.LastRunTime, "10/12/2026 - 09:02:00");
    EXPECT_EQ(general.NextRunTime, "11/12/2026 at 09:02:00 o'clock");
    // The test ends the run by hand, clearing both the busy set and the task's own working flag.
    host.busy.clear();
    daily.Task().FGeneral.WorkingNow = false; // the run ended
    TicksUntil(*scheduler, At(2026, 12, 10, 9, 4));
    EXPECT_EQ(host.started.size(), 1u) << "the next one is tomorrow";
    TicksUntil(*scheduler, At(2026, 12, 11, 9, 2, 5));
    EXPECT_EQ(host.started.size(), 2u);
}

TEST_F(SchedulerTest, TheStartupDelayHoldsTimedRunsBack) {
    // Due one minute after the program started; the gate opens after three.
    Task("Missed", WeekDaysAt(1234567, 9, 1), RunMissed);
    Task("Waits", WeekDaysAt(1234567, 9, 1));
    // The scheduler is made at 9:00 with a 3-minute wait, so both tasks fall due at 9:01 while the
    // gate is still shut. Only the task that runs missed runs starts when the gate opens after
    // 9:03. The other waits for 9:01 the next day.
    auto scheduler = Make(3);
    TicksUntil(*scheduler, At(2026, 12, 10, 9, 2, 55));
    EXPECT_TRUE(host.started.empty());
    EXPECT_FALSE(scheduler->GateOpen());
    TicksUntil(*scheduler, At(2026, 12, 10, 9, 3, 5));
    EXPECT_EQ(host.started, std::vector<std::string>{"Missed"});
    TicksUntil(*scheduler, At(2026, 12, 11, 8, 0));
    EXPECT_EQ(host.started, std::vector<std::string>{"Missed"});
    TicksUntil(*scheduler, At(2026, 12, 11, 9, 1, 5));
    EXPECT_EQ(host.started, (std::vector<std::string>{"Missed", "Waits"}))
        << "the next planned day";
}

TEST_F(SchedulerTest, TurningTheWaitOffOpensTheGateSoon) {
    auto scheduler = Make(10);
    clock.now += std::chrono::minutes(1);
    EXPECT_FALSE(scheduler->GateOpen());
    // Ending the wait does not open the gate in the same instant; 100 ms later it is open.
    scheduler->EndWait();
    EXPECT_FALSE(scheduler->GateOpen());
    clock.now += std::chrono::milliseconds(100);
    EXPECT_TRUE(scheduler->GateOpen());
    scheduler->EndWait();
    EXPECT_TRUE(scheduler->GateOpen()) << "an open gate stays open";
}

TEST_F(SchedulerTest, MissedRunsStartAtOnceWhenTheTaskAsks) {
    clock.now = At(2026, 12, 10, 8, 0);
    // Both tasks are saved at 8:00 for Thursday at 10:00, and today is a Thursday.
    Task("Late", WeekDaysAt(4, 10, 0), RunMissed);
    Task("OnTime", WeekDaysAt(4, 10, 0));
    clock.now = At(2026, 12, 10, 11, 10); // the program starts after 10:00
    auto scheduler = Make();
    // A single tick at 11:10:05 is enough for the missed run to start.
    TicksUntil(*scheduler, clock.now + std::chrono::seconds(5));
    EXPECT_EQ(host.started, std::vector<std::string>{"Late"});
}

TEST_F(SchedulerTest, OneTimeRunsRunOnceAndAMissedOneOnlyWhenAsked) {
    ScheduleSettings once;
    once.OneTime = true;
    once.OneTimeDate = DateTimeFromSystem(At(2026, 12, 10, 0, 0));
    once.OneTimeTime = Hour(9, 30);
    TBackup& missed = Task("OnceMissed", once, RunMissed);
    Task("Once", once);
    // The clock jumps from 9:00 to 9:45, past the 9:30 one-time run, without any tick.
    clock.now = At(2026, 12, 10, 9, 45); // the minute passed while nothing ticked
    auto scheduler = Make();
    TicksUntil(*scheduler, clock.now + std::chrono::seconds(5));
    EXPECT_EQ(host.started, std::vector<std::string>{"OnceMissed"});
    // After its one run, the task's scheduler is switched off and its next run reads as the
    // "_Never" text.
    EXPECT_FALSE(missed.Task().FGeneral.EnabledScheduler) << "it runs once";
    EXPECT_EQ(missed.Task().FGeneral.NextRunTime, Msg("_Never"));
    host.busy.clear();
    missed.Task().FGeneral.WorkingNow = false;
    TicksUntil(*scheduler, At(2026, 12, 12, 10, 0));
    EXPECT_EQ(host.started, std::vector<std::string>{"OnceMissed"});
}

TEST_F(SchedulerTest, NoWorkingDayMeansNever) {
    ScheduleSettings every;
    every.Days = true;
    every.DaysCount = 1;
    every.WorkDays = 0;
    every.DaysWhen = 2;
    every.DaysHour = Hour(9, 1);
    TBackup& entry = Task("NoDays", every, RunMissed);
    // With no working day, the next run reads "Never." as soon as the schedule is saved, and
    // nothing starts even though missed runs are asked for.
    EXPECT_EQ(entry.Task().FGeneral.NextRunTime, "Never.");
    auto scheduler = Make();
    TicksUntil(*scheduler, At(2026, 12, 12, 9, 0));
    EXPECT_TRUE(host.started.empty());
}

TEST_F(SchedulerTest, ATaskRunningAlreadyIsNotStartedAgain) {
    Task("Manual", WeekDaysAt(1234567, 9, 1));
    Task("CatchesUp", WeekDaysAt(1234567, 9, 1), RunMissed);
    // Both tasks are busy before the scheduler exists, so neither their 9:01 due time nor RunAll
    // starts them. Once they are idle, only the task that runs missed runs starts, at the next
    // tick.
    host.busy = {"Manual", "CatchesUp"}; // started by hand: not marked working
    auto scheduler = Make();
    TicksUntil(*scheduler, At(2026, 12, 10, 9, 1, 55));
    EXPECT_TRUE(host.started.empty());
    scheduler->RunAll();
    EXPECT_TRUE(host.started.empty());
    host.busy.clear();
    TicksUntil(*scheduler, At(2026, 12, 10, 9, 2, 5));
    EXPECT_EQ(host.started, std::vector<std::string>{"CatchesUp"})
        << "a missed run starts once the task is idle, when it asks to";
}

TEST_F(SchedulerTest, FolderChangesStartEachTaskOnce) {
    ScheduleSettings folders;
    folders.FolderChange = true;
    TBackup& watched =
        Task("Watched", {}, [](TmGeneral& general) { general.SFolderChange = true; });
    for (const char* path : {"/data/a", "/data/b"}) {
        watched.Task().FSource.Folders.push_back(std::make_unique<TDir>(1));
        watched.Task().FSource.Folders.back()->SetPath(path);
    }
    auto scheduler = Make();
    // Three reports hit the task's two folders, and one hits no folder. ChangeSchedule must still
    // start the task only once.
    scheduler->FolderChanged("/data/a");
    scheduler->FolderChanged("/data/b");
    scheduler->FolderChanged("/data/a");
    scheduler->FolderChanged("/elsewhere");
    scheduler->ChangeSchedule();
    EXPECT_EQ(host.started, std::vector<std::string>{"Watched"});
    EXPECT_FALSE(watched.Task().FGeneral.WorkingNow) << "folder changes start the run directly";
    host.busy.clear();
    // The second call finds no reports left.
    scheduler->ChangeSchedule();
    EXPECT_EQ(host.started.size(), 1u) << "the reports were taken";
}

TEST_F(SchedulerTest, StartupAndShutdownRuns) {
    ScheduleSettings startup, shutdown;
    startup.WindowsStartup = true;
    shutdown.WindowsShutDown = true;
    Task("AtLogon", startup);
    Task("AtEnd", shutdown);
    ScheduleSettings weekly = WeekDaysAt(4, 0, 0);
    // WeeksWhen 0 makes the Thursday and Friday tasks run at logon on those days. The settings are
    // saved by Task() before WeekDays changes, so the Thursday task keeps Thursday.
    weekly.WeeksWhen = 0;
    Task("ThursdayLogon", weekly);
    weekly.WeekDays = 5;
    Task("FridayLogon", weekly);
    auto scheduler = Make();
    scheduler->RunStartupTasks();
    // Today is a Thursday, so the Friday logon task stays out. The tasks start in the order they
    // were added.
    EXPECT_EQ(host.started, (std::vector<std::string>{"AtLogon", "ThursdayLogon"}));
    host.started.clear();
    scheduler->RunShutdownTasks();
    EXPECT_EQ(host.started, std::vector<std::string>{"AtEnd"});
    // The started tasks are still in the host's busy set.
    EXPECT_TRUE(scheduler->AnyTaskScheduledOrBusy());
}

TEST_F(SchedulerTest, TheSessionEndsAtOnceWithNothingDueAndAfterItsTasksOtherwise) {
    ScheduleSettings none;
    none.NotScheduled = true;
    Task("Idle", none);
    auto scheduler = Make();
    bool asked = false;
    // The callback both records the question and answers yes.
    EXPECT_TRUE(scheduler->EndOfSession([&] { return asked = true; }))
        << "nothing to run first: the session ends as the user asked";
    EXPECT_FALSE(asked) << "no busy task, no question";
    EXPECT_FALSE(scheduler->ShutdownTick());
    EXPECT_TRUE(session.calls.empty()) << "the program ends nothing itself";

    // A task due at the session's end holds it back, then the session (never
    // the machine) is ended.
    ScheduleSettings atEnd;
    atEnd.WindowsShutDown = true;
    Task("AtEnd", atEnd);
    // The second scheduler sees both Idle and the new AtEnd task in the same registry.
    auto holding = Make();
    EXPECT_FALSE(holding->EndOfSession([&] { return asked = true; }));
    EXPECT_FALSE(asked);
    const SystemTime begin = clock.now;
    EXPECT_TRUE(holding->ShutdownTick());
    EXPECT_EQ(host.started, std::vector<std::string>{"AtEnd"});
    host.busy.clear(); // the task's run ended
    // The loop steps 100 ms after each tick that still holds the session, and stops at 100 ticks.
    // The 500 ms total means five holding ticks before the scheduler logs off and lets go.
    for (int tick = 0; tick < 100 && holding->ShutdownTick(); ++tick)
        clock.now += std::chrono::milliseconds(100);
    EXPECT_EQ(session.calls, std::vector<std::string>{"LogOff"});
    EXPECT_EQ(clock.now - begin, std::chrono::milliseconds(500));
    EXPECT_FALSE(holding->ShutdownTick()) << "once";
    EXPECT_EQ(session.calls.size(), 1u);
}

TEST_F(SchedulerTest, AtTheSessionEndABusyTaskIsStoppedWhenTheUserSaysSo) {
    ScheduleSettings shutdown;
    shutdown.WindowsShutDown = true;
    Task("Busy", {});
    Task("AtEnd", shutdown);
    host.busy.insert("Busy");
    auto scheduler = Make();
    // Answering no leaves the busy task running and the session held.
    EXPECT_FALSE(scheduler->EndOfSession([] { return false; }));
    EXPECT_TRUE(host.stopped.empty());
    EXPECT_TRUE(scheduler->ShutdownTick());
    EXPECT_EQ(host.started, std::vector<std::string>{"AtEnd"}) << "the shut-down tasks run first";
    clock.now += std::chrono::seconds(1);
    EXPECT_TRUE(scheduler->ShutdownTick()) << "waits while tasks are busy";
    // Answering yes stops the busy tasks, both the one busy from the start and the one just
    // started, in that order.
    EXPECT_TRUE(scheduler->EndOfSession([] { return true; }));
    EXPECT_EQ(host.stopped, (std::vector<std::string>{"Busy", "AtEnd"}));
    EXPECT_FALSE(scheduler->ShutdownTick()) << "allowed: the session ends by itself";
    EXPECT_TRUE(session.calls.empty());
    EXPECT_EQ(Scheduler::SessionEndQuestion(),
              "Kelvo Backup is processing a backup task. \r\nDo you want to stop the operation?");
    EXPECT_EQ(Scheduler::ShutdownQuestion(), "Kelvo Backup is processing a backup task. "
                                             "\r\nDo you want to stop the operation and shutdown?");
}

TEST_F(SchedulerTest, AFailedStartMarksTheTaskAndTheNextOneStillRuns) {
    TBackup& broken = Task("Broken", WeekDaysAt(1234567, 9, 1));
    Task("Fine", WeekDaysAt(1234567, 9, 1));
    // A task file that cannot be written makes the start fail.
    const std::string file = tasks + "Broken.kbt";
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
    auto scheduler = Make();
    TicksUntil(*scheduler, At(2026, 12, 10, 9, 1, 5));
    EXPECT_EQ(host.started, std::vector<std::string>{"Fine"});
    EXPECT_EQ(host.statuses, std::vector<std::string>{"Broken: Failed"});
    EXPECT_FALSE(broken.Task().FGeneral.WorkingNow);
}

TEST_F(SchedulerTest, TheLogonEntryFollowsTheTasksThatRunAtStartup) {
    // The autostart entry is a desktop file in a temporary folder, and the program is a small
    // executable script.
    const std::string file = test::MakeTempFolder("autostart") + "/kelvobackup.desktop";
    XdgAutostartEntry autostart(file);
    const std::string program = test::MakeTempFolder("bin") + "/kelvobackup";
    test::WriteFile(program, "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    TOptions options(home, "ann", autostart, program);
    options.WindowsStartup = false;
    ScheduleSettings weekly = WeekDaysAt(12345, 0, 0);
    weekly.WeeksWhen = 0;
    TBackup& atLogon = Task("AtLogon", weekly);
    ApplyLogonEntryRule(*registry, options);
    // A task that runs at logon on working days makes the rule write the quoted program path
    // followed by " /startup".
    EXPECT_EQ(autostart.Command(), "\"" + program + "\" /startup");
    atLogon.Task().FGeneral.Enabled = false;
    options.WindowsStartup = true;
    ApplyLogonEntryRule(*registry, options);
    // With the only logon task disabled, the program's own startup option keeps the entry. With
    // that option off as well, the entry is removed.
    EXPECT_TRUE(test::Exists(file)) << "kept: the program starts at logon for its own sake";
    options.WindowsStartup = false;
    ApplyLogonEntryRule(*registry, options);
    EXPECT_FALSE(test::Exists(file));
}

TEST_F(SchedulerTest, ASecondQueryDuringTheSessionEndStartsItsTasksNoMore) {
    ScheduleSettings atEnd;
    atEnd.WindowsShutDown = true;
    Task("AtEnd", atEnd);
    auto scheduler = Make();
    EXPECT_FALSE(scheduler->EndOfSession([] { return false; }));
    EXPECT_TRUE(scheduler->ShutdownTick());
    EXPECT_EQ(host.started, std::vector<std::string>{"AtEnd"});
    // Asked again while the task runs; the user lets it run.
    EXPECT_FALSE(scheduler->EndOfSession([] { return false; }));
    host.busy.clear();
    for (int tick = 0; tick < 100 && scheduler->ShutdownTick(); ++tick)
        clock.now += std::chrono::milliseconds(100);
    EXPECT_EQ(host.started, std::vector<std::string>{"AtEnd"}) << "once";
    EXPECT_EQ(session.calls, std::vector<std::string>{"LogOff"});
}
