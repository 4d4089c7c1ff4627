// Runs that cannot complete: each must fail loudly and leave the previous
// backup exactly as it was.

#include "Faults.h"
#include "TaskSpec.h"
#include "files/LocalFiles.h"
#include "platform/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/FtpServer.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Fixture over CliRunTest that adds two helpers: importing a stored archive task aimed at a test
// FTP server, and running a task with a password file; the tests also use the base fixture's
// folders (source, destination, media, temporary, home) and its Spec, Import, Cli and Run.
class FailedRunTest : public CliRunTest {
protected:
    // An archive task (stored, split when asked) to the test FTP server at port.
    void ImportFtpArchive(const std::string& name, int port, int64_t split = 0) {
        // Starts from the task description Spec() returns and overrides only name, dtype, quality
        // and split, so every other field keeps the value Spec() gave.
        TaskSpec spec = Spec();
        spec.name = name;
        spec.dtype = 1;
        spec.quality = 0;
        // Split stays 0 unless a caller passes a size;
        // ASplitSetOnAnFtpServerIsReplacedWholeOrNotAtAll passes 1 << 20, so each volume holds at
        // most 1 MiB.
        spec.split = split;
        // The server address and password "pw" go into the spec before Import, which takes the
        // spec as it stands at that moment.
        OnFtpServer(spec, port, "pw");
        Import(spec);
    }
    // Every file below the destination with its content, to compare before
    // and after a run.
    std::vector<std::string> Backup() { return Tree(destination); }
    ProcessResult RunWithPasswordFile(const std::string& task, const std::string& file) {
        return Cli({"run", task, "--password-file", file});
    }
};

} // namespace

// Each case imports an encrypted task, makes one good backup with a readable password file, then
// runs again with no usable password and checks that the destination is byte for byte as before.
TEST_F(FailedRunTest, AnEncryptedTaskWithoutAPasswordWritesNothingAndKeepsTheBackup) {
    struct Case {
        std::string security;
        std::string passwordFile; // none: no terminal and nothing else to ask
    } cases[] = {{"Zip", ""},
                 {"Zip", "/nonexistent/password"},
                 {"AES", ""},
                 {"AES", "/nonexistent/password"}};
    // Every case gets its own task name and destination folder, so one case's backup never shows
    // up in another's comparison.
    for (const Case& form : cases) {
        SCOPED_TRACE(form.security + " " + form.passwordFile);
        TaskSpec spec = Spec();
        // The suffix is the password file path's length, which keeps the names apart: "" gives
        // EncZip0 and EncAES0, "/nonexistent/password" (21 characters) gives EncZip21 and
        // EncAES21.
        spec.name = "Enc" + form.security + std::to_string(form.passwordFile.size());
        // AES cases use dtype 3, Zip cases dtype 1.
        spec.dtype = form.security == "AES" ? 3 : 1;
        spec.security = form.security;
        spec.destination = MakeTempFolder("encrypted");
        Import(spec);
        WriteFile(media + "/password", "secret\n");
        // This first run needs to succeed, because it produces the backup that the failing run
        // must leave alone.
        ASSERT_EQ(RunWithPasswordFile(spec.name, media + "/password").exitCode, 0);
        const std::vector<std::string> before = Tree(spec.destination);
        // Two entries are expected after the good run; the assertion stops the case early if that
        // backup is missing.
        ASSERT_EQ(before.size(), 2u);

        // Changes the source, so any run that went ahead would write something new and the
        // unchanged Tree below would catch it.
        WriteFile(source + "/a.txt", "changed");
        // With an empty path the run gets no flag at all. The test process has no terminal, so the
        // program has no way to ask for the password.
        const ProcessResult run = form.passwordFile.empty()
                                      ? Cli({"run", spec.name})
                                      : RunWithPasswordFile(spec.name, form.passwordFile);
        // Exit code 2 is the failure code across these tests. The message has to name the task and
        // point to --password-file.
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_NE(run.err.find("No password for the encrypted backup of \"" + spec.name + "\""),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("--password-file"), std::string::npos) << run.err;
        EXPECT_EQ(Tree(spec.destination), before);
        // The failed run may not leave a work file in the temporary folder.
        EXPECT_TRUE(ListFolder(temporary).empty());
        // Puts back the content the other tests expect ("a.txt=alpha"), so the next case starts
        // from the same source.
        WriteFile(source + "/a.txt", "alpha");
    }
}

