/*
 * Checks restoring chosen folders and files from a finished backup: from a local plain copy, a
 * local archive and an FTP destination, and from a backup that has been moved away. Each test sets
 * up a task, runs a real backup through the engine and waits for it. It then calls the restore
 * with a list of entries, a target folder and a flag, and inspects the files, the host's last
 * status and the log. The report host keeps the status of the last run end it sees, which the
 * restore also sets.
 */
#include "restore/ChosenEntries.h"
#include "app/Options.h"
#include "engine/Backup.h"
#include "files/LocalLinks.h"
#include "log/MessageTable.h"
#include "platform/AutostartEntry.h"
#include "support/FtpServer.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;

namespace {

struct ReportHost : test::QuietRunHost {
    std::string status;
    // Keeps only the status text of the most recent run, which each later run overwrites.
    void RunEnded(TBackup&, const ReportOutcome& report) override { status = report.TaskStatus; }
};

// Backs the task up from source, as it is set otherwise; the host sees the run.
void BackUp(TBackup& entry, const std::string& source, ReportHost& host) {
    KBT& task = entry.Task();
    // Adds one source folder to whatever the task already holds, and saves the task before the run
    // starts.
    task.FSource.Folders.push_back(std::make_unique<TDir>(1));
    task.FSource.Folders.back()->SetPath(source);
    ASSERT_TRUE(task.Save(false));
    entry.Engine().SetHost(&host);
    entry.StartRun();
    // StartRun returns before the backup ends, so the engine is waited on before the status is
    // read.
    entry.Engine().WaitIdle();
    ASSERT_EQ(host.status, Msg("_Successful"));
}

} // namespace

TEST(ChosenEntriesTest, ChosenFoldersAndFilesComeBackFromPlainCopiesAndArchives) {
    const std::string tasks = test::MakeTempFolder("tasks") + "/";
    const std::string source = test::MakeTempFolder("source");
    test::WriteFile(source + "/a.txt", "alpha");
    test::WriteFile(source + "/left.txt", "not chosen");
    ::mkdir((source + "/Sub").c_str(), 0755);
    test::WriteFile(source + "/Sub/b.txt", "beta");
    ASSERT_EQ(::symlink("../a.txt", (source + "/Sub/up").c_str()), 0);
    TOptions options(test::MakeTempFolder("options"), "ann", TheAutostartEntry());
    options.TemporaryPath = test::MakeTempFolder("temporary");
    TaskEnvironment environment{tasks, {}, &SystemClock(), &options};
    // Runs once with destination type 0, as plain copies, and once with type 1, where the archive
    // flag is set.
    for (int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TBackup entry(tasks, "Chosen" + std::to_string(dtype), environment);
        KBT& task = entry.Task();
        task.FGeneral.Type = 0;
        task.FGeneral.Name = task.FGeneral.ArchiveFolderName = "Chosen" + std::to_string(dtype);
        task.FDestination.Folder.SetPath(test::MakeTempFolder("backup"));
        task.FDestination.dtype = dtype;
        task.FDestination.archive = dtype != 0;
        ReportHost host;
        BackUp(entry, source, host);

        // The folder entry is flagged true and the file entry false; left.txt is in neither, so it
        // must not come back.
        const std::vector<ChosenEntry> chosen = {{source + "/Sub", true},
                                                 {source + "/a.txt", false}};
        const std::string own = test::MakeTempFolder("own"), whole = test::MakeTempFolder("whole");
        // With the flag false, the entries land directly under the target by their own names.
        RestoreChosenEntries(entry, chosen, own, false);
        EXPECT_EQ(host.status, Msg("_Successful"));
        EXPECT_EQ(test::ReadFile(own + "/Sub/b.txt"), "beta");
        EXPECT_EQ(test::ReadFile(own + "/a.txt"), "alpha");
        // Only the two chosen names appear, so left.txt was left out.
        EXPECT_EQ(test::ListFolder(own), (std::vector<std::string>{"Sub", "a.txt"}));
        // The link comes back as a link with its relative target unchanged, not as a copy of the
        // file.
        EXPECT_EQ(ReadLink(own + "/Sub/up").value_or("(not a link)"), "../a.txt");
        // A file that is there stays when the answer is no, from either form.
        test::WriteFile(own + "/Sub/b.txt", "mine");
        RestoreChosenEntries(entry, chosen, own, false);
        EXPECT_EQ(test::ReadFile(own + "/Sub/b.txt"), "mine");
        // With the flag true, the whole source path is rebuilt beneath the target.
        RestoreChosenEntries(entry, chosen, whole, true);
        EXPECT_EQ(test::ReadFile(whole + source + "/Sub/b.txt"), "beta");
        EXPECT_FALSE(test::Exists(whole + source + "/left.txt"));
        EXPECT_FALSE(entry.Busy()) << "the run is over";
    }
}

