/*
 * Tests of the backup engine: pure helpers that name stacked sets and stored paths, direct calls
 * on a PlainCopyWalk, and whole runs started on a saved task file. The fixture builds a TBackup
 * over temporary source and target folders that hold a.txt (5 bytes) and b.txt (4 bytes), both
 * dated to the same second. A whole run goes Save, StartRun, then WaitIdle. After that the test
 * checks the status the host received in RunEnded, the task's log, the task file and the files on
 * disk. StoppingHost declines every question and can stop a run at its first repaint after a file
 * has been transferred.
 */
#include "app/Options.h"
#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "engine/PlainCopyWalk.h"
#include "files/fDestination.h"
#include "log/MessageTable.h"
#include "platform/AutostartEntry.h"
#include "platform/DiskFormatter.h"
#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"
#include "util/TextSplit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;

namespace {

// Builds a moment from local calendar fields. A tm_isdst of -1 lets mktime decide whether daylight
// saving applies, so the result is that wall-clock time in the local zone. For example, (2007, 3,
// 3, ...) gives tm_year 107 and tm_mon 2.
SystemTime LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Sets the access and modification times to whole seconds. An ASSERT failing here returns only
// from this helper, and the calling test goes on.
void SetTime(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Stops the run at its first repaint in the real pass.
struct StoppingHost : RunHost {
    void ShowStatus(TBackup&, const std::string&, int) override {}
    // Stops only when asked to, outside the prescan, and once at least one file has been
    // transferred, so the stop falls inside the real pass.
    void RepaintRow(TBackup& entry) override {
        if (stop && !entry.Engine().FPrescan && entry.Engine().FFilesTransferred > 0)
            entry.StopRun();
    }
    // An empty optional declines the password question.
    std::optional<std::string> AskPassword(TBackup&, PasswordKind, const std::string&) override {
        return {};
    }
    bool AskToClose(TBackup&, const std::string&) override { return false; }
    void ShowMessage(TBackup&, const std::string&) override {}
    // Keeps the final status text for comparison with message-table texts.
    void RunEnded(TBackup&, const ReportOutcome& report) override { status = report.TaskStatus; }
    bool stop = false;
    std::string status;
};

class BackupRunTest : public ::testing::Test {
protected:
    // The members are built in the order they are declared: environment needs tasks, entry needs
    // environment, and bo is a reference into entry's engine.
    std::string tasks = test::MakeTempFolder("tasks") + "/";
    std::string source = test::MakeTempFolder("source");
    std::string target = test::MakeTempFolder("target");
    TaskEnvironment environment{tasks, {}, &SystemClock()};
    TBackup entry{tasks, "Walk", environment};
    TBO& bo = entry.Engine();

    void SetUp() override {
        // Creates FThread, whose deletion counters the DeleteVanished test reads without starting
        // a run.
        bo.PrepareThread();
        test::WriteFile(source + "/a.txt", "alpha");
        test::WriteFile(source + "/b.txt", "beta");
        // Both sources get one fixed time, so target copies given that same time below count as
        // unchanged.
        SetTime(source + "/a.txt", 1700000000);
        SetTime(source + "/b.txt", 1700000000);
    }
    // The task file of a plain backup of source into target.
    void SaveTask() {
        KBT& task = entry.Task();
        task.FGeneral.Name = "Walk";
        task.FSource.Folders.push_back(std::make_unique<TDir>(1));
        task.FSource.Folders.back()->SetPath(source);
        task.FDestination.Folder.SetPath(target);
        ASSERT_TRUE(task.Save(false));
    }
    // Builds a walk whose scope is default apart from the copy rule.
    PlainCopyWalk Walk(CopyRule rule) {
        WalkScope scope;
        scope.Rule = rule;
        return PlainCopyWalk(bo, scope);
    }
};

} // namespace

TEST(BackupSetTest, StackNamesTakeTheSecondsOnlyWhenTheMinuteIsTaken) {
    // The C locale keeps the month names in English.
    test::ScopedEnv locale("LC_ALL", "C");
    // All cases use 14:05:09. Hour and minute are not zero-padded, so the name reads "(14.5)". The
    // seconds are added only when the minute's name is already a stack.
    const SystemTime at = LocalMoment(2007, 3, 3, 14, 5, 9);
    struct Case {
        std::vector<std::string> stacks;
        std::string name;
    } cases[] = {
        {{}, "March 3, 2007 (14.5)"},
        {{"March 3, 2007 (14.4)"}, "March 3, 2007 (14.5)"},
        {{"March 3, 2007 (14.5)"}, "March 3, 2007 (14.5.9)"},
        // a third set in the minute must not take the first one's folder
        {{"March 3, 2007 (14.5)", "March 3, 2007 (14.5.2)"}, "March 3, 2007 (14.5.9)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewStackName(at, c.stacks), c.name);
    // Midnight gives "(0.0)".
    EXPECT_EQ(NewStackName(LocalMoment(2026, 12, 1, 0, 0, 0), {}), "December 1, 2026 (0.0)");
}

TEST(BackupSetTest, StoredPathsDropTheLeadingSlash) {
    EXPECT_EQ(StoredPath("/b/Set", "/home/ann/a.txt"), "/b/Set/home/ann/a.txt");
    // Trailing slashes on either side are dropped.
    EXPECT_EQ(StoredPath("/b/Set/", "/home/ann/"), "/b/Set/home/ann");
    // Storing the root itself gives the set folder alone.
    EXPECT_EQ(StoredPath("/b/Set", "/"), "/b/Set");
    EXPECT_EQ(SetFolderName("Docs", ""), "Docs");
    // A stack name is joined to the set name with one space, and an empty one leaves the set name
    // as it is.
    EXPECT_EQ(SetFolderName("Docs", "May 1, 2026 (9.30)"), "Docs May 1, 2026 (9.30)");
}

TEST_F(BackupRunTest, TheSpaceARunNeedsIsWhatItWillWrite) {
    // A new set needs everything.
    FolderMeasure measure = Walk(CopyRule::Changed).Measure(source, "");
    EXPECT_EQ(measure.Files, 2);
    EXPECT_EQ(measure.Bytes, 9);
    EXPECT_EQ(measure.Required, 9);
    // Unchanged copies need nothing, whichever rule; a copy that grows needs
    // the difference.
    test::WriteFile(target + "/a.txt", "alpha");
    // b.txt on the target is 2 bytes against 4 in the source, so 4 − 2 = 2 bytes are required
    // while Bytes still totals 9.
    test::WriteFile(target + "/b.txt", "be");
    SetTime(target + "/a.txt", 1700000000);
    SetTime(target + "/b.txt", 1700000000);
    measure = Walk(CopyRule::Changed).Measure(source, target);
    EXPECT_EQ(measure.Bytes, 9);
    EXPECT_EQ(measure.Required, 2);
    measure = Walk(CopyRule::Every).Measure(source, target);
    EXPECT_EQ(measure.Required, 2);
}

TEST_F(BackupRunTest, TheDifferentialDeletionLeavesABackupWhoseSourceCannotBeRead) {
    test::WriteFile(target + "/a.txt", "alpha");
    test::WriteFile(target + "/gone.txt", "gone");
    ::mkdir((target + "/Old").c_str(), 0755);
    test::WriteFile(target + "/Old/x.txt", "xx");
    TDir root(2);
    root.SetPath(target);
    TfDestination to(&root);
    to.SetKind(kLocalFolder);
    PlainCopyWalk walk = Walk(CopyRule::Changed);

    // This source folder does not exist, so nothing on the target is deleted.
    walk.DeleteVanished(to, source + "/unmounted", target);
    EXPECT_EQ(test::ListFolder(target), (std::vector<std::string>{"Old", "a.txt", "gone.txt"}));
    EXPECT_EQ(bo.FThread->FDeletedCount, 0);

    // Against the real source, gone.txt (4 bytes) and the Old folder with x.txt (2 bytes) go,
    // giving a deleted size of 6, and a.txt stays.
    walk.DeleteVanished(to, source, target);
    EXPECT_EQ(test::ListFolder(target), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(bo.FThread->FDeletedCount, 2);
    EXPECT_EQ(bo.FThread->FDeletedSize, 6);
}

TEST_F(BackupRunTest, AProgramThatCannotRunIsAWarningNotASilentSkip) {
    KBT& task = entry.Task();
    task.FGeneral.Type = 0;
    task.FGeneral.ArchiveFolderName = "Set";
    task.FSource.Folders.push_back(std::make_unique<TDir>(1));
    task.FSource.Folders.back()->SetPath(source);
    task.FDestination.Folder.SetPath(target);
    // A command line where a program is wanted, as a user may type it.
    task.FGeneral.EndRunPath = "/usr/bin/touch " + target + "/ran";
    ASSERT_TRUE(task.Save(false));
    StoppingHost host;
    bo.SetHost(&host);
    entry.StartRun();
    bo.WaitIdle();
    // Compared without leading blanks, the form the reported status takes for this message.
    EXPECT_EQ(host.status, WithoutLeadingBlanks(Msg("_FinishedWithWarnings")));
    const std::string log = test::ReadFile(task.Log().FileName());
    EXPECT_NE(log.find("is not there or cannot be started"), std::string::npos) << log;
}

TEST_F(BackupRunTest, AFailedRunsTimeIsKeptInTheTaskFile) {
    // The destination lies below a file: the run fails.
    test::WriteFile(target + "/file", "in the way");
    KBT& task = entry.Task();
    task.FGeneral.Type = 0;
    task.FGeneral.ArchiveFolderName = "Set";
    // A seeded time that any rewrite of LastRunTime would replace.
    task.FGeneral.LastRunTime = "01/01/2000 - 00:00:00";
    task.FSource.Folders.push_back(std::make_unique<TDir>(1));
    task.FSource.Folders.back()->SetPath(source);
    // A folder cannot be created below a regular file.
    task.FDestination.Folder.SetPath(target + "/file/below");
    ASSERT_TRUE(task.Save(false));
    StoppingHost host;
    bo.SetHost(&host);
    entry.StartRun();
    bo.WaitIdle();
    EXPECT_NE(host.status, Msg("_Successful"));
    // Reloads the task from disk, so the check sees what was saved and not the copy in memory.
    const KBT saved(tasks, "Walk");
    EXPECT_NE(saved.FGeneral.LastRunTime, "01/01/2000 - 00:00:00")
        << "a run that failed ran all the same";
}

TEST_F(BackupRunTest, AStoppedRunKeepsTheOldestStackedSetAndMakesNoNewOne) {
    // Fifty files leave work undone when the host stops the run after the first file.
    for (int i = 0; i < 50; ++i)
        test::WriteFile(source + "/f" + std::to_string(i), "data");
    // Each pass has its own stacks folder, holding one earlier set named "Set Old".
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        const std::string backups = test::MakeTempFolder("stacks");
        ::mkdir((backups + "/Set Old").c_str(), 0755);
        KBT& task = entry.Task();
        task.FGeneral.Type = 0;
        task.FGeneral.Type = 0;
        task.FGeneral.Name = "Walk";
        task.FGeneral.ArchiveFolderName = "Set";
        // With purge 1, a finished run keeps only its new set: "Set Old" is removed and Stacks
        // holds one name that is not "Old". A stopped run leaves both the folder and the list as
        // they were.
        task.FGeneral.SetCollision = "stack";
        task.FGeneral.purge = 1;
        task.FGeneral.bCount = 1;
        task.FDestination.Stacks = {"Old"};
        task.FDestination.Folder.SetPath(backups);
        // The task object is shared between passes, so the source list is cleared to keep a single
        // source.
        task.FSource.Folders.clear();
        task.FSource.Folders.push_back(std::make_unique<TDir>(1));
        task.FSource.Folders.back()->SetPath(source);
        ASSERT_TRUE(task.Save(false));
        StoppingHost host;
        host.stop = stop;
        bo.SetHost(&host);
        entry.StartRun();
        bo.WaitIdle();
        EXPECT_EQ(host.status, stop ? WithoutLeadingBlanks(Msg("_Stopped")) : Msg("_Successful"));
        EXPECT_EQ(test::Exists(backups + "/Set Old"), stop);
        // A stopped run made no set: neither a folder nor an entry.
        EXPECT_EQ(test::ListFolder(backups).size(), 1u);
        EXPECT_EQ(task.FDestination.Stacks.size(), 1u);
        EXPECT_EQ(task.FDestination.Stacks.front() == "Old", stop);
        // bCount goes from 1 to 2 whether or not the run was stopped.
        EXPECT_EQ(task.FGeneral.bCount, 2);
    }
}

TEST_F(BackupRunTest, AStopWhileTheArchiveIsBuiltAbortsAndLeavesTheLastArchive) {
    const std::string backups = test::MakeTempFolder("archives");
    const std::string temporary = test::MakeTempFolder("temporary");
    // Options of its own give a temporary folder that the end of the test can check is empty.
    TOptions options(test::MakeTempFolder("options"), "ann", TheAutostartEntry());
    options.TemporaryPath = temporary;
    TaskEnvironment withOptions{tasks, {}, &SystemClock(), &options};
    TBackup archived(tasks, "Zipped", withOptions);
    KBT& task = archived.Task();
    task.FGeneral.Type = 0;
    // Name and archive folder are both "Zipped", so the archive is backups/Zipped.zip.
    task.FGeneral.Name = task.FGeneral.ArchiveFolderName = "Zipped";
    task.FDestination.Folder.SetPath(backups);
    task.FDestination.dtype = kZipArchive;
    task.FDestination.archive = true;
    task.FSource.Folders.push_back(std::make_unique<TDir>(1));
    task.FSource.Folders.back()->SetPath(source);
    ASSERT_TRUE(task.Save(false));

    // Stops the run when it shows that it builds the archive.
    struct BuildStopper : StoppingHost {
        void ShowStatus(TBackup& entry, const std::string& text, int) override {
            if (stop && text == Msg("_CreateingArchiveFile"))
                entry.StopRun();
        }
        std::vector<std::string> summary;
        void RunEnded(TBackup& entry, const ReportOutcome& report) override {
            StoppingHost::RunEnded(entry, report);
            summary = report.Lines;
        }
    } host;
    archived.Engine().SetHost(&host);
    archived.StartRun();
    archived.Engine().WaitIdle();
    ASSERT_EQ(host.status, Msg("_Successful"));
    const std::string before = test::ReadFile(backups + "/Zipped.zip");
    ASSERT_FALSE(before.empty());

    // A changed source gives the second run something new to build.
    test::WriteFile(source + "/a.txt", "changed");
    host.stop = true;
    archived.StartRun();
    archived.Engine().WaitIdle();
    EXPECT_EQ(host.status, WithoutLeadingBlanks(Msg("_Stopped")));
    // The report carries a line that joins the status caption and the aborted text.
    EXPECT_NE(std::find(host.summary.begin(), host.summary.end(), Msg("_Status") + Msg("_Aborted")),
              host.summary.end());
    // The earlier archive is byte for byte unchanged, and nothing of the partial build remains in
    // the temporary folder.
    EXPECT_EQ(test::ReadFile(backups + "/Zipped.zip"), before);
    EXPECT_TRUE(test::ListFolder(temporary).empty());
}

TEST_F(BackupRunTest, ARemovableDiskThatCannotBeFormattedStillGetsItsBackup) {
    // A removable destination must be on a file system of its own.
    const std::string backups = "/dev/shm/kelvo-format-" + std::to_string(::getpid());
    if (MountPointOf("/dev/shm") != "/dev/shm" || ::mkdir(backups.c_str(), 0755) != 0)
        GTEST_SKIP() << "no file system of its own for the disk";
    struct FailingFormatter : DiskFormatter {
        std::vector<std::string> asked;
        // Records the folder and label it was asked for and then throws, which the run turns into
        // a logged warning.
        void FormatDriveOf(const std::string& folder, const std::string& label) override {
            asked.push_back(folder + " " + label);
            throw std::runtime_error("no medium");
        }
    } formatter;
    // No options here; the formatter is passed in the fifth slot.
    TaskEnvironment withFormatter{tasks, {}, &SystemClock(), nullptr, &formatter};
    TBackup disk(tasks, "Disk", withFormatter);
    KBT& task = disk.Task();
    task.FGeneral.Type = 0;
    task.FGeneral.Name = task.FGeneral.ArchiveFolderName = "Disk";
    task.FGeneral.FormatDisk = true;
    task.FDestination.rb = kRemovableDisk;
    task.FDestination.Folder.SetPath(backups);
    task.FSource.Folders.push_back(std::make_unique<TDir>(1));
    task.FSource.Folders.back()->SetPath(source);
    ASSERT_TRUE(task.Save(false));
    StoppingHost host;
    disk.Engine().SetHost(&host);
    disk.StartRun();
    disk.Engine().WaitIdle();
    // Formatting is tried once, with the label "BackupDisk".
    EXPECT_EQ(formatter.asked, std::vector<std::string>{backups + " BackupDisk"});
    EXPECT_EQ(host.status, WithoutLeadingBlanks(Msg("_FinishedWithWarnings")));
    // The copy still lands under the set folder, at the source's stored path.
    EXPECT_EQ(test::ReadFile(backups + "/Disk" + source + "/a.txt"), "alpha");
    const std::string log = test::ReadFile(task.Log().FileName());
    EXPECT_NE(log.find("|Formatting Disk...|"), std::string::npos) << log;
    EXPECT_NE(log.find("|Warning: Error occured while Formatting Disk...:no medium|"),
              std::string::npos)
        << log;
    // The folder is outside the test's temporary folders, so it is removed here.
    test::ProcessResult removed = test::RunProcess({"/bin/rm", "-rf", backups});
    EXPECT_EQ(removed.exitCode, 0);
}

TEST_F(BackupRunTest, APasswordAskedForIsForgottenWhenTheRunStopsBeforeItsRealPass) {
    KBT& task = entry.Task();
    task.FGeneral.Type = 0;
    task.FGeneral.ArchiveFolderName = "Zipped";
    task.FDestination.Folder.SetPath(target);
    task.FDestination.dtype = kZipArchive;
    task.FDestination.archive = true;
    // This security setting makes the run ask for a ZipSecurity password.
    task.FDestination.Archive.FSecurity = "Zip";
    task.FDestination.ApplyArchivePath("Zipped");
    // Kept so the end of the test can check that the archive name survived the stop.
    const std::string name = task.FDestination.Archive.FArchiveName;
    ASSERT_TRUE(task.Save(false));
    struct StopOnAsking : StoppingHost {
        std::vector<PasswordKind> kinds;
        // Stops the run from inside the question but still returns a password. The checks below
        // show that the typed text is not kept in FPassword.
        std::optional<std::string> AskPassword(TBackup& asking, PasswordKind kind,
                                               const std::string&) override {
            kinds.push_back(kind);
            asking.StopRun();
            return "typed";
        }
    } host;
    bo.SetHost(&host);
    entry.StartRun();
    bo.WaitIdle();
    EXPECT_EQ(host.kinds, std::vector<PasswordKind>{PasswordKind::ZipSecurity});
    EXPECT_EQ(PasswordCaption(PasswordKind::ZipSecurity), "ZIP Security");
    EXPECT_EQ(PasswordCaption(PasswordKind::FtpLogin), "FTP Password");
    EXPECT_EQ(PasswordCaption(PasswordKind::Decryption), "Decrypt password");
    EXPECT_EQ(host.status, WithoutLeadingBlanks(Msg("_Stopped")));
    EXPECT_EQ(task.FDestination.Archive.FPassword, "");
    EXPECT_EQ(task.FDestination.Archive.FArchiveName, name);
}

TEST_F(BackupRunTest, SingleFilesShowWhatTheRunDidWithThem) {
    KBT& task = entry.Task();
    task.FGeneral.Type = 0;
    task.FGeneral.ArchiveFolderName = "Items";
    // Version collision for single files and a *.tmp exclusion. gone.txt is never written, so it
    // stays missing.
    task.FGeneral.ItemCollision = "version";
    task.FSource.ExclusionMask = "*.tmp";
    task.FDestination.Folder.SetPath(target);
    for (const char* name : {"a.txt", "b.txt", "skip.tmp", "gone.txt"}) {
        task.FSource.Files.push_back(std::make_unique<TFis>(1));
        task.FSource.Files.back()->SetPath(source + "/" + std::string(name));
    }
    test::WriteFile(source + "/skip.tmp", "t");
    ASSERT_TRUE(task.Save(false));
    StoppingHost host;
    bo.SetHost(&host);
    // Runs the task once and returns each listed file's state text in list order.
    auto states = [&] {
        entry.StartRun();
        bo.WaitIdle();
        std::vector<std::string> texts;
        for (const auto& item : task.FSource.Files)
            texts.push_back(item->StateText());
        return texts;
    };
    // First run: both text files added, the .tmp excluded, gone.txt missing.
    EXPECT_EQ(states(), (std::vector<std::string>{Msg("_AddedRight"), Msg("_AddedRight"),
                                                  Msg("_Excluded"), Msg("_MissingSource")}));
    test::WriteFile(source + "/b.txt", "beta, changed");
    // Second run: a.txt unchanged, b.txt updated. The stored copy then holds the new content.
    EXPECT_EQ(states(), (std::vector<std::string>{Msg("_Identical"), Msg("_Updated"),
                                                  Msg("_Excluded"), Msg("_MissingSource")}));
    EXPECT_EQ(test::ReadFile(StoredPath(target + "/Items", source + "/b.txt")), "beta, changed");
}

// A task file damaged on disk is read with defaults in place of what was
// lost: its row says so at once, and it does not run on those defaults.
TEST_F(BackupRunTest, ADamagedTaskFileIsShownAndRefusedNotRunOnDefaults) {
    KBT& task = entry.Task();
    ASSERT_NO_FATAL_FAILURE(SaveTask());
    const std::string file = task.FileName();
    // The undamaged bytes, written back at the end.
    const std::string sound = test::ReadFile(file);
    struct Row {
        const char* what;
        std::string text;
    } rows[] = {{"cut short", sound.substr(0, sound.size() / 2)},
                {"overwritten", std::string("\0\xff garbage", 10)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::WriteFile(file, row.text);
        // A fresh TBackup loads the damaged file from disk.
        TBackup damaged{tasks, "Walk", environment};
        EXPECT_NE(damaged.Engine().TaskStatus().find("is damaged"), std::string::npos)
            << damaged.Engine().TaskStatus();
        StoppingHost host;
        damaged.Engine().SetHost(&host);
        damaged.StartRun();
        damaged.Engine().WaitIdle();
        EXPECT_NE(host.status, Msg("_Successful"));
        // The run neither rewrites nor deletes the damaged file.
        EXPECT_EQ(test::ReadFile(file), row.text) << "the file is left for the user to mend";
        EXPECT_TRUE(test::ListFolder(target).empty());
    }
    test::WriteFile(file, sound);
    // With the file restored, the status no longer reports damage.
    TBackup mended{tasks, "Walk", environment};
    EXPECT_EQ(mended.Engine().TaskStatus().find("is damaged"), std::string::npos)
        << "the last run's outcome again";
}

// Another program (the command line) changed the task file while this copy
// stayed loaded: the next start runs the task as it now is, and this copy's
// older settings are not saved over the change.
TEST_F(BackupRunTest, AStartTakesWhatAnotherProgramChangedInTheTaskFile) {
    ASSERT_NO_FATAL_FAILURE(SaveTask());
    const std::string elsewhere = test::MakeTempFolder("elsewhere");
    {
        TBackup other{tasks, "Walk", environment};
        other.Task().FDestination.Folder.SetPath(elsewhere);
        ASSERT_TRUE(other.Task().Save(false));
    }
    StoppingHost host;
    entry.Engine().SetHost(&host);
    entry.StartRun();
    entry.Engine().WaitIdle();
    EXPECT_EQ(host.status, Msg("_Successful")) << "the run still reports to its host";
    // The run used the destination from the file and not the one loaded earlier.
    EXPECT_TRUE(test::ListFolder(target).empty());
    EXPECT_FALSE(test::ListFolder(elsewhere).empty());
    EXPECT_NE(test::ReadFile(entry.Task().FileName()).find(elsewhere), std::string::npos)
        << "the change is still in the file";
}
