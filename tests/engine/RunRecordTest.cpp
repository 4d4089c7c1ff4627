/*
 * Checks RunRecord, which keeps each task's last result and last success on disk and marks a run
 * as unfinished from Begin until Note. A run killed in between shows a "did not end" text until a
 * later run notes its end, and a TBackup loaded from that folder shows it as its status.
 */
#include "app/RunRecord.h"
#include "engine/Backup.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

TEST(RunRecordTest, ARunThatNeverEndedSaysSoUntilTheNextOneEnds) {
    const std::string tasks = MakeTempFolder() + "/";
    ASSERT_TRUE(RunRecord::Note(tasks, "Docs", "Successful", true));
    const std::string success = RunRecord::Read(tasks, "Docs").LastSuccess;
    // The program is killed during the next run: it never notes its end.
    ASSERT_TRUE(RunRecord::Begin(tasks, "Docs"));
    RunRecord record = RunRecord::Read(tasks, "Docs");
    EXPECT_FALSE(record.Unfinished.empty());
    EXPECT_EQ(record.LastResult, RunRecord::UnfinishedText(record.Unfinished));
    EXPECT_NE(record.LastResult.find("did not end"), std::string::npos);
    // An unfinished run changes the last result but not the last success.
    EXPECT_EQ(record.LastSuccess, success); // the last success stays what it was
    // Noting an end clears the unfinished mark and stores the new result, here a failure.
    ASSERT_TRUE(RunRecord::Note(tasks, "Docs", "Operation finished with error(s)", false));
    record = RunRecord::Read(tasks, "Docs");
    EXPECT_TRUE(record.Unfinished.empty());
    EXPECT_EQ(record.LastResult, "Operation finished with error(s)");
}

TEST(RunRecordTest, ATaskShowsHowItsLastRunEndedWhenLoaded) {
    const std::string tasks = MakeTempFolder() + "/";
    TaskEnvironment environment{tasks, {}};
    {
        // A task with no record shows an empty status.
        TBackup fresh(tasks, "Docs", environment);
        EXPECT_EQ(fresh.Engine().TaskStatus(), "");
    }
    RunRecord::Note(tasks, "Docs", "Successful", true);
    RunRecord::Begin(tasks, "Docs");
    TBackup loaded(tasks, "Docs", environment);
    EXPECT_NE(loaded.Engine().TaskStatus().find("did not end"), std::string::npos);
}
