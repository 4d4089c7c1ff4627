/*
 * Runs the command-line tool (via CliRunTest's Cli and Run) on tasks whose dtype makes it build an
 * archive, then checks what arrived: file names at the destination or on an FTP server, member
 * contents read back by Python, unzip or 7-Zip, the run's report lines, and an empty temporary
 * folder afterwards. Archived sets dtype on the fixture's spec, Import registers the task and Run
 * executes it by name. Members turns an archive into a sorted list of relative names and texts,
 * compared against kSample, the three sample files of the source folder. Later runs of the same
 * task exercise incremental, stacked and purged sets.
 */
#include "TaskSpec.h"
#include "crypto/Container.h"
#include "platform/posix/FileRegistryStore.h"
#include "support/FtpServer.h"

#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <sys/stat.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Seeded random bytes: the same on every call and nearly incompressible, so sizes stay
// predictable.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    return data;
}

class ArchiveRunTest : public CliRunTest {
protected:
    // The file members of an archive and their contents, read by Python's zipfile.
    std::string Members(const std::string& archive, const std::string& password = "") {
        // An empty password becomes b'', which "or None" turns into no password; the source path
        // without its leading slash is stripped once from each name, and folders are left out.
        const ProcessResult read =
            RunProcess({"/usr/bin/python3", "-c",
                        "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\n"
                        "z.setpassword(sys.argv[2].encode() or None)\n"
                        "print(sorted((i.filename.replace(sys.argv[3], '', 1), z.read(i).decode()) "
                        "for i in z.infolist() if not i.is_dir()))",
                        archive, password, source.substr(1) + "/"});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        return read.out;
    }
    static constexpr const char* kSample =
        "[('Sub/b.txt', 'beta'), ('Sub/c.doc', 'gamma'), ('a.txt', 'alpha')]\n";
    ProcessResult RunWithPassword(const std::string& task, const std::string& password) {
        // The password goes into a file with a newline and is passed by --password-file.
        WriteFile(media + "/password", password + "\n");
        return Cli({"run", task, "--password-file", media + "/password"});
    }
    // dtype 1 unless told otherwise.
    TaskSpec Archived(int dtype = 1) {
        TaskSpec spec = Spec();
        spec.dtype = dtype;
        return spec;
    }
};

} // namespace

TEST_F(ArchiveRunTest, EachArchiveFormArrivesWholeAndThePeersReadIt) {
    struct Form {
        int dtype;
        std::string security, password, file;
    } forms[] = {{1, "", "", "DocsSet.zip"},
                 {1, "Zip", "zip secret", "DocsSet.zip"},
                 {2, "", "", "DocsSet.exe"}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.file + " " + form.security);
        TaskSpec spec = Archived(form.dtype);
        spec.name = "Form" + std::to_string(form.dtype) + form.security;
        spec.security = form.security;
        spec.destination = MakeTempFolder("archives");
        Import(spec); // without a password: the run asks, and the file answers
        const ProcessResult run = RunWithPassword(spec.name, form.password);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // Only the archive and the task file, named after the task, reach the destination.
        EXPECT_EQ(ListFolder(spec.destination),
                  (std::vector<std::string>{form.file, spec.name + ".kbt"}));
        const std::string archive = spec.destination + "/" + form.file;
        // With no password, -P "" still lets unzip test an unprotected archive.
        EXPECT_EQ(RunProcess({"/usr/bin/unzip", "-tq", "-P", form.password, archive}).exitCode, 0);
        EXPECT_EQ(Members(archive, form.password), kSample);
        for (const char* line :
             {"Files processed: 3", "Original Size: 14 bytes", "Transferred Files: 1"})
            EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;
        EXPECT_TRUE(ListFolder(temporary).empty());
        // The password given at run time must not turn up in the saved task file in its encrypted
        // form.
        EXPECT_EQ(ReadFile(TaskFile(spec.name)).find(EncryptString("zip secret")),
                  std::string::npos)
            << "an answer is not stored";
        if (form.dtype == 2) {
            const std::string out = MakeTempFolder("extracted");
            // The .exe extracts itself into the folder given; the files come out under the full
            // source path.
            ASSERT_EQ(RunProcess({archive, out}).exitCode, 0);
            EXPECT_EQ(Tree(out + source), (std::vector<std::string>{
                                              "Sub/b.txt=beta", "Sub/c.doc=gamma", "a.txt=alpha"}));
        }
    }
}

