/*
 * Runs TBackup engines on their worker threads with scripted passes instead of real copying. The
 * passes record each pass, can hold a run at its start, fail it or stop it, and note the thread's
 * nice value. The host records status texts and end outcomes under a lock, since several workers
 * call it. Together they check the size-only then real pass order, that one task at a time runs,
 * the thread priority and the outcome of errors, aborts and stops.
 */
#include "engine/BO.h"
#include "engine/Backup.h"
#include "engine/RunSnapshot.h"
#include "log/MessageTable.h"
#include "support/TestEnvironment.h"
#include "util/TextSplit.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// Records what the runs show; thread-safe, as several workers call it.
struct RecordingRunHost : RunHost {
    // Guards both lists; ShowStatus and RunEnded can be called from different worker threads at
    // once.
    std::mutex lock;
    std::vector<std::string> statuses;
    std::vector<std::string> ended;
    void ShowStatus(TBackup& entry, const std::string& text, int) override {
        std::lock_guard guard(lock);
        statuses.push_back(entry.Name() + ": " + text);
    }
    void RepaintRow(TBackup&) override {}
    std::optional<std::string> AskPassword(TBackup&, PasswordKind, const std::string&) override {
        return {};
    }
    bool AskToClose(TBackup&, const std::string&) override { return false; }
    void ShowMessage(TBackup&, const std::string&) override {}
    void RunEnded(TBackup& entry, const ReportOutcome& report) override {
        std::lock_guard guard(lock);
        ended.push_back(entry.Name() + ": " + report.TaskStatus);
    }
    bool Saw(const std::string& status) {
        std::lock_guard guard(lock);
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }
};

// Passes that record themselves and can be held at the start of a pass; the
// real pass ends with the final report as the engine's closing step does.
struct ScriptedPasses : RunPasses {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> passes;
    // hold keeps a pass waiting at its start; holding tells the test that some pass has reached
    // that point.
    bool hold = false, holding = false;
    std::string failWith;
    int nice = 0;
    bool stopInPrescan = false;
    void RunOperation(TBO& bo) override {
        std::unique_lock guard(lock);
        passes.push_back(bo.FBackup.Name() + (bo.FPrescan ? " size-only" : " real"));
        // Reads the nice value of the calling worker thread, not the process, so the task's
        // priority can be checked.
        nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        holding = true;
        changed.notify_all();
        // Each pass waits here while hold is set, so the test can start other tasks while one
        // runs.
        changed.wait(guard, [&] { return !hold; });
        holding = false;
        // The stop is requested during the size-only pass, so the test can check that no real pass
        // follows.
        if (stopInPrescan && bo.FPrescan)
            bo.RequestStop();
        // The exception ends the real pass, and its message decides the outcome: a plain text
        // reads as an error and the aborted text as an abort.
        if (!failWith.empty() && !bo.FPrescan)
            throw std::runtime_error(failWith);
        if (!bo.FPrescan) {
            bo.FFilesTransferred = 2;
            bo.FinalReport(); // the real pass ends with the report, as its closing step does
        }
    }
    void Release() {
        std::lock_guard guard(lock);
        hold = false;
        changed.notify_all();
    }
    void WaitHolding() {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return holding; });
    }
};

class RunThreadTest : public ::testing::Test {
protected:
    std::string tasks = test::MakeTempFolder("runs") + "/";
    TaskEnvironment environment{tasks, {}, &SystemClock()};
    RecordingRunHost host;
    ScriptedPasses passes;

    std::unique_ptr<TBackup> Task(const std::string& name) {
        auto entry = std::make_unique<TBackup>(tasks, name, environment);
        entry->Task().FDestination.Folder.SetPath(test::MakeTempFolder("backups"));
        entry->Engine().SetHost(&host);
        entry->Engine().SetPasses(&passes);
        return entry;
    }
    // Waits until the worker thread has parked, that is, until the run has fully ended.
    static void Finish(TBackup& entry) { entry.Engine().FThread->WaitParked(); }
};

} // namespace