TEST_F(FailedRunTest, ASourceThatIsGoneNeverReplacesTheBackupWithAnEmptyOne) {
    struct Case {
        int dtype;
        std::string security, setCollision;
    } cases[] = {{0, "", "replace"}, {1, "", "replace"}, {3, "AES", "replace"}, {1, "", "stack"}};
    for (const Case& form : cases) {
        SCOPED_TRACE(std::to_string(form.dtype) + " " + form.setCollision);
        TaskSpec spec = Spec();
        spec.name = "Gone" + std::to_string(form.dtype) + form.setCollision;
        spec.dtype = form.dtype;
        spec.security = form.security;
        // Only the AES case sets a password, so the first run goes through without a password
        // file.
        spec.password = form.security.empty() ? "" : "secret";
        spec.setCollision = form.setCollision;
        spec.purge = 1;
        spec.destination = MakeTempFolder("gone");
        Import(spec);
        // The first run must succeed to produce the backup and the stack list that are compared
        // later.
        ASSERT_EQ(Run(spec.name).exitCode, 0);
        const std::vector<std::string> before = Tree(spec.destination);
        // The task file holds the stack list. Stacks pulls it out so the lists can be compared
        // before and after.
        const std::string taskBefore = ReadFile(TaskFile(spec.name));

        // The disk the source lives on is not mounted.
        ASSERT_EQ(::rename(source.c_str(), (source + ".away").c_str()), 0);
        // Runs while the source folder is renamed away, the way an unmounted disk would look.
        const ProcessResult run = Run(spec.name);
        // Renames the folder back before any EXPECT, so later cases and teardown find the source
        // even when a check below fails.
        ASSERT_EQ(::rename((source + ".away").c_str(), source.c_str()), 0);
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        // This message is expected on standard output, not on the error stream.
        EXPECT_NE(
            run.out.find("Cannot read the source folder " + source + ": No such file or directory"),
            std::string::npos)
            << run.out;
        EXPECT_EQ(Tree(spec.destination), before);
        EXPECT_EQ(Stacks(ReadFile(TaskFile(spec.name))), Stacks(taskBefore));
    }
}

// With two source folders and only one missing, the run still fails with 2, but the folder that is
// there gets copied anyway.
TEST_F(FailedRunTest, OneMissingFolderOfSeveralIsAnErrorAndTheOthersAreStillCopied) {
    TaskSpec spec = Spec();
    const std::string other = MakeTempFolder("Other");
    WriteFile(other + "/o.txt", "other");
    spec.folders = {source, other};
    Import(spec);
    ASSERT_EQ(::rename(source.c_str(), (source + ".away").c_str()), 0);
    // "Docs" is the task name Spec() gives when no test overrides it.
    const ProcessResult run = Run("Docs");
    ASSERT_EQ(::rename((source + ".away").c_str(), source.c_str()), 0);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    // Copies are laid out under the set by the source folder's absolute path, so the file ends up
    // at DocsSet + other + "/o.txt".
    EXPECT_EQ(Tree(destination + "/DocsSet" + other), std::vector<std::string>{"o.txt=other"});
}

