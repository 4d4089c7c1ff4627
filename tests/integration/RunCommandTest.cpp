/*
 * Integration tests that start the kelvo command-line program as a child process on temporary
 * folders and check its report on stdout, its progress lines on stderr, its exit code and the
 * files it leaves behind. Each test takes the default task from Spec(), changes some fields,
 * imports it, runs it through Run or Cli, and reads the result with helpers such as Tree, HasLine
 * and ListFolder from the CliRunTest fixture. In these tests, exit code 0 means success, 1 means
 * the run ended with warnings, 2 means it failed, and 3 means it was stopped by a signal.
 */
#include "TaskSpec.h"
#include "platform/posix/FileRegistryStore.h"
#include "support/ChildProcess.h"
#include "support/FtpServer.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kelvo;
using test::ProcessResult;
using test::ReadFile;
using test::RunProcess;
using test::WriteFile;
using namespace kelvo::test;

namespace {

using RunCommandTest = CliRunTest;

} // namespace

// The expected entries are written as "path=content" in byte order, which is why the capitalised
// "Sub" entries come before "a.txt".
TEST_F(RunCommandTest, AReplaceBackupCopiesEveryFileBelowTheSetFolder) {
    Import(Spec());
    ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(test::ListFolder(destination), std::vector<std::string>{"DocsSet"});
    EXPECT_EQ(Tree(Stored("DocsSet")),
              (std::vector<std::string>{"Sub/b.txt=beta", "Sub/c.doc=gamma", "a.txt=alpha"}));
    // The task file copy sits at the top of the set, as it was at the start.
    EXPECT_NE(ReadFile(destination + "/DocsSet/Docs.kbt").find("<Name>Docs</Name>"),
              std::string::npos);
    // The copy must carry over the source file's modification time, and only whole seconds are
    // compared.
    struct stat original {
    }, copy{};
    ::stat((source + "/Sub/b.txt").c_str(), &original);
    ::stat((Stored("DocsSet") + "/Sub/b.txt").c_str(), &copy);
    EXPECT_EQ(copy.st_mtim.tv_sec, original.st_mtim.tv_sec);

    // The three source files hold "alpha", "beta" and "gamma", so the total is 5 + 4 + 5 = 14
    // bytes.
    for (const char* line :
         {"Files processed: 3", "Total Size: 14 bytes", "Transferred Data: 14 bytes",
          "Transferred Files: 3", "Status: Backup operation  finished successfully!"})
        EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;
    // The progress line goes to stderr, while the totals are checked on stdout.
    EXPECT_NE(run.err.find("executing..."), std::string::npos) << run.err;

    // A full backup copies everything again; the history counter grows.
    run = Run("Docs");
    // Without item versioning a second run copies all three files again, unlike the incremental
    // test below.
    EXPECT_TRUE(HasLine(run.out, "Transferred Files: 3")) << run.out;
    // The bCount attribute in the stored task file counts completed backups, and it is 2 after two
    // runs.
    EXPECT_NE(ReadFile(TaskFile("Docs")).find("<Type bCount=\"2\""), std::string::npos);
    EXPECT_NE(ReadFile(TaskFile("Docs")).find("<LastRunTime>"), std::string::npos);
}