TEST(ChosenEntriesTest, ChosenFilesFromAnFtpServerKeepTheirTimes) {
    const std::string tasks = test::MakeTempFolder("tasks") + "/";
    const std::string source = test::MakeTempFolder("source");
    const std::string served = test::MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    // The server's root is the served folder, and the backup goes to its base subfolder.
    test::FtpServer server(served);
    ::mkdir((source + "/Sub").c_str(), 0755);
    test::WriteFile(source + "/a.txt", "alpha");
    test::WriteFile(source + "/Sub/b.txt", "beta");
    for (const char* file : {"/a.txt", "/Sub/b.txt"}) {
        // Both files get a fixed modification time in seconds, so the restored copies can be
        // compared against it.
        const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (source + file).c_str(), times, 0), 0);
    }
    TOptions options(test::MakeTempFolder("options"), "ann", TheAutostartEntry());
    options.TemporaryPath = test::MakeTempFolder("temporary");
    TaskEnvironment environment{tasks, {}, &SystemClock(), &options};
    TBackup entry(tasks, "Remote", environment);
    KBT& task = entry.Task();
    task.FGeneral.Type = 0;
    task.FGeneral.ArchiveFolderName = "RemoteSet";
    task.FDestination.rb = kFtpServer;
    task.FDestination.Folder.Endpoint.Kind = kFtpServer;
    task.FDestination.Folder.Endpoint.Ftp = server.Connection("base");
    task.FDestination.Folder.SetPath("/base");
    ReportHost host;
    BackUp(entry, source, host);
    const std::string own = test::MakeTempFolder("own");
    RestoreChosenEntries(entry, {{source + "/a.txt", false}, {source + "/Sub", true}}, own, false);
    EXPECT_EQ(host.status, Msg("_Successful"));
    for (const char* file : {"/a.txt", "/Sub/b.txt"}) {
        struct stat info {};
        ASSERT_EQ(::stat((own + file).c_str(), &info), 0) << file;
        // The restore over FTP must set each file's modification time back to the source's.
        EXPECT_EQ(info.st_mtim.tv_sec, 1700000000) << file;
    }
}

TEST(ChosenEntriesTest, AGoneBackupIsOneErrorBeforeAnyQuestion) {
    const std::string tasks = test::MakeTempFolder("tasks") + "/";
    const std::string source = test::MakeTempFolder("source");
    test::WriteFile(source + "/a.txt", "alpha");
    // This environment has no options object.
    TaskEnvironment environment{tasks, {}, &SystemClock()};
    TBackup entry(tasks, "Gone", environment);
    KBT& task = entry.Task();
    task.FGeneral.Type = 0;
    task.FGeneral.Name = task.FGeneral.ArchiveFolderName = "Gone";
    const std::string backup = test::MakeTempFolder("backup");
    task.FDestination.Folder.SetPath(backup);
    ReportHost host;
    BackUp(entry, source, host);
    // Moving the backup folder away leaves the task pointing at a folder that no longer exists.
    std::filesystem::rename(backup, backup + "-moved");
    struct Asking : ReportHost {
        int asked = 0;
        // Counts the questions and answers yes to each, so any question asked would let the
        // restore write over the file.
        OverwriteAnswer AskOverwrite(TBackup&, const std::string&) override {
            ++asked;
            return OverwriteAnswer::Yes;
        }
    } asking;
    entry.Engine().SetHost(&asking);
    // If a question were asked, the answer would be yes; none being asked and a.txt staying
    // unchanged show the run stopped at the missing backup.
    RestoreChosenEntries(entry, {{source + "/a.txt", false}}, "", true);
    EXPECT_EQ(asking.asked, 0);
    EXPECT_EQ(test::ReadFile(source + "/a.txt"), "alpha");
    // The missing backup is written to the task's log, which is named after the task.
    EXPECT_NE(test::ReadFile(tasks + "Gone.log").find("The backup of \"Gone\" is not there"),
              std::string::npos);
    EXPECT_NE(asking.status, Msg("_Successful"));
}