// A full disk in the middle of a run must not purge older sets or add a stack entry, and it must
// not leave a partial set behind.
TEST_F(FailedRunTest, ADiskThatFillsDuringTheRunPurgesNothingAndKeepsTheStackList) {
    const std::string disk = MakeTempFolder("disk");
    // Mounts a 3 MB tmpfs at disk. Without the privilege to mount, the test is skipped rather than
    // failed.
    SmallDisk small(disk, "3m");
    if (!small.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    for (int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        spec.name = "Full" + std::to_string(dtype);
        spec.dtype = dtype;
        spec.quality = 0;
        spec.setCollision = "stack";
        spec.purge = 2;
        spec.destination = disk + "/" + spec.name;
        // The filler script is hooked in as a start-of-run program with wait="true", so the run
        // waits for it after the space check and before copying. It starts out empty, so the setup
        // runs are not touched.
        const std::string filler = media + "/fill" + spec.name + ".sh";
        spec.edits = {{"<StartRunPath wait=\"false\"></StartRunPath>",
                       "<StartRunPath wait=\"true\">" + filler + "</StartRunPath>"}};
        WriteFile(filler, "#!/bin/sh\n");
        ::chmod(filler.c_str(), 0755);
        // 600 KiB of noise, stored with quality 0, so every set uses a fair share of the 3 MB
        // disk.
        WriteFile(source + "/noise.bin", Noise(600 * 1024, 5));
        Import(spec);
        for (int i = 0; i < 3; ++i) // the first plain set is never stacked
            ASSERT_EQ(Run(spec.name).exitCode, 0) << i;
        const std::vector<std::string> before = Tree(spec.destination);
        const std::string task = ReadFile(TaskFile(spec.name));
        const std::string stacks = Stacks(task);
        // Three good runs give two stack entries, because the first set is never stacked. One line
        // per entry makes the count 2.
        ASSERT_EQ(std::count(stacks.begin(), stacks.end(), '\n'), 2) << stacks;

        // The space check passes; then the disk fills before the copies go.
        WriteFile(filler, "#!/bin/sh\nhead -c 100000000 /dev/zero > " + disk +
                              "/filler 2>/dev/null\n"
                              "exit 0\n");
        // Seed 6 gives content that differs from seed 5, so the run really has to write the file.
        WriteFile(source + "/noise.bin", Noise(600 * 1024, 6));
        const ProcessResult run = Run(spec.name);
        ::unlink((disk + "/filler").c_str());
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        const std::vector<std::string> after = Tree(spec.destination);
        // Each entry is "path=content". The failure message prints only the path, the part before
        // '='.
        for (const std::string& file : before)
            EXPECT_NE(std::find(after.begin(), after.end(), file), after.end())
                << "lost: " << file.substr(0, file.find('='));
        EXPECT_EQ(after.size(), before.size()) << "a failed run leaves no half set";
        EXPECT_EQ(Stacks(ReadFile(TaskFile(spec.name))), stacks);
        // Frees this dtype's sets from the 3 MB disk before the next dtype uses it.
        RemoveTree(spec.destination);
    }
}

// Opening a FIFO for reading waits for a writer, so copying one as a file would block the run.
// Both a FIFO inside a source folder and a FIFO listed as a single file must be skipped and named.
TEST_F(FailedRunTest, SpecialFilesAreNamedAndLeftOutWithoutHangingTheRun) {
    ASSERT_EQ(::mkfifo((source + "/pipe").c_str(), 0644), 0);
    const std::string single = MakeTempFolder("single") + "/fifo";
    ASSERT_EQ(::mkfifo(single.c_str(), 0644), 0);
    for (int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        spec.name = "Special" + std::to_string(dtype);
        spec.dtype = dtype;
        spec.files = {single};
        spec.destination = MakeTempFolder("special");
        Import(spec);
        const ProcessResult run = Run(spec.name); // a hang here is the fault
        // 1 rather than 0 or 2: the run finishes, but it reports files it left out.
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        for (const std::string& line :
             {"Skipped " + source + "/pipe: it is a FIFO", "Skipped " + single + ": it is a FIFO"})
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
}

// Three ways an FTP upload can break halfway: the server is killed, the server is frozen until the
// stall timeout, or the server is frozen and the user stops the run. In every case the archive
// uploaded earlier must stay whole.
TEST_F(FailedRunTest, AnFtpServerThatDiesOrFreezesMidUploadLeavesTheOldArchiveWhole) {
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    WriteFile(source + "/noise.bin", Noise(3 * 1024 * 1024, 9));
    const std::string archive = served + "/base/DocsSet.zip";
    // The upload is written under this work name first. The test watches its size to know the
    // upload is under way.
    const std::string part = archive + ".kelvo-part";
    struct Case {
        int server;   // what happens to the server mid-upload
        int stall;    // the options' StallTimeout
        bool stop;    // the user stops the run (SIGTERM) while it waits
        int exitCode; // failed, or stopped
        int seconds;  // the most it may take to end
    } cases[] = {
        {SIGKILL, 2, false, 2, 20}, {SIGSTOP, 2, false, 2, 20}, {SIGSTOP, 600, true, 3, 3}};
    int number = 0;
    for (const Case& fault : cases) {
        // The counter also makes the task names differ between cases (Good1, Slow1, and so on).
        SCOPED_TRACE(++number);
        // Set before each case, so the run's stall timeout matches the case.
        ASSERT_EQ(Cli({"options", "set", "StallTimeout=" + std::to_string(fault.stall)}).exitCode,
                  0);
        {
            // The fast server lives only inside this block and is gone before the slow one is
            // made.
            FtpServer fast(served);
            ImportFtpArchive("Good" + std::to_string(number), fast.Port());
            const ProcessResult good = Run("Good" + std::to_string(number));
            ASSERT_EQ(good.exitCode, 0) << good.out << good.err;
            // The next upload of a name takes the place of a work file left
            // by a server that died.
            EXPECT_FALSE(Exists(part));
        }
        const std::string before = ReadFile(archive);
        // 3 MiB of stored noise makes the archive big enough that the upload to the slow server
        // can be caught while it is still going.
        ASSERT_GT(before.size(), 3000000u);

        FtpServer slow(served, true, 512 * 1024);
        ImportFtpArchive("Slow" + std::to_string(number), slow.Port());
        WriteFile(source + "/a.txt", "changed");
        BackgroundRun run(home, "Slow" + std::to_string(number));
        // Waits until more than 100000 bytes of the work file are on the server, so the server
        // fault lands mid-upload.
        ASSERT_TRUE(WaitFor([&] { return FileSize(part) > 100000; }, std::chrono::seconds(30)));
        slow.Signal(fault.server);
        if (fault.stop) {
            // Gives the run 300 ms to notice the frozen server and start waiting before it is
            // stopped.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            run.Signal(SIGTERM);
        }
        // The time limit is measured from the moment the server broke, not from the start of the
        // run.
        const auto broken = std::chrono::steady_clock::now();
        EXPECT_EQ(run.Wait(), fault.exitCode);
        EXPECT_LT(std::chrono::steady_clock::now() - broken, std::chrono::seconds(fault.seconds));
        EXPECT_EQ(ReadFile(archive), before) << "the old archive is whole";
        // A frozen server is allowed to go on again, so it can be shut down when the loop ends.
        if (fault.server == SIGSTOP)
            slow.Signal(SIGCONT);
        WriteFile(source + "/a.txt", "alpha");
    }
}

// Builds by hand what a killed run leaves behind, then checks that restore and the next run remove
// only work files carrying that run's token, and leave alone any file that only looks similar.
TEST_F(FailedRunTest, WorkFilesOfAKilledRunAreNoDataAndTheNextRunRemovesThem) {
    TaskSpec spec = Spec();
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    // What a run killed in the middle leaves: its lock file still naming it,
    // half-written copies in the set and a working archive in the temporary
    // folder.
    // The journal in the lock names the run's token and where it wrote;
    // files that only look like work files are the user's.
    const std::string set = Stored("DocsSet");
    // Lock journal lines: the process number 4242, the run's token "4242-11111111", and the folder
    // it wrote in.
    WriteFile(TaskFile("Docs") + ".lock",
              "4242\ntoken 4242-11111111\nfolder " + destination + "\n");
    WriteFile(set + "/Sub/b.txt.kelvo-part-4242-11111111-0", "half");
    WriteFile(set + "/a.txt.kelvo-part-4242-11111111-3", "half");
    ::mkdir((destination + "/DocsSet 1.kelvo-part-4242-11111111-4").c_str(), 0700);
    WriteFile(destination + "/DocsSet 1.kelvo-part-4242-11111111-4/a.txt", "half a set");
    WriteFile(temporary + "/DocsSet.zip.kelvo-part-4242-1", "half");
    // Has the same process number but not the full token, so it counts as another task's file and
    // must survive.
    WriteFile(destination + "/Other.zip.kelvo-part-4242-1", "another task's");
    WriteFile(destination + "/Docs.kbt.kelvo-part-4242-11111111-2", "half");
    const std::string restored = MakeTempFolder("restored");
    // These names lack the token, carry a different one (11111112), or have an unrelated suffix,
    // so all of them are the user's.
    const std::vector<std::string> lookAlikes = {
        restored + "/notes.kelvo-part", restored + "/data.kelvo-part-4242-11111111",
        restored + "/x.kelvo-part-4242-11111112-0", destination + "/mine.kelvo-part-1-2"};
    for (const std::string& path : lookAlikes)
        WriteFile(path, "the user's");
    ::mkdir((restored + "/project.kelvo-part").c_str(), 0755);
    WriteFile(restored + "/project.kelvo-part/plan.txt", "the user's");
    // The cleanup shows up in the log after a restore, before any new run, so restore also clears
    // the dead run's work files.
    const ProcessResult restore = Cli({"restore", "Docs", "--to", restored});
    EXPECT_EQ(restore.exitCode, 0) << restore.out << restore.err;
    // A restore mirrors the source's absolute path under the target folder.
    EXPECT_EQ(Tree(restored + source),
              (std::vector<std::string>{"Sub/b.txt=beta", "Sub/c.doc=gamma", "a.txt=alpha"}));
    const std::string log = Cli({"log", "Docs"}).out;
    EXPECT_NE(log.find("Removed 4 unfinished file(s)"), std::string::npos) << log;
    EXPECT_NE(log.find("Removed " + set + "/a.txt.kelvo-part-4242-11111111-3"), std::string::npos)
        << log;

    const ProcessResult run = Run("Docs");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Tree(set),
              (std::vector<std::string>{"Sub/b.txt=beta", "Sub/c.doc=gamma", "a.txt=alpha"}));
    EXPECT_TRUE(ListFolder(temporary).empty());
    // Only the set and the two files that are not this run's remain in the destination.
    EXPECT_EQ(
        ListFolder(destination),
        (std::vector<std::string>{"DocsSet", "Other.zip.kelvo-part-4242-1", "mine.kelvo-part-1-2"}))
        << "another task's work file and the user's file stay";
    for (const std::string& path : lookAlikes)
        EXPECT_EQ(ReadFile(path), "the user's") << path;
    EXPECT_EQ(ReadFile(restored + "/project.kelvo-part/plan.txt"), "the user's");
    // The lock file stays in place but is emptied, so it no longer names a run.
    EXPECT_EQ(ReadFile(TaskFile("Docs") + ".lock"), "") << "a run that ended lets go";
}

TEST_F(FailedRunTest, ASplitSetIsReplacedWholeOrNotAtAll) {
    const std::string disk = MakeTempFolder("splitdisk");
    // A 400 KiB tmpfs. Skipped where mounting is not possible.
    SmallDisk small(disk, "400k");
    if (!small.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    TaskSpec spec = Spec();
    spec.dtype = 1;
    spec.quality = 0;
    spec.split = 65536;
    spec.destination = disk;
    // 150000 bytes stored with 65536-byte volumes need three pieces (150000 / 65536 is about 2.3),
    // so z01, z02 and zip.
    WriteFile(source + "/noise.bin", Noise(150000, 3));
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    EXPECT_EQ(ListFolder(disk),
              (std::vector<std::string>{"Docs.kbt", "DocsSet.z01", "DocsSet.z02", "DocsSet.zip"}));
    const std::vector<std::string> before = Tree(disk);

    // The new set does not fit beside the old one: the old one stays whole.
    WriteFile(source + "/noise.bin", Noise(300000, 4));
    ProcessResult run = Run("Docs");
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_EQ(Tree(disk), before);
    EXPECT_TRUE(ListFolder(temporary).empty());

    // A smaller set takes the place of a longer one, without its last volumes.
    WriteFile(source + "/noise.bin", Noise(100000, 5));
    run = Run("Docs");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ListFolder(disk),
              (std::vector<std::string>{"Docs.kbt", "DocsSet.z01", "DocsSet.zip"}));
    // 7z's test command returns 0 only if the new archive reads back whole.
    EXPECT_EQ(RunProcess({"/usr/bin/7z", "t", disk + "/DocsSet.zip"}).exitCode, 0);
}

// Needs root to switch users, so the test is skipped otherwise.
TEST_F(FailedRunTest, AFileThatCannotBeReadIsAnErrorNamingTheSideAndTheReason) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    // The program runs as "nobody", which may not read one file.
    ::chmod(TestRoot().c_str(), 0711);
    // Runs the CLI as nobody:nogroup with no extra groups, using the same home and config folder
    // as the fixture.
    auto asNobody = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                   "--clear-groups", KELVO_CLI, "--home", home});
        return RunProcess(args, {{"XDG_CONFIG_HOME", home + "/config"}, {"HOME", home}});
    };
    struct Case {
        int dtype;
        std::string setCollision;
    } cases[] = {{0, "replace"}, {1, "replace"}, {0, "stack"}, {1, "stack"}};
    for (const Case& form : cases) {
        SCOPED_TRACE(std::to_string(form.dtype) + " " + form.setCollision);
        TaskSpec spec = Spec();
        spec.name = "Unreadable" + std::to_string(form.dtype) + form.setCollision;
        spec.dtype = form.dtype;
        spec.setCollision = form.setCollision;
        spec.destination = MakeTempFolder("unreadable");
        // The task file is written directly instead of through Import, because the import itself
        // has to run as nobody.
        WriteFile(media + "/" + spec.name + ".kbt", TaskText(spec));
        ::unlink((source + "/secret.txt").c_str());
        // Hands every folder the program writes in to nobody, so the only read failure is the one
        // planted below.
        for (const std::string& folder : {home, media, source, spec.destination, temporary})
            ASSERT_EQ(RunProcess({"/bin/chown", "-R", "nobody:nogroup", folder}).exitCode, 0);
        ASSERT_EQ(asNobody({"options", "set", "TemporaryPath=" + temporary}).exitCode, 0);
        ASSERT_EQ(asNobody({"import", media + "/" + spec.name + ".kbt"}).exitCode, 0);
        ASSERT_EQ(asNobody({"run", spec.name}).exitCode, 0); // the set before
        const std::vector<std::string> before = ListFolder(spec.destination);
        const std::string stacks = Stacks(ReadFile(TaskFile(spec.name)));

        WriteFile(source + "/secret.txt", "root only");
        // A root-owned file with mode 0600 that nobody cannot read.
        ASSERT_EQ(::chown((source + "/secret.txt").c_str(), 0, 0), 0);
        ::chmod((source + "/secret.txt").c_str(), 0600);
        const ProcessResult run = asNobody({"run", spec.name});
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        // The wording depends on dtype: copying (0) names the side that failed, archiving (1)
        // reports the failure while adding the file to the archive.
        const std::string line = form.dtype == 0
                                     ? "/secret.txt (source: Permission denied)"
                                     : "ERROR:  Fatal error on adding file \"" + source +
                                           "/secret.txt\" to archive! Permission denied";
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
        if (form.dtype == 0) {
            EXPECT_NE(run.out.find("ERROR:  Could not create destination file: " +
                                   spec.destination + "/DocsSet"),
                      std::string::npos)
                << run.out;
        }
        // A set that misses a file is no new set: the earlier ones stay as
        // they were (plain copies in place are replaced file by file).
        if (form.dtype != 0 || form.setCollision == "stack") {
            // Only archives and stacked copies are checked for being left as they were.
            EXPECT_EQ(ListFolder(spec.destination), before);
            EXPECT_EQ(Stacks(ReadFile(TaskFile(spec.name))), stacks);
            EXPECT_NE(run.out.find("The new set is not kept"), std::string::npos) << run.out;
        }
    }
}

