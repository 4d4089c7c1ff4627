#include "TaskSpec.h"

#include "support/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvo;
using namespace kelvo::test;

namespace {

using LogCommandTest = CliRunTest;

std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The text of a log line "channel|kind|time|text|"; a report's further
// lines are plain text.
std::string EntryText(std::string line) {
    line.pop_back(); // "\n"
    if (line.size() < 2 || line.back() != '|')
        return line;
    line.pop_back();
    return line.substr(line.rfind('|') + 1);
}

} // namespace

TEST_F(LogCommandTest, PrintsTheTaskLogWholeOrItsLastLines) {
    Import(Spec());
    ASSERT_EQ(Run("Docs").exitCode, 0);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const ProcessResult whole = Cli({"log", "Docs"});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    // The command's own loading of the tasks is logged after it read the file.
    const std::string file = WithoutCarriageReturns(ReadFile(home + "/Tasks/Docs.log"));
    EXPECT_EQ(file.substr(0, whole.out.size()), whole.out);
    EXPECT_NE(whole.out.find("|endg|\n"), std::string::npos) << whole.out;

    const ProcessResult tail = Cli({"log", "Docs", "--tail", "3"});
    EXPECT_EQ(tail.exitCode, 0);
    const std::vector<std::string> lines =
        Lines(WithoutCarriageReturns(ReadFile(home + "/Tasks/Docs.log")));
    EXPECT_EQ(Lines(tail.out), std::vector<std::string>(lines.end() - 3, lines.end()));
    EXPECT_EQ(Cli({"log", "Docs", "--tail", "0"}).out, "");
    EXPECT_EQ(Cli({"log", "Nobody"}).exitCode, 64);
}

TEST_F(LogCommandTest, FollowPrintsEachNewLineOnceUntilStopped) {
    Import(Spec());
    for (int run = 0; run < 3; ++run)
        ASSERT_EQ(Run("Docs").exitCode, 0);
    // A log cut to its size limit at every entry is followed as well: a run
    // writes less than the 2 KB it keeps, so no line is cut before it is read.
    for (const std::string limit : {"false", "true"}) {
        SCOPED_TRACE(limit);
        ASSERT_EQ(Cli({"options", "set", "LimitLog=" + limit, "LimitLogSize=2"}).exitCode, 0);
        ChildProcess follower({"/usr/bin/timeout", "60", KELVO_CLI, "--home", home, "log", "Docs",
                               "--tail", "1", "--follow"},
                              {{"XDG_CONFIG_HOME", home + "/config"}});
        ASSERT_NE(follower.Line(), "") << "the last line, once the log is read";
        // Entries carry the second they were written in: a run within the
        // second of the last one may write the very lines it wrote, and a log
        // cut at every entry then reads as it did before.
        const time_t now = ::time(nullptr);
        while (::time(nullptr) == now)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(Run("Docs").exitCode, 0);
        std::vector<std::string> added;
        for (std::string line; added.empty() || added.back() != "endg";) {
            line = follower.Line();
            ASSERT_NE(line, "") << "the run's end never came";
            added.push_back(EntryText(line));
        }
        EXPECT_EQ(std::count(added.begin(), added.end(), "startg"), 1)
            << ::testing::PrintToString(added);
        if (limit == "true") {
            EXPECT_LT(ReadFile(home + "/Tasks/Docs.log").size(), 2500u) << "the log was cut";
        }
        follower.Signal(SIGTERM);
        EXPECT_EQ(follower.Wait(), 0);
    }
}