// Times within two seconds are the same only where the copy's file system
// keeps even seconds (FAT); where it keeps parts of a second, a file changed
// a second after its copy is copied again.
TEST_F(RunCommandTest, AnIncrementalBackupCopiesWhatChangedBySizeOrByItsTime) {
    TaskSpec spec = Spec();
    // With item collisions set to "version", a rerun compares each file with its copy instead of
    // copying everything.
    spec.itemCollision = "version";
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    // shift is how many seconds the source's time is moved from the copy's time. For example, with
    // shift 1 and copyNanos 0 the two times are within two seconds, so nothing is copied; with
    // shift 3 the file is copied. With shift 1 and copyNanos 250000000 the file is copied, because
    // a fractional time means the two-second allowance does not apply. With shift 0 and different
    // content the size differs, so the file is copied.
    struct Case {
        int shift;
        std::string content;
        bool copied;
        long copyNanos = 0; // the copy's part of a second
    } cases[] = {
        {1, "alpha", false},           {-1, "alpha", false},  {3, "alpha", true},
        {-3, "alpha", true},           {0, "alphabet", true}, {1, "alpha", true, 250000000},
        {0, "alpha", false, 250000000}};
    const std::string copy = Stored("DocsSet") + "/a.txt";
    for (const Case& c : cases) {
        // The copy as the last run left it, then the source moved from it.
        WriteFile(copy, "alpha");
        // In utimensat, entry 0 is the access time and entry 1 is the modification time. The times
        // are set after WriteFile because writing a file resets its modification time.
        const timespec copied[2] = {{kSomeTime, c.copyNanos}, {kSomeTime, c.copyNanos}};
        ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), copied, 0), 0);
        WriteFile(source + "/a.txt", c.content);
        // The source uses the same fraction as the copy, so the two times differ only by the whole
        // seconds in shift.
        const timespec original[2] = {{kSomeTime + c.shift, c.copyNanos},
                                      {kSomeTime + c.shift, c.copyNanos}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (source + "/a.txt").c_str(), original, 0), 0);
        const ProcessResult run = Run("Docs");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Only a.txt is changed in each case, so exactly one or zero files should be transferred.
        EXPECT_TRUE(HasLine(run.out, std::string("Transferred Files: ") + (c.copied ? "1" : "0")))
            << "shift " << c.shift << "\n"
            << run.out;
        // All three files are still examined, whether or not they are copied.
        EXPECT_TRUE(HasLine(run.out, "Files processed: 3")) << run.out;
        EXPECT_EQ(ReadFile(copy), c.copied ? c.content : "alpha");
    }
}

TEST_F(RunCommandTest, ADifferentialBackupRemovesWhatLeftTheSourceAndReportsIt) {
    TaskSpec spec = Spec();
    // complementary makes the run remove from the set any file that is no longer in the source,
    // and count it in the report.
    spec.complementary = true;
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    ASSERT_EQ(::unlink((source + "/a.txt").c_str()), 0);
    ASSERT_EQ(::unlink((source + "/Sub/b.txt").c_str()), 0);
    ASSERT_EQ(::unlink((source + "/Sub/c.doc").c_str()), 0);
    // rmdir only removes an empty folder, so the three files in Sub are unlinked first.
    ASSERT_EQ(::rmdir((source + "/Sub").c_str()), 0);
    WriteFile(source + "/new.txt", "new");
    const ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Tree(Stored("DocsSet")), std::vector<std::string>{"new.txt=new"});
    // The three removed files are the same 14 bytes of alpha, beta and gamma that the first run
    // stored.
    EXPECT_TRUE(HasLine(run.out, "Deleted Files:3")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "Deleted Files Size:14 bytes")) << run.out;
    // The task file copy at the top of the set is not treated as a file that left the source.
    EXPECT_TRUE(test::Exists(destination + "/DocsSet/Docs.kbt"));
}

TEST_F(RunCommandTest, SingleFilesGoToTheirStoredPathAndAMissingOneIsAWarning) {
    const std::string notes = test::MakeTempFolder("notes");
    WriteFile(notes + "/todo.txt", "todo");
    TaskSpec spec = Spec();
    // Clearing the folders leaves only the two single files, one of which is never created.
    spec.folders.clear();
    spec.files = {notes + "/todo.txt", notes + "/gone.txt"};
    Import(spec);
    const ProcessResult run = Run("Docs");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // Single files keep their full absolute path below the set folder.
    EXPECT_EQ(ReadFile(destination + "/DocsSet" + notes + "/todo.txt"), "todo");
    // The missing file makes the run end with warnings, which gives exit code 1 instead of a
    // failure.
    EXPECT_TRUE(HasLine(run.out, "WARNING: Could not create destination file: " + destination +
                                     "/DocsSet" + notes + "/gone.txt"))
        << run.out;
    EXPECT_TRUE(HasLine(run.out, "Status: Backup operation finished with warning(s)")) << run.out;
    // The log records each created file as a field enclosed in '|' characters.
    const std::string log = ReadFile(home + "/Tasks/Docs.log");
    EXPECT_NE(
        log.find("|Created destination file: " + destination + "/DocsSet" + notes + "/todo.txt|"),
        std::string::npos)
        << log;
}