TEST_F(FailedRunTest, ASplitSetOnAnFtpServerIsReplacedWholeOrNotAtAll) {
    const std::string served = MakeTempFolder("served");
    const std::string base = served + "/base";
    ::mkdir(base.c_str(), 0755);
    // Every task in this test uses 1 MiB volumes.
    auto task = [&](const std::string& name, int port) { ImportFtpArchive(name, port, 1 << 20); };
    // 2500000 bytes is about 2.4 MiB, so three volumes: z01, z02 and zip.
    WriteFile(source + "/noise.bin", Noise(2500000, 1)); // three volumes
    {
        FtpServer fast(served);
        task("First", fast.Port());
        ASSERT_EQ(Run("First").exitCode, 0);
    }
    const std::vector<std::string> volumes = {"DocsSet.z01", "DocsSet.z02", "DocsSet.zip"};
    std::vector<std::string> before;
    for (const std::string& volume : volumes)
        before.push_back(ReadFile(base + "/" + volume));

    // The server dies while the second volume of the new set goes up.
    WriteFile(source + "/noise.bin", Noise(2500000, 2));
    {
        FtpServer slow(served, true, 256 << 10);
        task("Broken", slow.Port());
        BackgroundRun run(home, "Broken");
        // Waits until more than 1000 bytes of the second volume's work file are on the server, so
        // the kill happens while the new set is only partly uploaded.
        ASSERT_TRUE(WaitFor([&] { return FileSize(base + "/DocsSet.z02.kelvo-part") > 1000; },
                            std::chrono::seconds(30)));
        slow.Signal(SIGKILL);
        EXPECT_EQ(run.Wait(), 2);
    }
    for (size_t i = 0; i < volumes.size(); ++i)
        EXPECT_EQ(ReadFile(base + "/" + volumes[i]), before[i]) << volumes[i];

    // A smaller set takes the place of the longer one, without its last volume.
    WriteFile(source + "/noise.bin", Noise(1500000, 3));
    FtpServer fast(served);
    task("Smaller", fast.Port());
    const ProcessResult run = Run("Smaller");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The output must not contain any "Content-Length" text.
    EXPECT_EQ(run.out.find("Content-Length"), std::string::npos) << "the report is all it prints";
    // The task files are uploaded next to the set, so each task imported against the server shows
    // up here.
    EXPECT_EQ(ListFolder(base),
              (std::vector<std::string>{"Broken.kbt", "DocsSet.z01", "DocsSet.zip", "First.kbt",
                                        "Smaller.kbt"}));
    EXPECT_EQ(RunProcess({"/usr/bin/7z", "t", base + "/DocsSet.zip"}).exitCode, 0);
}