TEST_F(ArchiveRunTest, AnAesTaskDeliversAContainerOfTheWholeArchive) {
    TaskSpec spec = Archived(3);
    spec.security = "AES";
    spec.password = "aes secret";
    // 65536 would split an ordinary zip.
    spec.split = 65536; // asked for, but a container holds the whole archive
    WriteFile(source + "/noise.bin", RandomBytes(200000, 7));
    Import(spec);
    const ProcessResult run = Run("Docs");
    // Exit code 1 is the warning that volumes were not made, not a failure.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err; // the warning about the volumes
    EXPECT_EQ(ListFolder(destination), (std::vector<std::string>{"Docs.kbt", "DocsSet.kbc"}));
    // The decrypted zip lands next to the container, where unzip then tests it.
    EXPECT_EQ(DecryptArchive(destination + "/DocsSet.kbc", "out.zip", "aes secret"), "");
    EXPECT_EQ(RunProcess({"/usr/bin/unzip", "-tq", "-P", "aes secret", destination + "/out.zip"})
                  .exitCode,
              0);
    // A wrong password answers an error text instead of the empty string.
    EXPECT_NE(DecryptArchive(destination + "/DocsSet.kbc", "bad.zip", "wrong"), "");
    EXPECT_TRUE(ListFolder(temporary).empty());
}

TEST_F(ArchiveRunTest, ASplitArchiveArrivesAsItsVolumesEachCounted) {
    TaskSpec spec = Archived();
    spec.split = 65536;
    // 140000 random bytes at 65536 per volume give the three volumes listed below.
    WriteFile(source + "/noise.bin", RandomBytes(140000, 3));
    Import(spec);
    const ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ListFolder(destination),
              (std::vector<std::string>{"Docs.kbt", "DocsSet.z01", "DocsSet.z02", "DocsSet.zip"}));
    // Each volume counts as one transferred file.
    EXPECT_TRUE(HasLine(run.out, "Transferred Files: 3")) << run.out;
    // 7-Zip reads a set as it is (Info-ZIP's join garbles members that span
    // more than two volumes, its own sets' as well).
    const ProcessResult test = RunProcess({"/usr/bin/7z", "t", destination + "/DocsSet.zip"});
    EXPECT_EQ(test.exitCode, 0) << test.out;
    // Four files: the three samples and noise.bin.
    EXPECT_NE(test.out.find("Files: 4"), std::string::npos) << test.out;
    EXPECT_TRUE(ListFolder(temporary).empty());
}

TEST_F(ArchiveRunTest, AnIncrementalArchiveGrowsFromItsBaseAndStaysTheSameWithoutChanges) {
    TaskSpec spec = Archived();
    // "version" makes later runs grow the existing archive from it as a base.
    spec.itemCollision = "version";
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    WriteFile(source + "/d.txt", "delta");
    ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The added d.txt makes four files.
    EXPECT_TRUE(HasLine(run.out, "Files processed: 4")) << run.out;
    const std::string archive = destination + "/DocsSet.zip";
    const std::string before = ReadFile(archive);
    // The base is fetched even when a source file is gone: it stays in the set.
    // The folder keeps its time (the archive holds it), whatever second it is.
    struct stat folder {};
    ASSERT_EQ(::stat(source.c_str(), &folder), 0);
    // Removing a.txt changes the folder's times, which the archive stores; they are put back so
    // only the deletion is new.
    ASSERT_EQ(::unlink((source + "/a.txt").c_str()), 0);
    const timespec times[2] = {folder.st_atim, folder.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The deleted file stays in the set, so without other changes the archive is unchanged byte
    // for byte.
    EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(ArchiveRunTest, StackedArchivesKeepTheLastNAndALoweredNPurgesAtTheNextRun) {
    TaskSpec spec = Archived();
    // Each run makes its own dated set and purge keeps the last 3.
    spec.setCollision = "stack";
    spec.purge = 3;
    Import(spec);
    const std::regex stacked(R"(DocsSet [A-Z][a-z]+ \d+, \d{4} \(\d+\.\d+(\.\d+)?\)\.zip)");
    auto keptRuns = [&] {
        std::vector<std::string> runs;
        for (const std::string& file : ListFolder(destination)) {
            if (file == "Docs.kbt")
                continue;
            EXPECT_TRUE(std::regex_match(file, stacked)) << file;
            const std::string members = Members(destination + "/" + file);
            // The prefix "('a.txt', '" is 11 characters, and the next 5 are "run N".
            runs.push_back(members.substr(members.find("('a.txt', '") + 11, 5));
        }
        std::sort(runs.begin(), runs.end());
        return runs;
    };
    for (int i = 0; i < 5; ++i) {
        WriteFile(source + "/a.txt", "run " + std::to_string(i));
        ASSERT_EQ(Run("Docs").exitCode, 0);
    }
    // Of five runs, the last three remain.
    EXPECT_EQ(keptRuns(), (std::vector<std::string>{"run 2", "run 3", "run 4"}));
    std::string text = ReadFile(TaskFile("Docs"));
    // Lowering purge to 1 in the task file takes effect at the next run.
    Replace(text, "purge=\"3\"", "purge=\"1\"");
    WriteFile(TaskFile("Docs"), text);
    WriteFile(source + "/a.txt", "run 5");
    ASSERT_EQ(Run("Docs").exitCode, 0);
    EXPECT_EQ(keptRuns(), std::vector<std::string>{"run 5"});
    const std::string saved = ReadFile(TaskFile("Docs"));
    // Find and rfind agree only when "<stack>" appears at most once.
    EXPECT_EQ(saved.find("<stack>"), saved.rfind("<stack>")) << "one set, one stack entry";
}

TEST_F(ArchiveRunTest, ArchivesGoToTheFtpBaseFolderUnderTheirOwnNames) {
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    FtpServer server(served);
    TaskSpec spec = Archived();
    OnFtpServer(spec, server.Port(), "pw");
    Import(spec);
    ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ListFolder(served + "/base"), (std::vector<std::string>{"Docs.kbt", "DocsSet.zip"}));
    EXPECT_EQ(Members(served + "/base/DocsSet.zip"), kSample);
    EXPECT_TRUE(ListFolder(temporary).empty());

    // Stacked, each set keeps its own name on the server too.
    std::string text = ReadFile(TaskFile("Docs"));
    // Switches the saved task from replace to stack.
    Replace(text, "<SetCollision purge=\"3\">replace</SetCollision>",
            "<SetCollision purge=\"3\">stack</SetCollision>");
    WriteFile(TaskFile("Docs"), text);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Run("Docs").exitCode, 0);
    const std::vector<std::string> files = ListFolder(served + "/base");
    // Four stacked runs with purge 3 leave three stacked sets beside the replaced one and the task
    // file.
    EXPECT_EQ(files.size(), 5u); // the task file, the replaced set and three stacked ones
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& name) { return name.rfind("DocsSet ", 0) == 0; }),
              3);
    EXPECT_TRUE(ListFolder(temporary).empty());
}

