// verify reads each form of backup where it lives: sound ones pass, and each
// kind of damage is found and named.
#include "Faults.h"
#include "TaskSpec.h"
#include "support/FtpServer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

using namespace kelvo;
using namespace kelvo::test;

namespace {

class VerifyCommandTest : public CliRunTest {
protected:
    // Password file kept in the media folder; SetUp writes it and Make passes it to every `new`,
    // so each task created here can encrypt its archive.
    std::string passwordFile = media + "/password";

    // The base SetUp runs first, then this adds 400000 bytes of noise under Sub, so every task
    // made later has a large file for damage to land in.
    void SetUp() override {
        CliRunTest::SetUp();
        WriteFile(passwordFile, "s3cret\n");
        // Incompressible, so that the middle of any archive lies in its data.
        std::mt19937 random(7);
        // A fixed seed of 7 gives the same noise on every run, so archive sizes and the position
        // of their middle byte repeat. The cast keeps only the low byte of each 32-bit draw.
        std::string noise(400000, '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        WriteFile(source + "/Sub/noise.bin", noise);
    }
    void Make(const std::string& name, std::vector<std::string> args, int runs = 1) {
        // A server's folder is its ftp.InitDir.
        if (std::find(args.begin(), args.end(), "root.rb=3") == args.end())
            args.insert(args.begin(), {"--dest", destination});
        // This insertion goes before the --dest pair added just above, so "new" and the name
        // always come first. For example, args {"archive=true"} become new, name, --source,
        // source, --password-file, file, --dest, destination, archive=true.
        args.insert(args.begin(),
                    {"new", name, "--source", source, "--password-file", passwordFile});
        const ProcessResult made = Cli(args);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // Each run must exit 0. A set that failed to be written would otherwise show up later as a
        // verify problem.
        for (int run = 0; run < runs; ++run)
            ASSERT_EQ(Cli({"run", name}).exitCode, 0);
    }
    // XOR with 0x5a changes every byte, whatever its value, and leaves the file's size unchanged.
    // The seekp back to `at` is needed because get() has moved the position one byte past it.
    static void Flip(const std::string& path, std::streamoff at) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(at);
        const char byte = static_cast<char>(file.get() ^ 0x5a);
        file.seekp(at);
        file.put(byte);
    }
    // Integer half of the file size, so a file of 400123 bytes gives offset 200061.
    static std::streamoff Middle(const std::string& path) {
        return static_cast<std::streamoff>(std::filesystem::file_size(path) / 2);
    }
};

} // namespace