TEST_F(RunThreadTest, ARunMakesBothPassesAndEndsWithItsReport) {
    auto daily = Task("Daily");
    daily->Engine().Start(kBackupOperation);
    Finish(*daily);
    EXPECT_EQ(passes.passes, (std::vector<std::string>{"Daily size-only", "Daily real"}));
    // A task shows the waiting text before it gets its turn, even when no other task runs.
    EXPECT_TRUE(host.Saw("Daily: Waiting for tasks to complete ... "));
    EXPECT_TRUE(host.Saw("Daily: Processing..."));
    EXPECT_EQ(host.ended, std::vector<std::string>{"Daily: Successful"});
    EXPECT_EQ(daily->Engine().Command(), "") << "idle again";
    const std::string log = test::ReadFile(daily->Task().Log().FileName());
    EXPECT_NE(log.find("Transferred Files: 2"), std::string::npos) << log;
}

// First is held mid-pass, so Second and Third must wait. Second is stopped while it waits and must
// end without running a pass. Third must then run after First, and all three must report an end.
TEST_F(RunThreadTest, ASecondTaskWaitsForTheFirstAndAStoppedWaiterBlocksNobody) {
    auto first = Task("First"), second = Task("Second"), third = Task("Third");
    passes.hold = true;
    first->Engine().Start(kBackupOperation);
    passes.WaitHolding();
    second->Engine().Start(kBackupOperation);
    third->Engine().Start(kBackupOperation);
    // Gives Second and Third time to reach their waiting state before the checks.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(host.Saw("Second: Waiting for tasks to complete ... "));
    const ProgressCell waiting = ProgressCellOf(third->Engine().Snapshot());
    EXPECT_FALSE(waiting.Bar) << "no 0 % bar while it waits its turn";
    EXPECT_EQ(waiting.Text, "Waiting for tasks to complete ... ");
    second->Engine().RequestStop(); // stopped while it waits
    Finish(*second);
    passes.Release();
    Finish(*first);
    Finish(*third);
    EXPECT_EQ(passes.passes, (std::vector<std::string>{"First size-only", "First real",
                                                       "Third size-only", "Third real"}));
    EXPECT_TRUE(host.Saw("Second: " + WithoutLeadingBlanks(Msg("_Stopped"))));
    EXPECT_EQ(host.ended.size(), 3u);
}

TEST_F(RunThreadTest, TheThreadRunsAtTheTasksPriority) {
    auto task = Task("Low");
    task->Task().FGeneral.Priority = "Low";
    const int base = ::getpriority(PRIO_PROCESS, 0);
    task->Engine().Start(kBackupOperation);
    Finish(*task);
    // "Low" adds 5 to the program's own nice value, capped at 19, the highest nice value.
    EXPECT_EQ(passes.nice, std::min(base + 5, 19));
    task->Task().FGeneral.Priority = "Normal";
    task->Engine().Start(kBackupOperation);
    Finish(*task);
    // A later run at "Normal" sets the thread back to the base value, so one run's priority does
    // not carry over.
    EXPECT_EQ(passes.nice, base) << "back to the program's own";
}

TEST_F(RunThreadTest, ErrorsAbortsAndStopsEndTheRunWithTheirOutcome) {
    auto task = Task("Task");
    passes.failWith = "Not enough free space on destination";
    task->Engine().Start(kBackupOperation);
    Finish(*task);
    // A failure in the real pass ends the run with errors, and its message is written to the log.
    EXPECT_EQ(host.ended.back(), "Task: Operation finished with error(s)");
    EXPECT_NE(test::ReadFile(task->Task().Log().FileName()).find("Not enough free space"),
              std::string::npos);
    passes.failWith = Msg("_Aborted"); // the cancellation marker
    task->Engine().Start(kBackupOperation);
    Finish(*task);
    // The aborted text is joined to "Operation" with no extra blank.
    EXPECT_EQ(host.ended.back(), "Task: Operation" + Msg("_Aborted"));
    passes.failWith.clear();
    passes.stopInPrescan = true;
    passes.passes.clear();
    task->Engine().Start(kBackupOperation);
    Finish(*task);
    // Stopping during the size-only pass skips the real pass, and the status is the stopped text
    // without its leading blanks.
    EXPECT_EQ(passes.passes, std::vector<std::string>{"Task size-only"}) << "no real pass";
    EXPECT_EQ(host.ended.back(), "Task: " + WithoutLeadingBlanks(Msg("_Stopped")));
}