TEST_F(RunCommandTest, StackedSetsAreNamedByTheirTimeAndTheOldestGoesAfterTheLastN) {
    // A stacked set is named "DocsSet", then a date, then the time in parentheses with
    // dot-separated parts and an optional seconds part.
    const std::regex stackName(
        R"(DocsSet [A-Z][a-z]+ \d{1,2}, \d{4} \(\d{1,2}\.\d{1,2}(\.\d{1,2})?\))");
    // purge is the number of stacked sets kept. Four runs create DocsSet and then three stacked
    // sets, so keeping 3 leaves all four folders while keeping 1 leaves DocsSet and the newest
    // stacked set.
    for (int keep : {3, 1}) {
        SCOPED_TRACE(keep);
        TaskSpec spec = Spec();
        // Each pass has its own task name and destination, so the folder listing shows only that
        // pass's sets.
        spec.name = "Stack" + std::to_string(keep);
        spec.setCollision = "stack";
        spec.purge = keep;
        spec.itemCollision = "version"; // stacked plain sets are full copies all the same
        spec.destination = test::MakeTempFolder("stacks");
        Import(spec);
        WriteFile(source + "/a.txt", "run 0");
        for (int run = 0; run < 4; ++run) {
            WriteFile(source + "/a.txt", "run " + std::to_string(run));
            const ProcessResult result = Run(spec.name);
            ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
            EXPECT_TRUE(HasLine(result.out, "Transferred Files: 3")) << result.out;
        }
        std::vector<std::string> sets = test::ListFolder(spec.destination);
        // Counting the plain DocsSet, keeping 3 gives 1 + 3 = 4 folders and keeping 1 gives 1 + 1
        // = 2.
        ASSERT_EQ(sets.size(), keep == 3 ? 4u : 2u); // the first set is never stacked
        // The first run's "run 0" stays in the plain set, because later runs stack new sets
        // instead of overwriting it.
        EXPECT_EQ(ReadFile(spec.destination + "/DocsSet" + source + "/a.txt"), "run 0");
        const std::string task = ReadFile(TaskFile(spec.name));
        std::vector<std::string> stacked;
        for (const std::string& name : sets) {
            if (name == "DocsSet")
                continue;
            EXPECT_TRUE(std::regex_match(name, stackName)) << name;
            // substr(8) drops "DocsSet " (seven letters and a space), leaving the suffix that the
            // task file records in its <stack> entries.
            EXPECT_NE(task.find("<stack>" + name.substr(8) + "</stack>"), std::string::npos);
            EXPECT_EQ(Tree(spec.destination + "/" + name + source).size(), 3u);
            stacked.push_back(ReadFile(spec.destination + "/" + name + source + "/a.txt"));
        }
        // Sorting makes the comparison independent of the order in which the folder listing
        // returns the sets.
        std::sort(stacked.begin(), stacked.end());
        const std::vector<std::string> kept =
            keep == 3 ? std::vector<std::string>{"run 1", "run 2", "run 3"}
                      : std::vector<std::string>{"run 3"};
        EXPECT_EQ(stacked, kept);
    }
}

TEST_F(RunCommandTest, ADestinationBelowTheSourceIsNotBackedUpIntoItself) {
    TaskSpec spec = Spec();
    // The destination lies inside the source, so the second run finds the first run's set among
    // the source files.
    spec.destination = source + "/Backups";
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const ProcessResult again = Run("Docs");
    ASSERT_EQ(again.exitCode, 0);
    // Only the three original files are counted, so the Backups folder is left out of the source
    // walk.
    EXPECT_TRUE(HasLine(again.out, "Files processed: 3")) << again.out;
    EXPECT_FALSE(test::Exists(source + "/Backups/DocsSet" + source + "/Backups"));
}