// Each row makes a task, checks that verify passes with "is sound", applies its damage, and then
// expects exit code 2, a PROBLEM line and the row's `named` text.
TEST_F(VerifyCommandTest, EachFormIsSoundAfterItsRunAndItsDamageIsFoundAndNamed) {
    // Holds the destination as it is when the test starts. The lambdas capture it by reference.
    const std::string set = destination;
    struct Row {
        const char* name;
        std::vector<std::string> settings;
        // Gets the task's name. A plain set is the folder destination/<name>, and each copy sits
        // below it under the source's absolute path.
        std::function<void(const std::string& name)> damage;
        std::string named; // what the report names
    } rows[] = {
        {"Plain",
         {},
         [&](const std::string& n) {
             // The copy sits under destination + "/Plain" + the full source path, so removing it
             // leaves the record listing a file that is gone.
             std::filesystem::remove(set + "/" + n + source + "/Sub/b.txt");
         },
         "/Sub/b.txt: is missing"},
        {"Grown",
         {},
         [&](const std::string& n) {
             // Appends "more" (4 bytes) to the 5-byte copy of a.txt, which gives the 9 bytes the
             // expected report names.
             std::ofstream(set + "/" + n + source + "/a.txt", std::ios::app) << "more";
         },
         "/a.txt: is 9 bytes; the run wrote 5"},
        {"Zip",
         {"archive=true"},
         [&](const std::string& n) {
             // Since noise.bin is incompressible, the middle byte of the zip falls in its data.
             // Only the member's name is matched, not the wording of the report.
             Flip(set + "/" + n + ".zip", Middle(set + "/" + n + ".zip"));
         },
         "Sub/noise.bin"},
        {"ZipPassword",
         {"archive.security=Zip"},
         [&](const std::string& n) {
             // The same damage to a password-protected zip must be named as damage to the member.
             Flip(set + "/" + n + ".zip", Middle(set + "/" + n + ".zip"));
         },
         "Sub/noise.bin: is damaged"},
        {"Split",
         {"archive.split=100000"},
         [&](const std::string& n) { std::filesystem::remove(set + "/" + n + ".z02"); },
         "Split.z02"},
        {"Aes",
         {"archive.security=AES"},
         [&](const std::string& n) {
             // Cuts the encrypted archive to half its length.
             std::filesystem::resize_file(set + "/" + n + ".kbc", Middle(set + "/" + n + ".kbc"));
         },
         "Aes.kbc: The encrypted archive is damaged"},
    };
    for (const Row& row : rows) {
        // Labels any failure in this pass with the row's name.
        SCOPED_TRACE(row.name);
        Make(row.name, row.settings);
        const ProcessResult sound = Cli({"verify", row.name});
        EXPECT_EQ(sound.exitCode, 0) << sound.out << sound.err;
        EXPECT_NE(sound.out.find("is sound"), std::string::npos) << sound.out;
        // The damage comes after the sound check, so the same set is shown to pass first and then
        // fail.
        row.damage(row.name);
        const ProcessResult damaged = Cli({"verify", row.name});
        // Exit code 2 is what verify returns when it finds a problem.
        EXPECT_EQ(damaged.exitCode, 2) << damaged.out;
        EXPECT_NE(damaged.out.find("PROBLEM"), std::string::npos) << damaged.out;
        EXPECT_NE(damaged.out.find(row.named), std::string::npos) << damaged.out;
    }
}

TEST_F(VerifyCommandTest, AllSetsReachesTheOlderStackedSets) {
    // Three runs with stacking keep older sets beside the newest. The purge limit of 5 is above
    // the number of runs.
    Make("Stacked", {"SetCollision=stack", "SetCollision.purge=5"}, 3);
    const ProcessResult sets = Cli({"sets", "Stacked"});
    const std::vector<std::string> lines = Lines(sets.out);
    // The last line is only taken once at least four lines are there.
    ASSERT_GE(lines.size(), 4u) << sets.out;
    // The oldest set is the last line; its folder is its second column's... path.
    const std::string oldest = lines.back().substr(lines.back().rfind('\t') + 1);
    // Only the oldest set is damaged, so plain verify, which checks the newest set, still passes,
    // while --all-sets must report it.
    std::filesystem::remove(oldest + source + "/a.txt");
    EXPECT_EQ(Cli({"verify", "Stacked"}).exitCode, 0) << "the newest set is sound";
    const ProcessResult all = Cli({"verify", "Stacked", "--all-sets"});
    EXPECT_EQ(all.exitCode, 2) << all.out;
    EXPECT_NE(all.out.find(oldest + source + "/a.txt: is missing"), std::string::npos) << all.out;
}

