/*
 * Checks ProgressCellOf, which turns a RunSnapshot into a bar percentage or a plain status text,
 * and takes snapshots from a second thread while a real backup writes the run, so a race tool can
 * see unguarded shared state.
 */
#include "engine/RunSnapshot.h"
#include "engine/Backup.h"
#include "log/MessageTable.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvo;

TEST(ProgressCellTest, TheBarShowsTheShareDoneAndIdleTasksTheirStatus) {
    struct Case {
        bool busy;
        std::string status;
        int64_t total, transferred;
        bool bar;
        std::string text;
    };
    const std::string waiting = Msg("BACKUP_MESS_WAITING");
    // An idle task shows its last status and a waiting one its wait text, neither with a bar. A
    // missing total gives 0 % instead of dividing. A negative count holds the percentage itself,
    // and results are truncated and capped at 100. Sizes near 2^62 give 50 % without overflowing.
    const Case cases[] = {
        {false, "", 0, 0, false, "Successful"},
        {true, waiting, 100, 50, false, waiting},
        {true, "Copying", 0, 0, true, "0 %"},      // sizes not known yet
        {true, "Copying", 0, 500, true, "0 %"},    // no total: never a division
        {true, "Copying", 300, 100, true, "33 %"}, // truncated
        {true, "Copying", 100, 150, true, "100 %"},
        {true, "Copying", 100, -37, true, "37 %"}, // the count holds the percentage
        {true, "Copying", 100, -250, true, "100 %"},
        {true, "Copying", int64_t{1} << 62, int64_t{1} << 61, true, "50 %"}, // no overflow
    };
    for (const Case& c : cases) {
        RunSnapshot run;
        run.Busy = c.busy;
        // A run shows its status while it waits, the last one when idle.
        run.TaskStatus = c.busy ? c.status : "Successful";
        run.StatusText = "Last status: Successful";
        run.TotalSize = c.total;
        run.Transferred = c.transferred;
        const ProgressCell cell = ProgressCellOf(run);
        EXPECT_EQ(cell.Bar, c.bar) << c.text;
        EXPECT_EQ(cell.Text, c.text) << c.total << " " << c.transferred;
        if (cell.Bar) {
            // The bar's number and its text must always agree.
            EXPECT_EQ(std::to_string(cell.Percent) + " %", cell.Text);
        }
    }
}

// A window reads the run many times a second while the worker writes it;
// run under ThreadSanitizer this shows no race.
TEST(RunSnapshotTest, AReaderTakesSnapshotsWhileARealBackupRuns) {
    const std::string tasks = test::MakeTempFolder("snap") + "/";
    const std::string source = test::MakeTempFolder("source");
    // 200 files of 5000 to 5199 bytes give the run enough work for the reader to take snapshots
    // during it.
    for (int i = 0; i < 200; ++i)
        test::WriteFile(source + "/f" + std::to_string(i), std::string(5000 + i, 'x'));
    TaskEnvironment environment{tasks, {}, &SystemClock()};
    TBackup entry(tasks, "Snap", environment);
    KBT& task = entry.Task();
    task.FGeneral.ArchiveFolderName = "SnapSet";
    task.FDestination.Folder.SetPath(test::MakeTempFolder("dest"));
    task.FSource.Folders.push_back(std::make_unique<TDir>(1));
    task.FSource.Folders.back()->SetPath(source);
    ASSERT_TRUE(task.Save(false));
    test::QuietRunHost host;
    entry.Engine().SetHost(&host);
    std::atomic<bool> done{false};
    int percentSeen = 0, snapshots = 0;
    // Reads as fast as it can until the run is idle; no snapshot may show more than 100 %.
    std::thread reader([&] {
        while (!done) {
            const RunSnapshot run = entry.Engine().Snapshot();
            const ProgressCell cell = ProgressCellOf(run);
            EXPECT_LE(cell.Percent, 100);
            percentSeen = std::max(percentSeen, cell.Percent);
            ++snapshots;
        }
    });
    entry.StartRun();
    entry.Engine().WaitIdle();
    done = true;
    reader.join();
    const RunSnapshot after = entry.Engine().Snapshot();
    EXPECT_FALSE(after.Busy);
    EXPECT_EQ(after.TaskStatus, Msg("_Successful"));
    EXPECT_EQ(after.FilesTransferred, 200);
    // After a complete run every byte counted in the total has been transferred.
    EXPECT_EQ(after.TotalSize, after.Transferred);
    EXPECT_GT(snapshots, 0);
}
