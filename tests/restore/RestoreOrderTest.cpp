/*
 * Tests turning a restore order into a prepared restore and the texts the restore window shows. An
 * order names a backup set, chosen paths, a target and whether folders are kept. The fixture makes
 * one backup task over two small files and runs it once, so a backup set exists. PrepareRestore
 * accepts an order or throws runtime_error with the reason, and StartPreparedRestore runs the
 * accepted result. Further tests take in a task file from outside and check the rows, set choices
 * and result texts from RestoreChoices.
 */
#include "restore/RestoreOrder.h"
#include "app/Options.h"
#include "app/TaskRegistryHost.h"
#include "engine/Backup.h"
#include "engine/Backups.h"
#include "log/MessageTable.h"
#include "platform/AutostartEntry.h"
#include "platform/Environment.h"
#include "restore/ExternalTask.h"
#include "restore/RestoreChoices.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kelvo;

namespace {

// An empty set name and no paths mean the whole newest set; folders are kept unless told
// otherwise.
RestoreOrder Order(std::string set, std::vector<std::string> paths = {}, std::string target = {},
                   bool keepFolders = true) {
    RestoreOrder order;
    order.Set = std::move(set);
    order.Paths = std::move(paths);
    order.Target = std::move(target);
    order.KeepFolders = keepFolders;
    return order;
}

struct ReportHost : test::QuietRunHost {
    std::string status;
    // Keeps the status of the last finished run for the tests to check.
    void RunEnded(TBackup&, const ReportOutcome& report) override { status = report.TaskStatus; }
};

class RestoreOrderTest : public ::testing::Test {
protected:
    std::string home = test::MakeTempFolder("home") + "/";
    std::string tasks = home + "Tasks/";
    std::string source = test::MakeTempFolder("source");
    std::string backup = test::MakeTempFolder("backup");
    TOptions options{test::MakeTempFolder("options"), "ann", TheAutostartEntry()};
    TaskEnvironment environment{tasks, {}, &SystemClock(), &options};
    std::unique_ptr<TBackup> made; // after the tasks folder
    // made is assigned inside this initializer and declared before entry, so entry refers to the
    // object made owns; MakeEntry creates the tasks folder before building it.
    TBackup& entry = *(made = MakeEntry());
    ReportHost host;