TEST_F(VerifyCommandTest, AgainstTheSourceListsWhatChangedSinceTheBackup) {
    // Runs once for plain copies and once for a zip archive.
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{}, std::vector<std::string>{"archive=true"}}) {
        const std::string name = form.empty() ? "Plain" : "Zip";
        SCOPED_TRACE(name);
        // Rewrites both files at the start of each pass, because the previous pass edited a.txt
        // and removed b.txt.
        WriteFile(source + "/a.txt", "alpha");
        WriteFile(source + "/Sub/b.txt", "beta");
        std::vector<std::string> args = form;
        // Excludes *.tmp, so left.tmp lies outside the task and must not show up as new.
        args.insert(args.end(), {"--exclude", "*.tmp"});
        Make(name, args);
        // After the backup: a.txt is edited, b.txt removed, and new.txt, a name with a line break
        // and an excluded file are added.
        WriteFile(source + "/a.txt", "alpha, edited");
        std::filesystem::remove(source + "/Sub/b.txt");
        WriteFile(source + "/Sub/new.txt", "new");
        WriteFile(source + "/Sub/two\nlines.txt", "a name with a line break");
        WriteFile(source + "/Sub/left.tmp", "left out by the task");
        const ProcessResult checked = Cli({"verify", name, "--against-source"});
        // Only the source changed, so verify still exits 0.
        EXPECT_EQ(checked.exitCode, 0) << "the backup itself is sound\n" << checked.out;
        EXPECT_TRUE(HasLine(checked.out, "CHANGED changed since the backup: " + source + "/a.txt"))
            << checked.out;
        EXPECT_TRUE(HasLine(checked.out, "CHANGED gone from the source: " + source + "/Sub/b.txt"));
        EXPECT_TRUE(
            HasLine(checked.out, "CHANGED new since the backup: " + source + "/Sub/new.txt"))
            << checked.out;
        EXPECT_EQ(checked.out.find("left.tmp"), std::string::npos) << "the task leaves it out";
        // The line break in the name is shown as a backslash and "n", so each file keeps to one
        // report line.
        EXPECT_TRUE(HasLine(checked.out,
                            "CHANGED new since the backup: " + source + "/Sub/two\\nlines.txt"))
            << "one line for each";
        // Removes what this pass added, so the zip pass starts from the same tree. b.txt is
        // written again at the top.
        std::filesystem::remove(source + "/Sub/two\nlines.txt");
        std::filesystem::remove(source + "/Sub/new.txt");
        std::filesystem::remove(source + "/Sub/left.tmp");
        EXPECT_EQ(checked.out.find("c.doc"), std::string::npos) << "unchanged files are not listed";
    }
}