TEST_F(RunCommandTest, CtrlCOrAClosedTerminalStopsTheRunWhichEndsWithItsReport) {
    // 4000 files of 2000 bytes each make the run long enough to signal it while it is still
    // copying. Together with a.txt, Sub/b.txt and Sub/c.doc, a complete set holds 4003 files.
    for (int i = 0; i < 4000; ++i)
        WriteFile(source + "/Sub/f" + std::to_string(i), std::string(2000, 'x'));
    Import(Spec());
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The set is deleted before each pass, so the appearance of Sub marks copying by this
        // pass's run.
        test::RunProcess({"/bin/rm", "-rf", Stored("DocsSet")});
        test::ChildProcess run({KELVO_CLI, "--home", home, "run", "Docs"},
                               {{"XDG_CONFIG_HOME", home + "/config"}});
        // Stop once copying has begun.
        for (int i = 0; i < 2000 && !test::Exists(Stored("DocsSet") + "/Sub"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The wait above gives up after 2000 × 5 ms = 10 s, and the signal is sent in either case.
        run.Signal(signal);
        std::string out;
        for (std::string line; !(line = run.Line()).empty();)
            out += line;
        // A stopped run still prints its report and exits with 3, and its set holds fewer than the
        // 4003 files of a full run.
        EXPECT_EQ(run.Wait(), 3) << out;
        EXPECT_TRUE(HasLine(out, "Status: Backup operation  stopped by user!")) << out;
        EXPECT_LT(Tree(Stored("DocsSet")).size(), 4003u);
    }
    // Started under nohup, a closed terminal does not stop it.
    test::RunProcess({"/bin/rm", "-rf", Stored("DocsSet")});
    // A process started while SIGHUP is ignored keeps it ignored across exec, as under nohup. The
    // parent's previous handler is restored right after the child has started.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &before);
    test::ChildProcess run({KELVO_CLI, "--home", home, "run", "Docs"},
                           {{"XDG_CONFIG_HOME", home + "/config"}});
    ::sigaction(SIGHUP, &before, nullptr);
    for (int i = 0; i < 2000 && !test::Exists(Stored("DocsSet") + "/Sub"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run.Signal(SIGHUP);
    std::string out;
    for (std::string line; !(line = run.Line()).empty();)
        out += line;
    // Because SIGHUP is ignored, the run completes with exit code 0 and copies all 4003 files.
    EXPECT_EQ(run.Wait(), 0) << out;
    EXPECT_EQ(Tree(Stored("DocsSet")).size(), 4003u);
}

TEST_F(RunCommandTest, TwoTasksStartedTogetherRunOneAfterTheOther) {
    Import(Spec());
    TaskSpec other = Spec();
    other.name = "Other";
    other.set = "OtherSet";
    Import(other);
    // Both tasks are given in one command, and each stderr line is prefixed with its task's name.
    const ProcessResult run = Cli({"run", "Docs", "Other"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.err);
    // at returns the index of the first matching line at or after from, or lines.size() when there
    // is no match.
    auto at = [&](const std::string& line, size_t from = 0) {
        return std::find(lines.begin() + static_cast<long>(from), lines.end(), line) -
               lines.begin();
    };
    const bool docsFirst = at("Docs: Processing...") < at("Other: Processing...");
    const std::string first = docsFirst ? "Docs" : "Other", second = docsFirst ? "Other" : "Docs";
    // The search for "Successful" starts at the first task's "executing..." line, so it finds the
    // line that ends that run.
    const auto firstDone = at(first + ": Successful", at(first + ": executing..."));
    // Its thread may only get to say so once the first run is over: the
    // engine's own test holds a run to show the wait itself.
    EXPECT_LT(at(second + ": Waiting for tasks to complete ... "), at(second + ": Processing..."))
        << run.err;
    // The second task starts processing only after the first task reports success.
    EXPECT_GT(at(second + ": Processing..."), firstDone) << run.err;
    // This check fails if the first task's "Successful" line was not found, since at would then
    // equal lines.size().
    EXPECT_LT(firstDone, static_cast<long>(lines.size())) << run.err;
    // Both tasks back up the same source, so their two sets must hold identical trees.
    EXPECT_EQ(Tree(destination + "/DocsSet" + source), Tree(destination + "/OtherSet" + source));
    // Each task's report on stdout begins with a "== name" header line.
    EXPECT_NE(run.out.find("== Docs\n"), std::string::npos);
}

TEST_F(RunCommandTest, ATaskWithoutADestinationFolderFailsBeforeWritingAnything) {
    TaskSpec spec = Spec();
    spec.destination = "";
    WriteFile(media + "/Docs.kbt", TaskText(spec));
    // Import rejects a task file without a destination folder with exit code 2.
    EXPECT_EQ(Cli({"import", media + "/Docs.kbt"}).exitCode, 2) << "refused at once";
    // One changed in the tasks folder by other ways is refused at its run.
    Import(Spec());
    // Writing straight into the tasks folder bypasses import, so the check must also happen when
    // the task is run.
    WriteFile(TaskFile("Docs"), TaskText(spec));
    const ProcessResult run = Run("Docs");
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_TRUE(HasLine(run.out, "ERROR:  The destination is not set: the task names no folder "
                                 "for it."))
        << run.out;
    // A set name that would lead out of the destination, likewise.
    spec = Spec();
    // A set name containing ".." would leave the destination, so the run refuses it before
    // creating anything.
    spec.set = "../escape";
    WriteFile(TaskFile("Docs"), TaskText(spec));
    const ProcessResult out = Run("Docs");
    EXPECT_EQ(out.exitCode, 2) << out.out;
    EXPECT_NE(out.out.find("The backup set name \"../escape\" cannot be used"), std::string::npos)
        << out.out;
    EXPECT_FALSE(test::Exists(destination + "/../escape"));
    // The earlier run with no destination also ends its report with the error status.
    EXPECT_TRUE(HasLine(run.out, "Status: Backup operation finished with error(s)")) << run.out;
}

TEST_F(RunCommandTest, ATaskRunningElsewhereIsRefusedWithItsName) {
    Import(Spec());
    // An exclusive non-blocking flock on "<task file>.lock" stands for another process running the
    // task. The lock is held until close, after the run has returned.
    const int held = ::open((TaskFile("Docs") + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const ProcessResult run = Run("Docs");
    ::close(held);
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_NE(run.err.find("The task Docs is running already"), std::string::npos) << run.err;
    // The refusal appears both on stderr and in the report, and no set is created.
    EXPECT_TRUE(HasLine(run.out, "ERROR:  The task Docs is running already")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "Status: Backup operation finished with error(s)")) << run.out;
    EXPECT_FALSE(test::Exists(destination + "/DocsSet"));
    // Closing the descriptor releases the lock, so the next run goes ahead.
    EXPECT_EQ(Run("Docs").exitCode, 0);
}

TEST_F(RunCommandTest, PlainCopiesGoToAnFtpServerBelowItsBaseFolder) {
    const std::string served = test::MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    test::FtpServer server(served);
    TaskSpec spec = Spec();
    spec.setCollision = "stack";
    spec.purge = 1;
    // No stored password: the run asks, and the password file answers.
    OnFtpServer(spec, server.Port(), "");
    Import(spec);
    WriteFile(media + "/password", "pw\n");
    ProcessResult run = Cli({"run", "Docs", "--password-file", media + "/password"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Sets go below the base folder on the server, not into the folder it serves.
    EXPECT_EQ(Tree(served + "/base/DocsSet" + source),
              (std::vector<std::string>{"Sub/b.txt=beta", "Sub/c.doc=gamma", "a.txt=alpha"}));
    EXPECT_NE(ReadFile(served + "/base/Docs.kbt").find("<Name>Docs</Name>"), std::string::npos);
    EXPECT_TRUE(HasLine(run.out, "Transferred Files: 3")) << run.out;
    // Nothing is left in the temporary folder after the upload.
    EXPECT_TRUE(test::ListFolder(temporary).empty());

    run = Cli({"run", "Docs"}, {{"KELVOBACKUP_PASSWORD", "pw"}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // In byte order "Docs.kbt" comes before "DocsSet", because '.' sorts before 'S', and "DocsSet"
    // comes before "DocsSet <date>", so index 2 is the stacked set.
    const std::vector<std::string> first = test::ListFolder(served + "/base");
    ASSERT_EQ(first.size(), 3u); // Docs.kbt, DocsSet and the first stacked set
    EXPECT_EQ(Tree(served + "/base/" + first[2] + source).size(), 3u) << first[2];

    // With the last one kept, the next stacked set takes the place of the first.
    run = Cli({"run", "Docs"}, {{"KELVOBACKUP_PASSWORD", "pw"}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> second = test::ListFolder(served + "/base");
    ASSERT_EQ(second.size(), 3u);
    EXPECT_NE(second[2], first[2]);
    EXPECT_EQ(Tree(served + "/base/" + second[2] + source).size(), 3u);

    const ProcessResult refused = Cli({"run", "Docs"}, {{"KELVOBACKUP_PASSWORD", "wrong"}});
    EXPECT_EQ(refused.exitCode, 2);
    // A wrong password fails at login with exit code 2, and the report quotes the server's reply.
    EXPECT_NE(refused.out.find("ERROR:  Cannot connect to FTP (Login incorrect."),
              std::string::npos)
        << refused.out;
}

TEST_F(RunCommandTest, RegistryKeysTravelAsRegistryRegAtTheTopOfTheSet) {
    // The registry store writes to the KelvoBackup registry file under the test's config folder.
    FileRegistryStore registry(home + "/config/KelvoBackup/registry", MakeTempFolder("system"));
    ASSERT_TRUE(registry.CreateKey(RegRoot::CurrentUser, "Software\\Kelvo Test\\Sub"));
    registry.SetValue(RegRoot::CurrentUser, "Software\\Kelvo Test",
                      RegValue::Text("Name", "value"));
    TaskSpec spec = Spec();
    spec.registry = {"HKEY_CURRENT_USER\\Software\\Kelvo Test"};
    Import(spec);
    const ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Registry.reg starts with REGEDIT4, separates lines with "\r", puts each key in brackets
    // followed by its values and a blank line, and ends with "\r\n".
    EXPECT_EQ(ReadFile(destination + "/DocsSet/Registry.reg"),
              "REGEDIT4\r\r[HKEY_CURRENT_USER\\Software\\Kelvo Test]\r\"Name\"=\"value\"\r\r"
              "[HKEY_CURRENT_USER\\Software\\Kelvo Test\\Sub]\r\r\n");
    // The three source files plus Registry.reg make 4.
    EXPECT_TRUE(HasLine(run.out, "Files processed: 4")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "Transferred Files: 4")) << run.out;
}

TEST_F(RunCommandTest, ListShowsEachTasksLastResultAndARestoreLeavesIt) {
    Import(Spec());
    // The lambda returns the text after the last tab on the line that starts with "Docs\t", or
    // "not listed" when there is no such line.
    auto status = [&] { // the last column of the task's line
        for (const std::string& line : Lines(Cli({"list"}).out))
            if (line.rfind("Docs\t", 0) == 0)
                return line.substr(line.rfind('\t') + 1);
        return std::string("not listed");
    };
    EXPECT_EQ(status(), "") << "never run";
    ASSERT_EQ(Run("Docs").exitCode, 0);
    EXPECT_EQ(status(), "Successful");
    // The last run's time in the one format the scheduler writes as well.
    const std::string list = Cli({"list"}).out;
    // The listed line is the name, the type "backup", the last run time as two digits / two digits
    // / four digits, a dash and hh:mm:ss, then the status.
    EXPECT_TRUE(std::regex_search(
        list, std::regex("\nDocs\tbackup\t\\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d:\\d\\d\t")))
        << list;
    const std::string runs = ReadFile(home + "/Tasks/Docs.runs");
    const size_t at = runs.find("LastSuccess=");
    ASSERT_NE(at, std::string::npos) << runs;
    // If no newline follows, npos - at is very large and substr simply takes the rest of the text.
    const std::string success = runs.substr(at, runs.find('\n', at) - at);
    RunProcess({"/bin/rm", "-rf", source});
    // With the source removed the run fails, which changes the listed status but keeps the saved
    // LastSuccess line.
    EXPECT_EQ(Run("Docs").exitCode, 2);
    EXPECT_EQ(status(), "Operation finished with error(s)");
    EXPECT_NE(ReadFile(home + "/Tasks/Docs.runs").find(success), std::string::npos)
        << "the last success stays";
    Cli({"restore", "Docs"});
    EXPECT_EQ(status(), "Operation finished with error(s)") << "a restore is no run of the task";
}

TEST_F(RunCommandTest, ATaskWithNothingToBackUpFailsAndAHandEditedNameNeverTravels) {
    TaskSpec empty = Spec();
    empty.name = "Empty";
    // A task with no folders and no files fails with exit code 2.
    empty.folders.clear();
    Import(empty);
    const ProcessResult nothing = Run("Empty");
    EXPECT_EQ(nothing.exitCode, 2) << nothing.out;
    EXPECT_NE(nothing.out.find("The task names nothing to back up"), std::string::npos);
    // A name changed by hand in the task file: the copy beside the backup
    // carries the task's own name, and can be imported elsewhere.
    Import(Spec());
    std::string text = ReadFile(TaskFile("Docs"));
    // The hand-edited name contains a parent-folder path and a control character. The copy beside
    // the backup must still carry "Docs" and none of the edited text.
    Replace(text, "<Name>Docs</Name>", "<Name>../../Evil\x1b[31m</Name>");
    WriteFile(TaskFile("Docs"), text);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const std::string copy = ReadFile(destination + "/DocsSet/Docs.kbt");
    EXPECT_NE(copy.find("<Name>Docs</Name>"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("Evil"), std::string::npos);
}

// The program passes over names it gives files it is writing: a user's file
// of such a name is named, never left out without a word.
TEST_F(RunCommandTest, AFileNamedLikeAFileBeingWrittenIsNamedNotSilentlyLeftOut) {
    // The file name follows the pattern of the program's own part files. The run reports the file
    // as skipped and exits with 1 for the warning.
    WriteFile(source + "/notes.kelvo-part-7-1", "mine");
    Import(Spec());
    const ProcessResult run = Run("Docs");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("Skipped " + source +
                           "/notes.kelvo-part-7-1: it is named as a file the program is writing"),
              std::string::npos)
        << run.out;
}