TEST_F(FailedRunTest, AStoppedStackedRunToAnFtpServerLeavesNoHalfSet) {
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    FtpServer server(served, true, 512 * 1024);
    TaskSpec spec = Spec();
    spec.setCollision = "stack";
    spec.purge = 2;
    OnFtpServer(spec, server.Port(), "pw");
    Import(spec);
    // The first set is never stacked, so this run gives the baseline listing and stack list.
    ASSERT_EQ(Run("Docs").exitCode, 0); // the first set is never stacked
    const std::vector<std::string> before = ListFolder(served + "/base");
    const std::string stacks = Stacks(ReadFile(TaskFile("Docs")));

    WriteFile(source + "/noise.bin", Noise(3 * 1024 * 1024, 4));
    BackgroundRun run(home, "Docs");
    // A name starting with "DocsSet " is the new stacked set, so the wait ends once its upload has
    // begun.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const std::string& name : ListFolder(served + "/base"))
                if (name.rfind("DocsSet ", 0) == 0)
                    return true;
            return false;
        },
        std::chrono::seconds(30)));
    // Half a second of upload before the run is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    run.Signal(SIGTERM);
    // 3 is the exit code for a run the user stopped.
    EXPECT_EQ(run.Wait(), 3);
    EXPECT_EQ(ListFolder(served + "/base"), before);
    EXPECT_EQ(Stacks(ReadFile(TaskFile("Docs"))), stacks);
}