TEST_F(ArchiveRunTest, AnArchiveBuiltOnAnotherFileSystemIsCopiedAndTheWorkingFileRemoved) {
    struct stat shm {
    }, here{};
    // Skipped unless /dev/shm is writable and on another device than the destination, so the move
    // must be a copy.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(destination.c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system to build on";
    const std::string elsewhere = "/dev/shm/kelvo-test-" + std::to_string(::getpid());
    ::mkdir(elsewhere.c_str(), 0755);
    // The run builds its archive under this folder.
    ASSERT_EQ(Cli({"options", "set", "TemporaryPath=" + elsewhere}).exitCode, 0);
    Import(Archived());
    const ProcessResult run = Run("Docs");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Members(destination + "/DocsSet.zip"), kSample);
    // The folder others may enter held only the run's private one, emptied.
    const std::string own = "kelvobackup-" + std::to_string(::geteuid());
    // Only the run's private folder named after the effective user id remains, and it is empty.
    EXPECT_EQ(ListFolder(elsewhere), std::vector<std::string>{own});
    EXPECT_TRUE(ListFolder(elsewhere + "/" + own).empty());
    RunProcess({"/bin/rm", "-rf", elsewhere});
}

TEST_F(ArchiveRunTest, RegistryKeysAreAMemberAndTheExportIsGoneAfterTheBuild) {
    FileRegistryStore registry(home + "/config/KelvoBackup/registry", MakeTempFolder("system"));
    ASSERT_TRUE(registry.CreateKey(RegRoot::CurrentUser, "Software\\Kelvo Test"));
    // One DWORD value under a test key of the tool's file-based registry store.
    registry.SetValue(RegRoot::CurrentUser, "Software\\Kelvo Test", RegValue::DWord("One", 1));
    TaskSpec spec = Archived();
    spec.registry = {"HKEY_CURRENT_USER\\Software\\Kelvo Test"};
    Import(spec);
    const ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ListFolder(destination), (std::vector<std::string>{"Docs.kbt", "DocsSet.zip"}));
    const ProcessResult member =
        RunProcess({"/usr/bin/python3", "-c",
                    "import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).read('Registry.reg'))",
                    destination + "/DocsSet.zip"});
    // The export as Python prints its bytes: REGEDIT4 text whose lines end in carriage returns.
    EXPECT_EQ(member.out, "b'REGEDIT4\\r\\r[HKEY_CURRENT_USER\\\\Software\\\\Kelvo "
                          "Test]\\r\"One\"=dword:00000001\\r\\r\\n'\n")
        << member.err;
    // Three sample files plus the registry member.
    EXPECT_TRUE(HasLine(run.out, "Files processed: 4")) << run.out;
}

// Folders travel as members of their own, yet the report counts files; and
// small files cost their headers, which is no negative ratio.
TEST_F(ArchiveRunTest, TheReportCountsFilesAndNeverANegativeRatio) {
    Import(Archived());
    const ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Files processed: 3\n"), std::string::npos) << run.out;
    // Headers make small files grow, yet the ratio is reported as 0%, not negative.
    EXPECT_NE(run.out.find("Compression ratio: 0%\n"), std::string::npos) << run.out;
}