TEST_F(VerifyCommandTest, RunVerifyChecksTheNewBackupAndLogsIt) {
    // runs = 0 only creates the task, so the run below is its first and its --verify checks the
    // set it just wrote.
    Make("Docs", {"archive=true"}, 0);
    const ProcessResult run = Cli({"run", "Docs", "--verify"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("The backup of \"Docs\" is sound."), std::string::npos) << run.out;
    // The result must also be in the task's log under home/Tasks.
    EXPECT_NE(ReadFile(home + "/Tasks/Docs.log").find("is sound"), std::string::npos);
}

TEST_F(VerifyCommandTest, ASetWhoseRunHadErrorsKeepsNoRecordThatVouchesForIt) {
    const std::string disk = MakeTempFolder("disk");
    // Mounts a 2 MB tmpfs, so the disk can be filled on purpose. The test is skipped where no
    // mount is possible.
    SmallDisk small(disk, "2m");
    if (!small.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // The destination is switched before Make, so the set is written onto the small disk.
    destination = disk;
    Make("Docs", {});
    ASSERT_EQ(Cli({"verify", "Docs"}).exitCode, 0);
    // The space check passes; then the disk fills but for a little: the
    // small changed file goes, the large one does not.
    const std::string filler = media + "/fill.sh";
    // The script reads the free bytes with df and fills all but 150000 of them with zeros.
    WriteFile(filler, "#!/bin/sh\nfree=$(df --output=avail -B1 " + disk +
                          " | tail -1)\nhead -c $((free - 150000)) /dev/zero > " + disk +
                          "/filler\n");
    ::chmod(filler.c_str(), 0755);
    // With the wait setting the filler finishes before the run starts copying.
    ASSERT_EQ(Cli({"set", "Docs", "StartRunPath=" + filler, "StartRunPath.wait=true"}).exitCode, 0);
    WriteFile(source + "/a.txt", "alpha, edited");
    // 500000 fresh bytes cannot fit in the 150000 left, so the run must fail.
    WriteFile(source + "/Sub/noise.bin", Noise(500000, 3));
    EXPECT_NE(Cli({"run", "Docs"}).exitCode, 0);
    const ProcessResult checked = Cli({"verify", "Docs"});
    EXPECT_EQ(checked.exitCode, 2);
    // The failed run leaves the set without its record, so verify cannot call it sound.
    EXPECT_NE(checked.out.find("has no record"), std::string::npos) << checked.out;
    // Frees the disk and clears the start command, so the next run can succeed and write the
    // record again.
    std::filesystem::remove(disk + "/filler");
    ASSERT_EQ(Cli({"set", "Docs", "StartRunPath="}).exitCode, 0);
    ASSERT_EQ(Cli({"run", "Docs"}).exitCode, 0);
    EXPECT_EQ(Cli({"verify", "Docs"}).exitCode, 0) << "a good run records the set again";
}

TEST_F(VerifyCommandTest, AnArchiveOnAnFtpServerIsFetchedAndRead) {
    const std::string served = MakeTempFolder("ftp");
    // Held by pointer, so the server can be stopped partway through by reset().
    auto server = std::make_unique<FtpServer>(served);
    const std::string port = std::to_string(server->Port());
    WriteFile(media + "/ftp-password", "pw\n");
    for (const char* form : {"archive=true", "archive.security=AES"}) {
        SCOPED_TRACE(form);
        const std::string name = std::string(form) == "archive=true" ? "Zip" : "Aes";
        // root.rb=3 makes Make leave out --dest. With InitDir "/" the archive lands directly in
        // the served folder.
        Make(name,
             {form, "root.rb=3", "ftp.Host=127.0.0.1", "ftp.Port=" + port, "ftp.UserName=u",
              "ftp.InitDir=/", "ftp.PsvMode=true", "--ftp-password-file", media + "/ftp-password"});
        const ProcessResult sound = Cli({"verify", name});
        EXPECT_EQ(sound.exitCode, 0) << sound.out << sound.err;
        const std::string archive = served + "/" + name + (name == "Zip" ? ".zip" : ".kbc");
        ASSERT_TRUE(Exists(archive));
        // Cuts off the archive's last 100 bytes on the server.
        std::filesystem::resize_file(archive, std::filesystem::file_size(archive) - 100);
        const ProcessResult damaged = Cli({"verify", name});
        EXPECT_EQ(damaged.exitCode, 2) << damaged.out;
        // The report names the archive by its ftp URL.
        EXPECT_NE(damaged.out.find("PROBLEM ftp://127.0.0.1:" + port + "/" + name),
                  std::string::npos)
            << damaged.out;
        // With the archive gone from the server, the fetch itself fails.
        std::filesystem::remove(archive);
        const ProcessResult gone = Cli({"verify", name});
        EXPECT_EQ(gone.exitCode, 2);
        EXPECT_NE(gone.out.find("cannot be fetched"), std::string::npos) << gone.out;
    }
    // Stops the server, so nothing listens on the port when verify connects.
    server.reset();
    const ProcessResult down = Cli({"verify", "Zip"});
    EXPECT_EQ(down.exitCode, 2) << "a server that is not there is a problem, not a crash\n"
                                << down.out << down.err;
    EXPECT_NE(down.out.find("PROBLEM"), std::string::npos) << down.out;
}

// The record holds sizes and times: a copy changed in place with its time
// put back passes it, and only the comparison with an unchanged source
// finds it — as a problem of the copy, not a change of the source.
TEST_F(VerifyCommandTest, AgainstTheSourceACopyChangedInPlaceIsAProblemOfTheCopy) {
    Make("Plain", {});
    const std::string copy = destination + "/Plain" + source + "/Sub/noise.bin";
    // Saves the copy's times before the flip, so they can be put back afterwards.
    struct stat before {};
    ASSERT_EQ(::stat(copy.c_str(), &before), 0);
    Flip(copy, 1000);
    // utimensat sets the saved access and modification times back, so size and time again match
    // the record.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    // Sizes and times cannot tell; the record's content hash does.
    const ProcessResult plain = Cli({"verify", "Plain"});
    EXPECT_EQ(plain.exitCode, 2) << plain.out;
    EXPECT_TRUE(HasLine(plain.out, "PROBLEM " + copy + ": holds other bytes than its run wrote"))
        << plain.out;
    const ProcessResult checked = Cli({"verify", "Plain", "--against-source"});
    EXPECT_EQ(checked.exitCode, 2) << checked.out;
    EXPECT_TRUE(HasLine(checked.out, "PROBLEM " + copy + ": differs from " + source +
                                         "/Sub/noise.bin, which has not changed since the run"))
        << checked.out;
    // The source is unchanged, so nothing is reported as a change of the source.
    EXPECT_EQ(checked.out.find("CHANGED"), std::string::npos) << checked.out;
}

// Plain copies on a server: the run leaves its record in the set there, and
// verify fetches each file the record lists.
TEST_F(VerifyCommandTest, PlainCopiesOnAnFtpServerAreFetchedAndComparedWithTheRunsRecord) {
    // Fixed contents: a.txt is 5 bytes, which the truncation report below relies on.
    WriteFile(source + "/a.txt", "alpha");
    WriteFile(source + "/Sub/b.txt", "beta");
    const std::string served = MakeTempFolder("ftp");
    FtpServer server(served);
    const std::string port = std::to_string(server.Port());
    WriteFile(media + "/ftp-password", "pw\n");
    // The same FTP settings serve the Plain task and, with stacking added, the Stacked task.
    const std::vector<std::string> ftp = {
        "archive=false",    "root.rb=3",           "ftp.Host=127.0.0.1",
        "ftp.Port=" + port, "ftp.UserName=u",      "ftp.InitDir=/",
        "ftp.PsvMode=true", "--ftp-password-file", media + "/ftp-password"};
    Make("Plain", ftp);
    const ProcessResult sound = Cli({"verify", "Plain"});
    EXPECT_EQ(sound.exitCode, 0) << sound.out << sound.err;
    EXPECT_NE(sound.out.find("is sound"), std::string::npos) << sound.out;

    // copies is the set's folder on disk behind the server; shown is how reports name the same
    // place by URL.
    const std::string copies = served + "/Plain" + source;
    const std::string shown = "ftp://127.0.0.1:" + port + "/Plain" + source;
    // The same size: the record's content hash tells, and the unchanged
    // source tells which side changed.
    Flip(copies + "/Sub/noise.bin", 1000);
    const ProcessResult flipped = Cli({"verify", "Plain"});
    EXPECT_EQ(flipped.exitCode, 2) << flipped.out;
    EXPECT_TRUE(HasLine(flipped.out, "PROBLEM " + shown +
                                         "/Sub/noise.bin: holds other bytes than its run wrote"))
        << flipped.out;
    const ProcessResult against = Cli({"verify", "Plain", "--against-source"});
    EXPECT_EQ(against.exitCode, 2) << against.out;
    EXPECT_TRUE(HasLine(against.out, "PROBLEM " + shown + "/Sub/noise.bin: differs from " + source +
                                         "/Sub/noise.bin, which has not changed since "
                                         "the run"))
        << against.out;
    // Cuts a.txt from 5 bytes to 2, which matches the expected report.
    std::filesystem::resize_file(copies + "/a.txt", 2);
    std::filesystem::remove(copies + "/Sub/b.txt");
    const ProcessResult damaged = Cli({"verify", "Plain"});
    EXPECT_EQ(damaged.exitCode, 2) << damaged.out;
    EXPECT_TRUE(HasLine(damaged.out, "PROBLEM " + shown + "/a.txt: is 2 bytes; the run wrote 5"))
        << damaged.out;
    EXPECT_NE(damaged.out.find("PROBLEM " + shown + "/Sub/b.txt: cannot be fetched"),
              std::string::npos)
        << damaged.out;

    // A run that does not end well takes the record away; a good one writes it again.
    std::filesystem::remove(copies + "/a.txt");
    // A folder in a.txt's place stops the run from writing the file there.
    std::filesystem::create_directory(copies + "/a.txt");
    EXPECT_NE(Cli({"run", "Plain"}).exitCode, 0) << "a folder stands where a.txt goes";
    const ProcessResult failed = Cli({"verify", "Plain"});
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_NE(failed.out.find("has no record"), std::string::npos) << failed.out;
    // The folder is empty, so remove() deletes it, and the next run can write a.txt.
    std::filesystem::remove(copies + "/a.txt");
    ASSERT_EQ(Cli({"run", "Plain"}).exitCode, 0);
    EXPECT_EQ(Cli({"verify", "Plain"}).exitCode, 0);

    // Stacked sets are filled under a work name and renamed: the record holds.
    std::vector<std::string> stacked = ftp;
    stacked.insert(stacked.end(), {"SetCollision=stack", "SetCollision.purge=3"});
    Make("Stacked", stacked, 3);

    // A name that is not UTF-8 cannot be kept apart on a server: an error,
    // never a success with the file gone.
    WriteFile(source + "/bad\xff.txt", "one");
    const ProcessResult bad = Cli({"run", "Plain"});
    EXPECT_EQ(bad.exitCode, 2) << bad.out;
    EXPECT_NE(bad.out.find("not valid UTF-8"), std::string::npos) << bad.out;
    // Removed before verify, so the Stacked check runs on a clean source.
    std::filesystem::remove(source + "/bad\xff.txt");
    const ProcessResult all = Cli({"verify", "Stacked", "--all-sets"});
    EXPECT_EQ(all.exitCode, 0) << all.out << all.err;
    // Counts the "Checked" lines for sets under the Stacked URL.
    size_t checked = 0;
    for (const std::string& line : Lines(all.out))
        checked +=
            line.starts_with("Checked " + std::string("ftp://127.0.0.1:") + port + "/Stacked");
    EXPECT_EQ(checked, 2u) << "the sets of the second and third runs\n" << all.out;
}

// Plain copies keep links as links: a link to a folder or to nothing is
// sound, and --against-source compares where it points.
TEST_F(VerifyCommandTest, LinksKeptAsLinksAreSoundAndComparedByWhereTheyPoint) {
    // Relative links: one to the Sub folder and one whose target does not exist.
    ASSERT_EQ(::symlink("Sub", (source + "/to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (source + "/dangling").c_str()), 0);
    Make("Plain", {});
    const ProcessResult sound = Cli({"verify", "Plain", "--against-source"});
    EXPECT_EQ(sound.exitCode, 0) << sound.out;
    EXPECT_EQ(sound.out.find("CHANGED"), std::string::npos) << sound.out;
    ::unlink((source + "/dangling").c_str());
    // Points dangling at another missing target, so only where it points has changed.
    ASSERT_EQ(::symlink("elsewhere", (source + "/dangling").c_str()), 0);
    ::unlink((source + "/to-folder").c_str());
    const ProcessResult changed = Cli({"verify", "Plain", "--against-source"});
    // Source changes alone leave the backup sound, so verify exits 0.
    EXPECT_EQ(changed.exitCode, 0) << changed.out;
    EXPECT_TRUE(HasLine(changed.out, "CHANGED changed since the backup: " + source + "/dangling"))
        << changed.out;
    EXPECT_TRUE(HasLine(changed.out, "CHANGED gone from the source: " + source + "/to-folder"))
        << changed.out;
}

// One byte flipped in a plain copy whose time is set back: its size and time
// tell nothing, its bytes do. A record of an earlier version still serves.
TEST_F(VerifyCommandTest, APlainCopyWithOtherBytesIsFoundByItsHashAndNotRestored) {
    const std::string served = MakeTempFolder("served");
    FtpServer server(served);
    WriteFile(media + "/ftp", "pw\n");
    // Runs once on local plain copies and once on plain copies behind the FTP server.
    for (const bool ftp : {false, true}) {
        SCOPED_TRACE(ftp);
        const std::string name = ftp ? "Remote" : "Local";
        std::vector<std::string> settings;
        // Only the FTP pass sets root.rb=3, so the local pass gets --dest from Make.
        if (ftp)
            settings = {"archive=false",
                        "root.rb=3",
                        "ftp.Host=127.0.0.1",
                        "ftp.Port=" + std::to_string(server.Port()),
                        "ftp.UserName=u",
                        "ftp.InitDir=/",
                        "--ftp-password-file",
                        media + "/ftp"};
        Make(name, settings);
        const std::string set = (ftp ? served + "/" : destination + "/") + name;
        const std::string copy = set + source + "/Sub/noise.bin";
        // Saves the write time and puts it back after the flip, so only the bytes differ.
        const auto time = std::filesystem::last_write_time(copy);
        Flip(copy, Middle(copy));
        std::filesystem::last_write_time(copy, time);
        const ProcessResult checked = Cli({"verify", name});
        EXPECT_EQ(checked.exitCode, 2) << checked.out;
        EXPECT_NE(checked.out.find("Sub/noise.bin: holds other bytes than its run wrote"),
                  std::string::npos)
            << checked.out;
        // The restore puts the damaged copy over nothing and says so.
        const std::string before = ReadFile(source + "/Sub/noise.bin");
        // A local file stands where the damaged copy would go, so the restore's choice can be
        // seen.
        WriteFile(source + "/Sub/noise.bin", "mine");
        const ProcessResult restored = Cli({"restore", name, "--overwrite", "all"});
        EXPECT_EQ(restored.exitCode, 2) << restored.out << restored.err;
        EXPECT_NE(restored.out.find("holds other bytes than its run wrote"), std::string::npos)
            << restored.out;
        // The damaged copy must not replace the local file, even with --overwrite all.
        EXPECT_EQ(ReadFile(source + "/Sub/noise.bin"), "mine");
        EXPECT_EQ(ReadFile(source + "/a.txt"), "alpha") << "the sound copies come back";
        // Puts the noise back, so the next pass backs up the same bytes.
        WriteFile(source + "/Sub/noise.bin", before);
    }
    // A record of the first version: sizes and times, said so.
    Make("Older", {});
    // Older's record file, found inside its set folder.
    const std::string record = destination + "/Older/Older.kbv";
    std::string text = ReadFile(record);
    ASSERT_EQ(text.rfind("kelvo set record 2\n", 0), 0u) << text;
    std::string older = "kelvo set record 1\n";
    // Drops the third tab-separated field of each line after the header. For example, "p\t5\tH\tT"
    // becomes "p\t5\tT": substr(0, second) keeps "p\t5", and the rest starts at the third tab.
    for (const std::string& line : Lines(text.substr(text.find('\n') + 1))) {
        const size_t second = line.find('\t', line.find('\t') + 1);
        older += line.substr(0, second) + line.substr(line.find('\t', second + 1)) + "\n";
    }
    WriteFile(record, older);
    const ProcessResult checked = Cli({"verify", "Older"});
    // A record with the older header still gets verify to pass, and it reports that it has no
    // content hashes.
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_NE(checked.out.find("its record holds no content hashes"), std::string::npos)
        << checked.out;
}