// The stall timeout is 2 s. 2 MiB at the slow server's pace takes several seconds, so the upload
// must count as a stall only when no data moves, not when it is slow.
TEST_F(FailedRunTest, ASlowServerThatKeepsTakingDataIsNoStall) {
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    ASSERT_EQ(Cli({"options", "set", "StallTimeout=2"}).exitCode, 0);
    WriteFile(source + "/noise.bin", Noise(2 << 20, 7));
    FtpServer slow(served, true, 300 * 1024); // some seconds for the file
    ImportFtpArchive("Slow", slow.Port());
    const ProcessResult run = Run("Slow");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_GT(FileSize(served + "/base/DocsSet.zip"), 2 << 20);
}

TEST_F(FailedRunTest, PathsAreTakenFromTheFolderTheCommandStartedIn) {
    TaskSpec spec = Spec();
    spec.dtype = 1;
    spec.security = "Zip";
    WriteFile(media + "/Docs.kbt", TaskText(spec));
    WriteFile(media + "/pw.txt", "secret\n");
    // Runs the CLI through sh after a cd into media, so relative paths like ./Docs.kbt, pw.txt and
    // out resolve against media.
    auto inMedia = [&](const std::string& command) {
        return RunProcess(
            {"/bin/sh", "-c",
             "cd '" + media + "' && '" + KELVO_CLI + "' --home '" + home + "' " + command},
            {{"XDG_CONFIG_HOME", home + "/config"}});
    };
    ASSERT_EQ(inMedia("import ./Docs.kbt").exitCode, 0);
    const ProcessResult run = inMedia("run Docs --password-file pw.txt");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const ProcessResult restore = inMedia("restore Docs --to out --password-file pw.txt");
    EXPECT_EQ(restore.exitCode, 0) << restore.out << restore.err;
    // "out" became media/out, with the source's absolute path mirrored below it.
    EXPECT_EQ(ReadFile(media + "/out" + source + "/a.txt"), "alpha");
    // A password file that is not there is named as such.
    const ProcessResult missing = inMedia("run Docs --password-file gone.txt");
    EXPECT_EQ(missing.exitCode, 2);
    // The message gives the relative name resolved to its absolute path.
    EXPECT_NE(missing.err.find("Cannot read the password file " + media +
                               "/gone.txt: No such file or directory"),
              std::string::npos)
        << missing.err;
}

