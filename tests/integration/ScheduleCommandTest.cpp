/*
 * Starts the scheduler as a child process for a task edited to run at start-up, then checks four
 * things: the task runs, a second scheduler exits 2 while the first is still alive, SIGINT ends
 * the first with 0 and leaves the next run time at start-up, and an unknown switch gives 64.
 */
#include "TaskSpec.h"
#include "support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvo::test;

namespace {

using ScheduleCommandTest = CliRunTest;

// Polls every 50 milliseconds for up to 15 seconds and answers the condition's last value, so a
// condition that turns true at the deadline still passes.
bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

} // namespace

TEST_F(ScheduleCommandTest, TheSchedulerRunsStartupTasksAndOnlyOnceAtATime) {
    TaskSpec spec = Spec();
    spec.edits = {
        {"<SNotScheduled>true</SNotScheduled>", "<SNotScheduled>false</SNotScheduled>"},
        {"<SWindowsStartup>false</SWindowsStartup>", "<SWindowsStartup>true</SWindowsStartup>"}};
    Import(spec);
    ChildProcess scheduler({KELVO_CLI, "--home", home, "schedule", "/startup"},
                           {{"XDG_CONFIG_HOME", home + "/config"}});
    EXPECT_EQ(scheduler.Line(), "Scheduling 1 tasks; Ctrl+C ends the scheduler.\n");
    EXPECT_TRUE(WaitFor([&] { return Tree(Stored("DocsSet")).size() == 3; }))
        << "the start-up task ran";
    const ProcessResult second = Cli({"schedule"});
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_NE(second.err.find("Another scheduler is running"), std::string::npos) << second.err;
    scheduler.Signal(SIGINT);
    EXPECT_EQ(scheduler.Wait(), 0);
    EXPECT_NE(ReadFile(TaskFile("Docs")).find("<NextRunTime> At Next StartUp.</NextRunTime>"),
              std::string::npos)
        << ReadFile(TaskFile("Docs"));
    EXPECT_EQ(Cli({"schedule", "/other"}).exitCode, 64);
}
