/*
 * Runs the session control and the shutdown watch against a private system-type D-Bus daemon and a
 * fake logind helper that appends each call it gets to a record file, so tests can read back
 * exactly which requests were made. SetUp starts the bus, reads its address from the daemon's
 * output, then starts the helper and waits for its ready line. TearDown stops the helper before
 * the bus. Each test sets KELVOBACKUP_NO_POWER, empty or to 1, to decide whether power actions are
 * made.
 */
#include "platform/posix/LogindSessionControl.h"
#include "platform/ShutdownWatch.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvo;

namespace {

// A private bus with a fake logind on it. The control under test is given the
// bus's address, so no call can ever reach the machine's own logind.
class LogindSessionControlTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("bus");
    std::string record = folder + "/calls.txt";
    std::unique_ptr<test::ChildProcess> daemon, login1;
    std::string address;

    void SetUp() override {
        // The bus listens on a socket in the temp folder, uses EXTERNAL authentication and lets
        // anyone own names and send or receive, so the helper may claim the logind name.
        test::WriteFile(folder + "/bus.conf",
                        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                        "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                        "busconfig.dtd\">\n<busconfig><type>system</type>"
                        "<listen>unix:path=" +
                            folder +
                            "/socket</listen><auth>EXTERNAL</auth>"
                            "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                            "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy>"
                            "</busconfig>\n");
        daemon = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            "/usr/bin/dbus-daemon", "--config-file=" + folder + "/bus.conf", "--nofork",
            "--print-address=1"});
        // The daemon prints its address on stdout as one line ending in a newline, which pop_back
        // strips.
        address = daemon->Line();
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
        address.pop_back();
        login1 = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{FAKE_LOGIN1, address, record});
        // Waiting for this line means the helper owns the logind name before any test call is
        // made.
        ASSERT_EQ(login1->Line(), "ready\n");
    }
    void TearDown() override {
        // The helper goes first, while the bus it is connected to still exists.
        login1.reset();
        daemon.reset();
    }
};

} // namespace

TEST_F(LogindSessionControlTest, AsksLogindToEndTheSessionOrPowerOff) {
    test::ScopedEnv allowed("KELVOBACKUP_NO_POWER", "");
    LogindSessionControl control(address);
    {
        test::ScopedEnv session("XDG_SESSION_ID", "c7");
        // With a session id in the environment, the control terminates that session by its id.
        EXPECT_TRUE(control.LogOff());
    }
    {
        test::ScopedEnv session("XDG_SESSION_ID", ""); // asks logind for our session
        // With no session id, the control asks logind for its session object and terminates that
        // object, which gives the second line of the record.
        EXPECT_TRUE(control.LogOff());
    }
    EXPECT_TRUE(control.PowerOff());
    EXPECT_EQ(test::ReadFile(record), "TerminateSession c7\n"
                                      "Session.Terminate /org/freedesktop/login1/session/_31\n"
                                      "PowerOff false\n");
}

TEST_F(LogindSessionControlTest, DoesNothingWhilePowerActionsAreDisabled) {
    test::ScopedEnv disabled("KELVOBACKUP_NO_POWER", "1");
    LogindSessionControl control(address);
    EXPECT_FALSE(control.LogOff());
    EXPECT_FALSE(control.PowerOff());
    // No call reached the helper, so the record file was never created.
    EXPECT_FALSE(test::Exists(record));
}

TEST_F(LogindSessionControlTest, ReportsFailureWhenNoLogindAnswers) {
    test::ScopedEnv allowed("KELVOBACKUP_NO_POWER", "");
    // With the helper gone, nobody owns the logind name, so the call fails.
    login1.reset();
    LogindSessionControl control(address);
    EXPECT_FALSE(control.PowerOff());
    // A socket that does not exist fails when the connection is made.
    LogindSessionControl nowhere("unix:path=" + folder + "/no-such-socket");
    EXPECT_FALSE(nowhere.LogOff());
}

TEST_F(LogindSessionControlTest, TheEndOfTheSessionWaitsForTheShutdownTasks) {
    std::atomic<bool> ran{false};
    auto watch = WatchForShutdown(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            test::WriteFile(folder + "/tasks.txt", "ran");
            ran = true;
        },
        address);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls the record every 20 ms, for up to 5 seconds, until the helper sees the inhibitor
    // released.
    while (test::ReadFile(record).find("released") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ran);
    // The callback sleeps 200 ms before it finishes, so "released" following "PrepareForShutdown"
    // shows the inhibitor was held until the tasks ended.
    EXPECT_EQ(test::ReadFile(record), "Inhibit shutdown delay\nPrepareForShutdown true\nreleased\n")
        << "the inhibitor is let go only after the tasks ran";
    watch.reset();
}