// The mount point of a disk that is not there is an empty folder: the
// backup already made is not replaced by nothing, whatever its form.
TEST_F(FailedRunTest, AnEmptiedSourceFolderDoesNotReplaceTheBackup) {
    int number = 0;
    // Each form is a list of extra settings passed to the "new" command: archive, complementary,
    // or stacking with a purge.
    for (const std::vector<std::string>& form : {std::vector<std::string>{"archive=true"},
                                                 {"Complementary=true"},
                                                 {"SetCollision=stack", "SetCollision.purge=1"}}) {
        SCOPED_TRACE(form.front());
        const std::string name = "Task" + std::to_string(++number);
        // A fresh mount folder per form, so each task's source holds only its own data.txt.
        const std::string mount = MakeTempFolder("mount"), away = MakeTempFolder("away");
        WriteFile(mount + "/data.txt", "important");
        std::vector<std::string> args = {"new", name, "--source", mount, "--dest", destination};
        args.insert(args.end(), form.begin(), form.end());
        ASSERT_EQ(Cli(args).exitCode, 0);
        ASSERT_EQ(Run(name).exitCode, 0);
        const std::vector<std::string> before = Tree(destination);
        // Moving the only file out leaves the source folder existing but empty.
        ASSERT_EQ(::rename((mount + "/data.txt").c_str(), (away + "/data.txt").c_str()), 0);
        const ProcessResult emptied = Run(name);
        EXPECT_EQ(emptied.exitCode, 2) << emptied.out;
        EXPECT_NE(emptied.out.find("source folders are empty"), std::string::npos) << emptied.out;
        EXPECT_EQ(Tree(destination), before) << "the backup is as it was";
    }
}