    void SetUp() override {
        test::WriteFile(source + "/a.txt", "alpha");
        test::WriteFile(source + "/b.txt", "beta");
        KBT& task = entry.Task();
        task.FGeneral.Type = 0;
        task.FGeneral.Name = task.FGeneral.ArchiveFolderName = "Docs";
        task.FDestination.Folder.SetPath(backup);
        task.FSource.Folders.push_back(std::make_unique<TDir>(1));
        task.FSource.Folders.back()->SetPath(source);
        ASSERT_TRUE(task.Save(false));
        entry.Engine().SetHost(&host);
        entry.StartRun();
        entry.Engine().WaitIdle();
        // Later tests rely on this first successful backup set.
        ASSERT_EQ(host.status, Msg("_Successful"));
    }
    std::unique_ptr<TBackup> MakeEntry() {
        CreateFolders(tasks);
        return std::make_unique<TBackup>(tasks, "Docs", environment);
    }
    // Gives the refusal text, or "(accepted)" when PrepareRestore does not throw.
    std::string Refusal(const RestoreOrder& order) {
        try {
            PrepareRestore(entry.Task(), order);
            return "(accepted)";
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }
};

} // namespace

TEST_F(RestoreOrderTest, AnOrderIsRefusedWholeWithItsReasonBeforeAnythingStarts) {
    EXPECT_NE(Refusal(Order("Monday")).find("keeps no backup set named \"Monday\""),
              std::string::npos);
    const std::string missing =
        Refusal(Order("", {source + "/a.txt", source + "/gone.txt", source + "/new.txt"}));
    EXPECT_NE(missing.find("\"" + source + "/gone.txt\" is not in the backup of \"Docs\""),
              std::string::npos)
        << missing;
    EXPECT_NE(missing.find("\"" + source + "/new.txt\""), std::string::npos) << "each one named";
    EXPECT_EQ(missing.find("/a.txt\""), std::string::npos) << "only the missing";
    // Type 1 makes the task a synchronization, and even an empty order is then refused.
    entry.Task().FGeneral.Type = 1;
    EXPECT_NE(Refusal({}).find("is a synchronization task"), std::string::npos);
}

TEST_F(RestoreOrderTest, WholeAndChosenRestoresGoWhereTheOrderSays) {
    // An empty order means the whole set in its original places, with no stack and no chosen
    // paths.
    const PreparedRestore whole = PrepareRestore(entry.Task(), {});
    EXPECT_TRUE(whole.Chosen.empty());
    EXPECT_FALSE(whole.Stack);
    EXPECT_TRUE(whole.KeepFolders) << "the original places keep their paths";
    const std::string elsewhere = test::MakeTempFolder("elsewhere");
    const PreparedRestore chosen =
        PrepareRestore(entry.Task(), Order("", {source + "/b.txt"}, elsewhere, false));
    ASSERT_EQ(chosen.Chosen.size(), 1u);
    // This call runs in the test thread, so the status is checked without waiting.
    StartPreparedRestore(entry, chosen); // in this thread
    EXPECT_EQ(test::ListFolder(elsewhere), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(host.status, Msg("_Successful"));

    const std::string all = test::MakeTempFolder("all");
    // With folders kept, the full source path is rebuilt under the target: all + source +
    // "/a.txt".
    StartPreparedRestore(entry, PrepareRestore(entry.Task(), Order("", {}, all)));
    entry.Engine().WaitIdle();
    EXPECT_EQ(test::ReadFile(all + source + "/a.txt"), "alpha");
}

TEST_F(RestoreOrderTest, ATaskTakenInStaysOnlyWhenRestoredAndWanted) {
    TaskRegistryHost registryHost;
    TBackups backups(home, "ann", environment, registryHost);
    // The task file is copied into the backup folder and removed from the tasks folder, so it can
    // only be taken in from outside.
    test::WriteFile(backup + "/Docs.kbt", test::ReadFile(entry.Task().FileName()));
    ::unlink(entry.Task().FileName().c_str());
    struct Case {
        bool restored, keep, stays;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        const TakenInTask taken = ImportForRestore(backups, backup + "/Docs.kbt",
                                                   [](const std::string&) { return true; });
        ASSERT_TRUE(taken.Entry);
        EXPECT_EQ(SettleTakenIn(backups, taken, c.restored, c.keep), c.stays);
        EXPECT_EQ(backups.Find("Docs") != nullptr, c.stays);
        if (c.stays)
            backups.Delete(backups.Find("Docs"));
    }
}

TEST_F(RestoreOrderTest, TheWindowListsBackupTasksWithTheirSetsNewestFirst) {
    TaskRegistryHost registryHost;
    TBackups backups(home, "ann", environment, registryHost);
    backups.LoadProject(false);
    TBackup* docs = backups.Add(entry.Task().FileName());
    ASSERT_TRUE(docs);
    // CreateDate is a day number that the caption shows as day/month/year.
    docs->Task().FGeneral.CreateDate = 46005; // 14/12/2025
    KBT mirror(tasks, "Mirror");
    mirror.FGeneral.Type = 1;
    mirror.FGeneral.Name = "Mirror";
    ASSERT_TRUE(mirror.Save(false));
    ASSERT_TRUE(backups.Add(mirror.FileName()));
    // The synchronization task has no row; only backup tasks are listed.
    const auto rows = RestoreChoices::TaskRows(backups);
    ASSERT_EQ(rows.size(), 1u) << "a synchronization keeps no backup";
    EXPECT_EQ(rows[0].Entry, docs);
    EXPECT_EQ(rows[0].Caption, "Docs [ Created on: 14/12/2025 ]");
    EXPECT_EQ(rows[0].LastRun, "Last run time: " + docs->Task().FGeneral.LastRunTime);
    // A zero CreateDate leaves the caption as the bare name.
    docs->Task().FGeneral.CreateDate = 0; // a file that never said
    EXPECT_EQ(RestoreChoices::TaskRows(backups)[0].Caption, "Docs");
    const auto details = RestoreChoices::DetailsOf(docs->Task());
    EXPECT_EQ(details.Location, backup);
    EXPECT_EQ(details.ArchiveName, "Docs");

    // Stacked: every set can be chosen, the newest first and by default.
    KBT& task = entry.Task();
    // With stacking, each further run adds a set, so two runs plus the first set give three
    // choices.
    task.FGeneral.SetCollision = "stack";
    ASSERT_TRUE(task.Save(false));
    for (int run = 0; run < 2; ++run) {
        entry.StartRun();
        entry.Engine().WaitIdle();
    }
    const auto choices = RestoreChoices::SetChoices(task);
    ASSERT_EQ(choices.size(), 3u);
    // An empty name stands for the newest set, which comes first.
    EXPECT_EQ(choices[0].Name, "");
    EXPECT_EQ(choices[0].Text.rfind("Newest: ", 0), 0u) << choices[0].Text;
    EXPECT_EQ(choices[2].Name, "Docs") << "the first set, before stacking";
    for (const auto& choice : choices)
        EXPECT_NE(choice.Text.find("(written "), std::string::npos) << choice.Text;
    // The second choice is the first entry in Stacks, which is the oldest stacked set.
    const PreparedRestore older = PrepareRestore(task, Order(choices[1].Name));
    EXPECT_EQ(older.Stack, task.FDestination.Stacks.front());

    EXPECT_EQ(RestoreChoices::TargetLine(""), "Restoring to original location.");
    EXPECT_EQ(RestoreChoices::TargetLine("/srv"), "Restoring to /srv");
    EXPECT_EQ(RestoreChoices::FinishedText(" stopped by user!"),
              "Restore operation finished - stopped by user!");
    const std::vector<std::string> lines = {"Total Files: 3", "WARNING: busy.txt was busy",
                                            "ERROR:  /x: No space left on device",
                                            "ERROR:  /y: No space left on device"};
    // With a limit of 2, only the WARNING and ERROR lines are listed: 3 of them, so 2 are shown
    // and "1 more" is counted. The "Total Files" line is left out.
    EXPECT_EQ(RestoreChoices::ResultText("Operation finished with error(s)", lines, 2),
              "Restore operation finished - Operation finished with error(s)!\n\n"
              "WARNING: busy.txt was busy\nERROR:  /x: No space left on device\n"
              "... and 1 more: the task's log holds them all.");
    // Without warnings or errors only the heading is returned.
    EXPECT_EQ(RestoreChoices::ResultText("Successful", {"Total Files: 3"}),
              "Restore operation finished - Successful!");
    EXPECT_EQ(RestoreChoices::NothingChosen(true, false),
              "Please select an external Backup File (.KBT) for Restore operation!");
    EXPECT_EQ(RestoreChoices::NothingChosen(false, false),
              "Please select a backup task for Restore operation!");
    // With the second argument true there is no message.
    EXPECT_EQ(RestoreChoices::NothingChosen(false, true), std::nullopt);
}
