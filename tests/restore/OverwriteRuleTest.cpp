/*
 * Tests the rule that decides, file by file during a restore pass, whether an existing target is
 * overwritten. AnsweringHost replays overwrite and retry answers queued by the test and records
 * every question. The fixture wires that host into a task's engine. The tests check that No to all
 * and Yes to all hold until Reset, that each skip is logged, and that a failed copy asks to retry.
 * They also check that Cancel throws and that kept files are reported once as a single warning.
 */
#include "restore/OverwriteRule.h"
#include "engine/Backup.h"
#include "log/MessageTable.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"

#include <deque>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;

namespace {

// Gives the answers the test lined up and records the questions.
struct AnsweringHost : test::QuietRunHost {
    // Answers are taken from the front; front() on an empty deque is undefined, so each test
    // queues at least as many answers as the questions it causes.
    std::deque<OverwriteAnswer> overwrite;
    std::deque<RetryAnswer> retry;
    std::vector<std::string> asked, reasons;
    OverwriteAnswer AskOverwrite(TBackup&, const std::string& target) override {
        asked.push_back("overwrite " + target);
        const OverwriteAnswer answer = overwrite.front();
        overwrite.pop_front();
        return answer;
    }
    RetryAnswer AskRetry(TBackup&, const std::string& target, const std::string& reason) override {
        asked.push_back("retry " + target);
        reasons.push_back(reason);
        const RetryAnswer answer = retry.front();
        retry.pop_front();
        return answer;
    }
};

class OverwriteRuleTest : public ::testing::Test {
protected:
    std::string tasks = test::MakeTempFolder("tasks") + "/";
    std::string folder = test::MakeTempFolder("files");
    TaskEnvironment environment{tasks, {}, &SystemClock()};
    TBackup entry{tasks, "Rule", environment};
    AnsweringHost host;
    // The rule takes the engine of entry, which is declared and so constructed before it.
    OverwriteRule rule{entry.Engine()};

    void SetUp() override {
        // The engine is prepared and given the answering host before any Copy, because every
        // question goes through the host.
        entry.Engine().PrepareThread();
        entry.Engine().SetHost(&host);
        test::WriteFile(folder + "/new", "newer");
        for (const char* name : {"/t1", "/t2", "/t3"})
            test::WriteFile(folder + name, "old");
    }
    // Reads the whole task log so tests can look for the lines the rule wrote.
    std::string Log() { return test::ReadFile(entry.Task().Log().FileName()); }
};

} // namespace

TEST_F(OverwriteRuleTest, NoToAllAndYesToAllHoldForThePassAndEverySkipIsLogged) {
    // The first No skips t1, and No to all skips t2 and t3 without a third question.
    host.overwrite = {OverwriteAnswer::No, OverwriteAnswer::NoToAll};
    for (const char* name : {"/t1", "/t2", "/t3"})
        EXPECT_FALSE(rule.Copy(folder + "/new", folder + name));
    EXPECT_EQ(host.asked.size(), 2u) << "No to all asks no more";
    for (const char* name : {"/t1", "/t2", "/t3"}) {
        EXPECT_EQ(test::ReadFile(folder + name), "old");
        EXPECT_NE(Log().find("|Skipped Existing file: " + folder + name + "|"), std::string::npos);
    }
    // A target that does not exist is copied without a question and returns true, even after No to
    // all.
    EXPECT_TRUE(rule.Copy(folder + "/new", folder + "/t4")) << "a new file is not asked about";

    // Reset ends the pass, so the earlier No to all no longer holds.
    rule.Reset();
    host.asked.clear();
    host.overwrite = {OverwriteAnswer::Yes, OverwriteAnswer::YesToAll};
    for (const char* name : {"/t1", "/t2", "/t3"})
        EXPECT_TRUE(rule.Copy(folder + "/new", folder + name));
    EXPECT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(test::ReadFile(folder + "/t3"), "newer");

    rule.Reset();
    // t1 was overwritten above, so it is made old again to cause a question.
    test::WriteFile(folder + "/t1", "old");
    host.overwrite = {OverwriteAnswer::Cancel};
    // Cancel is reported by throwing runtime_error out of Copy.
    EXPECT_THROW(rule.Copy(folder + "/new", folder + "/t1"), std::runtime_error);
}