// A server that refuses deletes: the old sets stay, each run says so, and
// the task goes on naming every set the server holds.
TEST_F(FailedRunTest, APurgeThatCannotDeleteSaysSoAndTheSetsStayListed) {
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    // The permission string given to the server leaves out "d", so deletes are refused.
    FtpServer server(served, true, 0, "elrafmwMT"); // no "d"
    for (const int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        spec.name = "Kept" + std::to_string(dtype);
        spec.set = spec.name + "Set";
        spec.dtype = dtype;
        spec.setCollision = "stack";
        spec.purge = 1;
        OnFtpServer(spec, server.Port(), "pw");
        Import(spec);
        int warned = 0;
        // Three runs, each with changed content, so every run makes a new stacked set and tries to
        // purge the oldest.
        for (int run = 0; run < 3; ++run) {
            WriteFile(source + "/a.txt", "version " + std::to_string(run));
            const ProcessResult result = Run(spec.name);
            // 1 is allowed: a refused delete is a warning, not a failure.
            ASSERT_LE(result.exitCode, 1) << result.out << result.err;
            // Counts the runs that both ended with 1 and reported the failed delete.
            warned += result.exitCode == 1 &&
                      result.out.find("Could not delete the old set") != std::string::npos;
        }
        EXPECT_GE(warned, 1);
        // Every stacked set on the server is one the task lists.
        const std::vector<std::string> listed = Lines(Cli({"sets", spec.name}).out);
        size_t stacked = 0;
        for (const std::string& name : ListFolder(served + "/base"))
            stacked += name.rfind(spec.set + " ", 0) == 0;
        size_t named = 0;
        for (const std::string& line : listed)
            named += line.substr(line.rfind('\t') + 1).rfind(spec.set + " ", 0) == 0;
        EXPECT_EQ(named, stacked) << Cli({"sets", spec.name}).out;
        // With purges refused, at least two stacked sets stay on the server.
        EXPECT_GE(stacked, 2u);
    }
}

// A server frozen in the middle of plain copies is given up once: the files
// after it fail at once, are named together with the reason, and verify
// gives up as soon.
TEST_F(FailedRunTest, AFrozenServerIsGivenUpOnceNotOncePerFile) {
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    // Large enough that each upload is seen going on, slow server or not.
    for (int i = 0; i < 8; ++i)
        WriteFile(source + "/file" + std::to_string(i) + ".bin", Noise(2 << 20, i));
    // Long enough that a loaded machine's slow answers are no stall.
    ASSERT_EQ(Cli({"options", "set", "StallTimeout=5"}).exitCode, 0);
    FtpServer slow(served, true, 256 << 10);
    TaskSpec spec = Spec();
    OnFtpServer(spec, slow.Port(), "pw");
    Import(spec);
    BackgroundRun run(home, "Docs");
    // Searches the served tree for a .bin.kelvo-part upload. The error_code overload reports a
    // missing folder through error instead of throwing.
    const auto uploading = [&] {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(served + "/base", error))
            if (entry.path().filename().string().ends_with(".bin.kelvo-part"))
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(uploading, std::chrono::seconds(60))) << Cli({"log", "Docs"}).out;
    // Freezing the server, rather than killing it, keeps the connection open with nothing moving,
    // so only the stall timeout can end the upload.
    slow.Signal(SIGSTOP);
    const auto frozen = std::chrono::steady_clock::now();
    // The run must fail once, not wait out a 5 s stall for each of the remaining files.
    EXPECT_EQ(run.Wait(), 2);
    // The stall, and the time the last bytes sent may take to drain.
    EXPECT_LT(std::chrono::steady_clock::now() - frozen, std::chrono::seconds(25));
    const std::string log = Cli({"log", "Docs"}).out;
    EXPECT_NE(log.find("stopped answering (nothing moved for 5 s): it is given up for this run"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("more file(s) were not sent"), std::string::npos) << log;
    // The log must not contain the text "inet_ntop".
    EXPECT_EQ(log.find("inet_ntop"), std::string::npos) << log;

    const auto checked = std::chrono::steady_clock::now();
    // Verify against the frozen server must also give up, with 2, within 15 s.
    const ProcessResult verify = Cli({"verify", "Docs"});
    EXPECT_EQ(verify.exitCode, 2) << verify.out;
    EXPECT_LT(std::chrono::steady_clock::now() - checked, std::chrono::seconds(15)) << verify.out;
    // Lets the frozen server go on, so it can be shut down at the end of the test.
    slow.Signal(SIGCONT);
}