TEST_F(OverwriteRuleTest, AFailedCopyIsRetriedSkippedOrEndsTheRunAndNeverCostsTheOldFile) {
    // A folder where the file should go: every copy fails.
    ::mkdir((folder + "/busy").c_str(), 0755);
    test::WriteFile(folder + "/busy/inside", "kept");
    // The first Copy uses one Yes and two retry answers: Yes retries and No skips, so it returns
    // false. The second Copy uses the other Yes and the Cancel.
    host.overwrite = {OverwriteAnswer::Yes, OverwriteAnswer::Yes};
    host.retry = {RetryAnswer::Yes, RetryAnswer::No, RetryAnswer::Cancel};
    EXPECT_FALSE(rule.Copy(folder + "/new", folder + "/busy"));
    EXPECT_EQ(host.asked,
              (std::vector<std::string>{"overwrite " + folder + "/busy",
                                        "retry " + folder + "/busy", "retry " + folder + "/busy"}));
    // The log names the target and, in parentheses, the reason the destination could not be
    // written.
    EXPECT_NE(Log().find("|Could not create destination file: " + folder + "/busy (destination: "),
              std::string::npos)
        << Log();
    // The question and the end of the run say why the file cannot be written.
    ASSERT_FALSE(host.reasons.empty());
    EXPECT_NE(host.reasons.front().find("destination: "), std::string::npos)
        << host.reasons.front();
    EXPECT_THROW(rule.Copy(folder + "/new", folder + "/busy"), std::runtime_error);
    // The abort line repeats the reason that the last retry question carried.
    EXPECT_NE(Log().find("|Operation aborted because of file in use: " + folder + "/busy (" +
                         host.reasons.back() + ")|"),
              std::string::npos)
        << Log();
    EXPECT_EQ(test::ReadFile(folder + "/busy/inside"), "kept");
    // Only the original files and the untouched directory remain, so failed attempts leave no
    // temporary file.
    EXPECT_EQ(test::ListFolder(folder), (std::vector<std::string>{"busy", "new", "t1", "t2", "t3"}))
        << "no temporary file stays";
}

TEST_F(OverwriteRuleTest, KeptFilesAreCountedOnceAndTheSameFileIsNoConflict) {
    // Same size and time as the file restored: left alone, unasked, uncounted.
    test::WriteFile(folder + "/same", "newer");
    struct stat facts {};
    ::stat((folder + "/new").c_str(), &facts);
    // The source's modification time is used for both the access and the modification time.
    const timespec times[2] = {facts.st_mtim, facts.st_mtim};
    ::utimensat(AT_FDCWD, (folder + "/same").c_str(), times, 0);
    // Gives the engine run lists, where ReportKept adds its warning.
    entry.Engine().AttachRunLists();
    // The queued No to all is not used for "same"; it answers the question for t1, then t2 and t3
    // are skipped unasked, so three files are kept.
    host.overwrite = {OverwriteAnswer::NoToAll};
    EXPECT_FALSE(rule.Copy(folder + "/new", folder + "/same"));
    EXPECT_TRUE(host.asked.empty());
    for (const char* name : {"/t1", "/t2", "/t3"})
        EXPECT_FALSE(rule.Copy(folder + "/new", folder + name));
    rule.ReportKept();
    // A second report in the same pass adds nothing.
    rule.ReportKept(); // once per pass
    const std::string log = Log();
    const std::string count =
        "3 files that were there already were kept; they are listed in the log.";
    EXPECT_NE(log.find(count), std::string::npos) << log;
    // find equal to rfind means the line occurs exactly once.
    EXPECT_EQ(log.find(count), log.rfind(count));
    EXPECT_EQ(log.find("Skipped Existing file: " + folder + "/same"), std::string::npos);
    // The run lists are read under their own lock.
    std::lock_guard lock(entry.Engine().FThread->FRunLists.Lock);
    EXPECT_EQ(entry.Engine().FThread->FRunLists.Warnings, (std::vector<std::string>{count}))
        << "one warning, not one per file";
}
