/*
 * Backs up a sample tree, damages it, restores it through the command line and compares a snapshot
 * of every name, size, whole-second time and content with the one taken in SetUp. SetUp extends
 * the base sample with nested and empty folders, an empty file, a non-ASCII name and a 3 MiB file,
 * then stores the snapshot in original. The tests cover each form of backup, other target folders,
 * names differing only in case or near the length limit, the overwrite setting, stacked archives,
 * hostile names and links, registry keys with plug-in and mail packages, the decrypt command, FTP
 * servers, an older container, read-only discs and folder modes.
 */
#include "TaskSpec.h"
#include "platform/posix/FileRegistryStore.h"
#include "support/FtpServer.h"
#include "support/TestEnvironment.h"
#include "support/Version1Container.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// A tree with nested and empty folders, an empty file, non-ASCII names and
// a larger file, backed up and restored by the command line.
class RestoreRunTest : public CliRunTest {
protected:
    // The snapshot of the source taken in SetUp before any test changes it. Restored trees are
    // compared with it.
    std::vector<std::string> original;

    void SetUp() override {
        CliRunTest::SetUp();
        ::mkdir((source + "/Sub/Deep").c_str(), 0755);
        ::mkdir((source + "/Empty").c_str(), 0755);
        WriteFile(source + "/Sub/Deep/zero.txt", "");
        WriteFile(source + "/Sub/Größe 10%.txt", "umlaut");
        // 3 << 20 is 3,145,728 bytes, each computed from its own index so the content varies along
        // the file.
        std::string large(3 << 20, '\0');
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<char>((i * 2654435761u) >> 13);
        WriteFile(source + "/large.bin", large);
        // These files get the fixed time kSomeTime. The snapshot compares times to the second, so
        // a restore must put each time back.
        for (const char* file : {"/a.txt", "/Sub/b.txt", "/large.bin"})
            SetTime(source + file, kSomeTime);
        original = Snapshot(source);
    }
    // Every file below a folder with its size, time and content; every folder.
    static std::vector<std::string> Snapshot(const std::string& folder) {
        // find prints each file's path below the folder, its size and its time in seconds with a
        // fraction. Folders are printed with a trailing slash, which keeps them apart from files
        // in the sorted list.
        const ProcessResult files = RunProcess(
            {"/usr/bin/find", folder, "-mindepth", "1", "-type", "f", "-printf", "%P %s %T@\\n"});
        const ProcessResult folders = RunProcess(
            {"/usr/bin/find", folder, "-mindepth", "1", "-type", "d", "-printf", "%P/\\n"});
        std::vector<std::string> lines = Lines(folders.out);
        for (const std::string& line : Lines(files.out)) {
            // Size and time are cut from the right because names may hold spaces, as in "Größe
            // 10%.txt". Example: "x y.txt 6 1000.25" gives name "x y.txt", size 6 and second 1000,
            // so the line becomes "x y.txt 6 1000 " followed by the content.
            const size_t time = line.rfind(' '), size = line.rfind(' ', time - 1);
            const std::string name = line.substr(0, size);
            // Whole seconds: archives keep no more.
            lines.push_back(name + " " + line.substr(size + 1, time - size - 1) + " " +
                            line.substr(time + 1, line.find('.', time) - time - 1) + " " +
                            ReadFile(folder + "/" + name));
        }
        // Sorting makes the comparison independent of the order in which find walks the tree.
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Damage covers the repairs a restore must make: a changed file, a deleted file, a deleted
    // nested folder with its empty file, and a deleted empty folder.
    void Damage() {
        WriteFile(source + "/a.txt", "changed");
        ::unlink((source + "/Sub/b.txt").c_str());
        RunProcess({"/bin/rm", "-rf", source + "/Sub/Deep", source + "/Empty"});
    }
    // An AES backup of the sample, and its container decrypted by the
    // command line with a password from a file.
    void BackUpEncrypted() {
        // An ASSERT here only returns from BackUpEncrypted, and the calling test goes on.
        TaskSpec spec = Spec();
        spec.dtype = 3;
        spec.security = "AES";
        spec.password = "secret";
        Import(spec);
        ASSERT_EQ(Run("Docs").exitCode, 0);
    }
    ProcessResult Decrypt(const std::string& out, const std::string& password) {
        // The password is written to a file, ended by a newline, for --password-file.
        WriteFile(media + "/password", password + "\n");
        return Cli({"decrypt", destination + "/DocsSet.kbc", "--out", out, "--password-file",
                    media + "/password"});
    }
    ProcessResult Restore(std::vector<std::string> args) {
        args.insert(args.begin(), {"restore", "Docs"});
        return Cli(args);
    }
};

} // namespace

TEST_F(RestoreRunTest, EveryFormComesBackToItsPlaceByteForByte) {
    // collision feeds itemCollision ("full" or "version"), history feeds setCollision ("replace"
    // or "stack"), and differential sets complementary. The later members have defaults, so short
    // rows stay valid.
    struct Case {
        std::string name;
        int dtype;
        std::string security, password;
        int64_t split;
        std::string collision;
        std::string history = "replace";
        bool differential = false;
    } cases[] = {
        {"plain", 0, "", "", 0, "full"},
        {"plain incremental", 0, "", "", 0, "version"},
        {"plain differential", 0, "", "", 0, "version", "replace", true},
        {"plain stacked", 0, "", "", 0, "full", "stack"},
        {"zip", 1, "", "", 0, "full"},
        {"zip password", 1, "Zip", "secret", 0, "full"},
        {"split", 1, "", "", 1 << 20, "full"},
        {"self-extracting", 2, "", "", 0, "full"},
        {"aes", 3, "AES", "secret", 0, "full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskSpec spec = Spec();
        spec.dtype = c.dtype;
        spec.security = c.security;
        spec.password = c.password;
        spec.split = c.split;
        spec.itemCollision = c.collision;
        spec.setCollision = c.history;
        spec.complementary = c.differential;
        // Each case gets its own destination and a fresh task file, so no set of an earlier form
        // is what gets restored.
        spec.destination = MakeTempFolder("backup");
        ::unlink(TaskFile("Docs").c_str());
        Import(spec);
        ProcessResult run = Run("Docs");
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        if (c.history == "stack") { // the newest of two sets comes back
            // The pause puts at least one whole second between the two runs.
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            ASSERT_EQ(Run("Docs").exitCode, 0);
        }
        Damage();
        run = Restore({"--overwrite", "all"});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_TRUE(HasLine(run.out, "Status: Restore operation  finished successfully!"))
            << run.out;
        EXPECT_EQ(Snapshot(source), original);
        EXPECT_TRUE(ListFolder(temporary).empty()) << "no decrypted archive stays";
        // For the AES form the temporary folder must be empty again, while the container itself
        // stays at the destination.
        if (c.dtype == 3) {
            EXPECT_TRUE(Exists(spec.destination + "/DocsSet.kbc")) << "the container is kept";
        }
    }
}

TEST_F(RestoreRunTest, AnotherFolderTakesTheWholePathOrTheFoldersOwn) {
    for (int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        spec.dtype = dtype;
        spec.destination = MakeTempFolder("backup");
        // A single file outside the source folder shows where files, and not only folders, land.
        spec.files = {media + "/single.txt"};
        WriteFile(media + "/single.txt", "single");
        ::unlink(TaskFile("Docs").c_str());
        Import(spec);
        ASSERT_EQ(Run("Docs").exitCode, 0);
        const std::string whole = MakeTempFolder("whole"), own = MakeTempFolder("own");
        // Without --no-original-path the whole source path is rebuilt below whole. With it, the
        // source folder's own name and the single file go straight below own.
        ASSERT_EQ(Restore({"--to", whole}).exitCode, 0);
        EXPECT_EQ(Snapshot(whole + source), original);
        EXPECT_EQ(ReadFile(whole + media + "/single.txt"), "single");
        ASSERT_EQ(Restore({"--to", own, "--no-original-path"}).exitCode, 0);
        // The last part of source's path: "/t/x/src" gives "src".
        EXPECT_EQ(Snapshot(own + "/" + source.substr(source.rfind('/') + 1)), original);
        EXPECT_EQ(ReadFile(own + "/single.txt"), "single");
    }
}

// Names are told apart by their case, and a name as long as the file system
// takes comes back, in every form.
TEST_F(RestoreRunTest, NamesComeBackAsTheyWereWhateverTheirCaseAndLength) {
    const std::string data = MakeTempFolder("data");
    // Two folders whose names differ only in case. Each report.txt holds its folder's name, so the
    // two can be told apart after the restore.
    for (const char* folder : {"/Docs", "/docs"}) {
        ::mkdir((data + folder).c_str(), 0755);
        WriteFile(data + folder + "/report.txt", folder);
    }
    const std::string longest = std::string(251, 'n') + ".txt"; // 255 bytes
    std::string umlauts;
    for (int i = 0; i < 125; ++i)
        umlauts += "\xc3\xa4"; // 250 bytes of "ä"
    // 125 two-byte characters plus ".txt" make 254 bytes.
    umlauts += ".txt";
    WriteFile(source + "/" + longest, "long");
    WriteFile(source + "/" + umlauts, "wide");
    const std::string served = MakeTempFolder("served");
    FtpServer server(served);
    struct Form {
        int dtype;
        const char* security;
        bool ftp;
    } forms[] = {{0, "", false}, {1, "", false}, {3, "AES", false}, {0, "", true}, {1, "", true}};
    for (const Form& form : forms) {
        SCOPED_TRACE(std::to_string(form.dtype) + (form.ftp ? " on a server" : ""));
        TaskSpec spec = Spec();
        spec.folders = {source, data + "/Docs", data + "/docs"};
        spec.dtype = form.dtype;
        spec.security = form.security;
        // *form.security is the first character, so only a form with a security setting gets the
        // password.
        spec.password = *form.security ? "secret" : "";
        spec.destination = MakeTempFolder("backup");
        if (form.ftp) {
            // The base folder is emptied and made again, so one form's upload never meets the one
            // before.
            RunProcess({"/bin/rm", "-rf", served + "/base"});
            ::mkdir((served + "/base").c_str(), 0755);
            OnFtpServer(spec, server.Port(), "pw");
        }
        ::unlink(TaskFile("Docs").c_str());
        Import(spec);
        ASSERT_EQ(Run("Docs").exitCode, 0);
        const std::string own = MakeTempFolder("own");
        WriteFile(media + "/pw", "secret\n");
        const ProcessResult restored =
            Restore({"--to", own, "--no-original-path", "--password-file", media + "/pw"});
        ASSERT_EQ(restored.exitCode, 0) << restored.out << restored.err;
        EXPECT_EQ(ReadFile(own + "/Docs/report.txt"), "/Docs");
        EXPECT_EQ(ReadFile(own + "/docs/report.txt"), "/docs");
        const std::string folder = own + "/" + source.substr(source.rfind('/') + 1);
        EXPECT_EQ(ReadFile(folder + "/" + longest), "long");
        EXPECT_EQ(ReadFile(folder + "/" + umlauts), "wide");
    }
}

TEST_F(RestoreRunTest, ExistingFilesAreKeptOnceNoToAllAndCountedInOneWarning) {
    Import(Spec());
    ASSERT_EQ(Run("Docs").exitCode, 0);
    WriteFile(source + "/a.txt", "mine");
    WriteFile(source + "/Sub/b.txt", "mine too");
    const ProcessResult run = Restore({"--overwrite", "none"});
    // Exit code 1 goes with the kept files, and neither of them is overwritten.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(ReadFile(source + "/a.txt"), "mine");
    EXPECT_EQ(ReadFile(source + "/Sub/b.txt"), "mine too");
    const std::string log = ReadFile(home + "/Tasks/Docs.log");
    // The log lists each kept file as its own "Skipped Existing file" entry, while the output
    // carries only the one warning.
    for (const char* file : {"/a.txt", "/Sub/b.txt"})
        EXPECT_NE(log.find("|Skipped Existing file: " + source + file + "|"), std::string::npos)
            << log;
    // One warning with the count, not one a file; identical files are no conflict.
    EXPECT_NE(run.out.find("WARNING: 2 files that were there already were kept; they are listed "
                           "in the log."),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Skipped Existing file"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("No terminal to ask"), std::string::npos) << "none asks nothing";
    // Asked without a terminal, the restore keeps them as well and says so.
    const ProcessResult asked = Restore({});
    EXPECT_EQ(asked.exitCode, 1) << asked.out << asked.err;
    EXPECT_NE(asked.err.find("No terminal to ask: files that exist are kept"), std::string::npos)
        << asked.err;
    EXPECT_EQ(ReadFile(source + "/a.txt"), "mine");
}

TEST_F(RestoreRunTest, ArchivesKeepExistingFilesAsPlainCopiesDo) {
    for (int dtype : {1, 3}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        // A name per form keeps the two tasks and their logs apart.
        spec.name = "Form" + std::to_string(dtype);
        spec.dtype = dtype;
        spec.security = dtype == 3 ? "AES" : "";
        spec.password = dtype == 3 ? "secret" : "";
        spec.destination = MakeTempFolder("archive");
        Import(spec);
        ASSERT_EQ(Run(spec.name).exitCode, 0);
        WriteFile(source + "/a.txt", "mine");
        const ProcessResult run = Cli({"restore", spec.name, "--overwrite", "none"});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_EQ(ReadFile(source + "/a.txt"), "mine");
        EXPECT_NE(ReadFile(home + "/Tasks/" + spec.name + ".log")
                      .find("|Skipped Existing file: " + source + "/a.txt|"),
                  std::string::npos);
        // a.txt is reset so the next form backs up the sample text.
        WriteFile(source + "/a.txt", "alpha");
    }
}

TEST_F(RestoreRunTest, AnIncrementalRestoreSkipsWhatIsWithinTwoSeconds) {
    TaskSpec spec = Spec();
    spec.itemCollision = "version";
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    // Same size: one second apart is the same file, three seconds are not.
    WriteFile(source + "/a.txt", "ALPHA");
    SetTime(source + "/a.txt", kSomeTime + 1);
    WriteFile(source + "/Sub/b.txt", "BETA");
    SetTime(source + "/Sub/b.txt", kSomeTime + 3);
    ASSERT_EQ(Restore({"--overwrite", "all"}).exitCode, 0);
    EXPECT_EQ(ReadFile(source + "/a.txt"), "ALPHA");
    EXPECT_EQ(ReadFile(source + "/Sub/b.txt"), "beta");
}

TEST_F(RestoreRunTest, AMissingNewestStackedArchiveGivesWayToTheNewestThereIs) {
    TaskSpec spec = Spec();
    spec.dtype = 1;
    spec.setCollision = "stack";
    spec.purge = 5;
    Import(spec);
    for (int run = 0; run < 3; ++run) {
        // Each run stores a different a.txt, "run 0" to "run 2", so the restored text shows which
        // archive was read.
        WriteFile(source + "/a.txt", "run " + std::to_string(run));
        ASSERT_EQ(Run("Docs").exitCode, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    std::vector<std::string> archives = ListFolder(destination);
    archives.erase(std::remove(archives.begin(), archives.end(), "Docs.kbt"), archives.end());
    ASSERT_EQ(archives.size(), 3u);
    // The newest stacked archive is the one whose name the task file lists last.
    const std::string task = ReadFile(TaskFile("Docs"));
    const size_t last = task.rfind("<stack>");
    // 7 is the length of "<stack>", so the substring is the name between the last <stack> tag and
    // its closing tag.
    const std::string newest = task.substr(last + 7, task.find("</stack>", last) - last - 7);
    ::unlink((destination + "/DocsSet " + newest + ".zip").c_str());
    WriteFile(source + "/a.txt", "now");
    const ProcessResult run = Restore({"--overwrite", "all"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(HasLine(run.out, "WARNING: The last stack [" + newest +
                                     "] of the archived file was not found!"))
        << run.out;
    // With run 2's archive gone, the restore warns, exits with 1 and takes run 1's archive.
    EXPECT_EQ(ReadFile(source + "/a.txt"), "run 1");
}

TEST_F(RestoreRunTest, NamesThatLeaveTheFolderAndPlugInDataAreNeverWrittenAsFiles) {
    TaskSpec spec = Spec();
    spec.dtype = 1;
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    // An archive someone changed: a name that climbs out, and plug-in data.
    const ProcessResult added =
        RunProcess({"/usr/bin/python3", "-c",
                    "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'a')\n"
                    "z.writestr('../../escaped.txt','x')\nz.writestr('Plug/App-Item/file','p')\n"
                    "z.writestr(sys.argv[2][1:]+'/../../escaped2.txt','y')",
                    destination + "/DocsSet.zip", source});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const std::string to = MakeTempFolder("to") + "/inner";
    // A link inside the chosen folder that leads out of it is not followed.
    const std::string outside = MakeTempFolder("outside");
    ::mkdir(to.c_str(), 0755);
    // The first part of source's path, the top folder that a restore with --to makes below to.
    const std::string top = source.substr(1, source.find('/', 1) - 1);
    // top links to top-link, which links to outside, so the restore must not write through a chain
    // of links either.
    ASSERT_EQ(::symlink(outside.c_str(), (to + "/" + top + "-link").c_str()), 0);
    ASSERT_EQ(::symlink((to + "/" + top + "-link").c_str(), (to + "/" + top).c_str()), 0);
    const ProcessResult linked = Restore({"--to", to});
    EXPECT_EQ(linked.exitCode, 1) << linked.out << linked.err;
    EXPECT_TRUE(ListFolder(outside).empty()) << "nothing written through the link";
    ::unlink((to + "/" + top).c_str());
    ::unlink((to + "/" + top + "-link").c_str());

    const ProcessResult run = Restore({"--to", to});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // The sample comes back, the Plug member is not written as a file, and the top folder is all
    // that to holds.
    EXPECT_EQ(Snapshot(to + source), original);
    EXPECT_FALSE(Exists(to + "/Plug"));
    EXPECT_EQ(ListFolder(to), std::vector<std::string>{source.substr(1, source.find('/', 1) - 1)});
    EXPECT_NE(
        run.out.find("Skipped a name that leads out of the restore folder: ../../escaped.txt"),
        std::string::npos)
        << run.out;
}

TEST_F(RestoreRunTest, RegistryKeysPlugInsAndMailPackagesComeBack) {
    FileRegistryStore registry(home + "/config/KelvoBackup/registry", MakeTempFolder("system"));
    registry.CreateKey(RegRoot::CurrentUser, "Software\\Kelvo Test");
    registry.SetValue(RegRoot::CurrentUser, "Software\\Kelvo Test",
                      RegValue::Text("Name", "value"));
    registry.CreateKey(RegRoot::CurrentUser, "Software\\Mail");
    registry.SetValue(RegRoot::CurrentUser, "Software\\Mail", RegValue::Text("Server", "imap"));
    const std::string app = MakeTempFolder("App");
    WriteFile(app + "/settings.ini", "colour=blue");
    ::mkdir((home + "/Plugins").c_str(), 0755);
    // The plug-in's only item is settings.ini in the App folder, and its running section is empty.
    WriteFile(home + "/Plugins/app.xml",
              "<plugin><guid>{app}</guid><v/><name>Settings</name><a/><hint/><app>App</app>"
              "<order>1</order><category>User</category><location><key>" +
                  app +
                  "</key><value/><icon/></location><items><file>$APP_PATH$/settings.ini</file>"
                  "</items><running><title/><exe/></running><icons/></plugin>");
    for (int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        spec.dtype = dtype;
        spec.destination = MakeTempFolder("backup");
        spec.registry = {"HKEY_CURRENT_USER\\Software\\Kelvo Test"};
        spec.plugins = {"{app}"};
        // The edit adds a mail package item for Software\Mail, stored as Mail.reg.
        spec.edits = {
            {"</ExclusionMask>",
             "</ExclusionMask><file special=\"1\" info=\"HKEY_CURRENT_USER\\Software\\Mail\">"
             "<path>Mail.reg</path></file>"}};
        ::unlink(TaskFile("Docs").c_str());
        Import(spec);
        ASSERT_EQ(Run("Docs").exitCode, 0);
        // After the backup the key is deleted, the mail value changed and the plug-in's file
        // removed, so the restore must bring all three back.
        registry.DeleteKey(RegRoot::CurrentUser, "Software\\Kelvo Test");
        registry.SetValue(RegRoot::CurrentUser, "Software\\Mail", RegValue::Text("Server", "pop"));
        ::unlink((app + "/settings.ini").c_str());
        const ProcessResult run = Restore({"--overwrite", "all"});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // A new store opened on the same folder reads what the restore wrote.
        FileRegistryStore after(home + "/config/KelvoBackup/registry", MakeTempFolder("system"));
        EXPECT_EQ(after.ReadText(RegRoot::CurrentUser, "Software\\Kelvo Test", "Name"), "value");
        EXPECT_EQ(after.ReadText(RegRoot::CurrentUser, "Software\\Mail", "Server"), "imap");
        EXPECT_EQ(ReadFile(app + "/settings.ini"), "colour=blue");
        EXPECT_FALSE(Exists(home + "/Mail.reg")) << "the package goes once applied";
        EXPECT_TRUE(ListFolder(temporary).empty());
    }
}

TEST_F(RestoreRunTest, DecryptTurnsAContainerBackIntoAZipThePeersRead) {
    BackUpEncrypted();
    const std::string out = MakeTempFolder("out") + "/made/here"; // made as restore --to does
    ProcessResult run = Decrypt(out, "secret");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The output is the message followed by the path of the zip written below out.
    EXPECT_EQ(run.out, "File decrypted!\n" + out + "/DocsSet.zip\n");
    const ProcessResult test =
        RunProcess({"/usr/bin/unzip", "-P", "secret", "-t", out + "/DocsSet.zip"});
    EXPECT_EQ(test.exitCode, 0) << test.out;
    run = Decrypt(MakeTempFolder("other"), "wrong");
    EXPECT_EQ(run.exitCode, 2);
    // A wrong password gives exit code 2 and only that line on stderr.
    EXPECT_EQ(run.err, "Invalid Password!\n");
}

TEST_F(RestoreRunTest, PlainCopiesAndArchivesComeBackFromAnFtpServer) {
    const std::string served = MakeTempFolder("served");
    FtpServer server(served);
    FileRegistryStore registry(home + "/config/KelvoBackup/registry", MakeTempFolder("system"));
    registry.CreateKey(RegRoot::CurrentUser, "Software\\Kelvo Test");
    registry.SetValue(RegRoot::CurrentUser, "Software\\Kelvo Test",
                      RegValue::Text("Name", "value"));
    WriteFile(media + "/single.txt", "single");
    for (int dtype : {0, 1, 3}) {
        SCOPED_TRACE(dtype);
        RunProcess({"/bin/rm", "-rf", served + "/base"});
        ::mkdir((served + "/base").c_str(), 0755);
        TaskSpec spec = Spec();
        OnFtpServer(spec, server.Port(), "pw");
        spec.dtype = dtype;
        spec.security = dtype == 3 ? "AES" : "";
        spec.password = dtype == 3 ? "secret" : "";
        spec.setCollision = "stack";
        spec.files = {media + "/single.txt"};
        spec.registry = {"HKEY_CURRENT_USER\\Software\\Kelvo Test"};
        ::unlink(TaskFile("Docs").c_str());
        Import(spec);
        ASSERT_EQ(Run("Docs").exitCode, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        ProcessResult run = Run("Docs"); // a second, stacked set is the one restored
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        Damage();
        ::unlink((media + "/single.txt").c_str());
        // The key is deleted too, so the restore must bring back the tree, the single file and the
        // key.
        registry.DeleteKey(RegRoot::CurrentUser, "Software\\Kelvo Test");
        run = Restore({"--overwrite", "all"});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(Snapshot(source), original);
        EXPECT_EQ(ReadFile(media + "/single.txt"), "single");
        if (dtype == 0) { // a server keeps no permissions: what it gives back is private
            struct stat info {};
            ASSERT_EQ(::stat((source + "/Sub/b.txt").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
        // Six files of the tree and the single file, each counted once.
        EXPECT_TRUE(HasLine(run.out, "Transferred Files: 7")) << run.out;
        FileRegistryStore after(home + "/config/KelvoBackup/registry", MakeTempFolder("system"));
        EXPECT_EQ(after.ReadText(RegRoot::CurrentUser, "Software\\Kelvo Test", "Name"), "value");
        EXPECT_TRUE(ListFolder(temporary).empty()) << ListFolder(temporary).front();
    }
}

// A run whose upload did not end left a mix on the server: the restore says
// the set has no record, and a copy of another size than its run wrote is
// put over nothing.
TEST_F(RestoreRunTest, PlainCopiesFromAnFtpServerAreCheckedAgainstTheirRunsRecord) {
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    FtpServer server(served);
    TaskSpec spec = Spec();
    OnFtpServer(spec, server.Port(), "pw");
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const std::string set = served + "/base/DocsSet";
    // The set on the server keeps the copy at the source's full path.
    const std::string copy = set + source + "/a.txt";
    ASSERT_EQ(ReadFile(copy), "alpha");
    // "cut" is 3 bytes against the 5 bytes of "alpha" that the record lists, so the copy does not
    // match its run.
    WriteFile(copy, "cut");
    WriteFile(source + "/a.txt", "mine");
    ProcessResult run = Restore({"--overwrite", "all"});
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.out.find("its copy on the server is 3 bytes; its run wrote 5"), std::string::npos)
        << run.out;
    EXPECT_EQ(ReadFile(source + "/a.txt"), "mine") << "a damaged copy is put over nothing";
    // b.txt, whose copy matches, is still restored.
    EXPECT_EQ(ReadFile(source + "/Sub/b.txt"), "beta");
    // Without the record nothing can be told: said, never "successfully".
    ::unlink((set + "/DocsSet.kbv").c_str());
    run = Restore({"--overwrite", "all"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("has no record of what its run wrote"), std::string::npos) << run.out;
}

TEST_F(RestoreRunTest, AnOlderInstallationsContainerIsRestoredAndKept) {
    BackUpEncrypted();
    // The same archive in the container an older version wrote.
    const std::string out = MakeTempFolder("out");
    ASSERT_EQ(Decrypt(out, "secret").exitCode, 0);
    const std::string old = Version1Container(ReadFile(out + "/DocsSet.zip"), "secret", out);
    // The older container replaces the one the run wrote. The restore must read it and leave it
    // unchanged, with no other file at the destination.
    WriteFile(destination + "/DocsSet.kbc", old);
    Damage();
    const ProcessResult run = Restore({"--overwrite", "all"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Snapshot(source), original);
    EXPECT_EQ(ReadFile(destination + "/DocsSet.kbc"), old);
    EXPECT_EQ(ListFolder(destination), (std::vector<std::string>{"Docs.kbt", "DocsSet.kbc"}));
}

TEST_F(RestoreRunTest, FilesFromADiscAreWritableOnceRestored) {
    Import(Spec());
    ASSERT_EQ(Run("Docs").exitCode, 0);
    // The set as a disc holds it: read-only files below its mount point.
    RunProcess({"/bin/chmod", "-R", "a-w", destination + "/DocsSet"});
    TaskSpec disc = Spec();
    disc.name = "Disc";
    // Disc is the same spec under another name with rb 4, so it restores the read-only DocsSet as
    // a disc set.
    disc.rb = 4;
    Import(disc);
    const std::string to = MakeTempFolder("to");
    const ProcessResult run = Cli({"restore", "Disc", "--to", to});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    struct stat info {};
    ASSERT_EQ(::stat((to + source + "/Sub/b.txt").c_str(), &info), 0);
    // The restored file must carry the owner's write bit, although its copy had none.
    EXPECT_TRUE(info.st_mode & S_IWUSR);
    EXPECT_EQ(ReadFile(to + source + "/Sub/b.txt"), "beta");
    // Gives the write rights back so the folder can be removed.
    RunProcess({"/bin/chmod", "-R", "u+w", destination + "/DocsSet"});
}

// Files keep their modes; the folders around them must too, or a readable
// file in a private folder is open to every user of the backup disk.
TEST_F(RestoreRunTest, APrivateFolderStaysPrivateInTheBackupAndOnceRestored) {
    // Returns the permission bits, or 0 when stat fails, so a missing path fails the comparison.
    const auto mode = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    // The folder above the source: its copy is made by the run too.
    const std::string above = MakeTempFolder("above");
    ASSERT_EQ(::rename(source.c_str(), (above + "/Data").c_str()), 0);
    // source is updated after the move, so every later path and spec uses the new place.
    source = above + "/Data";
    ::chmod(above.c_str(), 0711);
    ::chmod(source.c_str(), 0750);
    ::chmod((source + "/Sub").c_str(), 0700);
    ::chmod((source + "/Sub/Deep").c_str(), 0500); // the copy is still filled
    ::chmod((source + "/Empty").c_str(), 0777);    // others never write into a copy
    Import(Spec());
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const std::string copy = destination + "/DocsSet" + source;
    const struct {
        std::string original;
        mode_t copied;
    } rows[] = {{"", 0750}, {"/Sub", 0700}, {"/Sub/Deep", 0700}, {"/Empty", 0755}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.original);
        EXPECT_EQ(mode(copy + row.original), row.copied);
    }
    // The folder above the source is copied with its mode 0711 too.
    EXPECT_EQ(mode(destination + "/DocsSet" + above), 0711u);
    EXPECT_EQ(ReadFile(copy + "/Sub/Deep/zero.txt"), "");

    // A mode changed in the source follows in the next run.
    ::chmod((source + "/Sub").c_str(), 0755);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    EXPECT_EQ(mode(copy + "/Sub"), 0755u);
    ::chmod((source + "/Sub").c_str(), 0700);
    ASSERT_EQ(Run("Docs").exitCode, 0);

    const std::string to = MakeTempFolder("restored");
    ASSERT_EQ(Restore({"--to", to}).exitCode, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.original);
        EXPECT_EQ(mode(to + source + row.original), row.copied);
    }
    // The snapshot holds paths relative to the folder, so the tree still matches after the move.
    EXPECT_EQ(Snapshot(to + source), original);

    // An archive keeps each folder's permissions: the folders a restore
    // makes get them, the owner's own rights kept; a folder above the
    // source, which the archive says nothing of, is private.
    TaskSpec zip = Spec();
    zip.name = "Zipped";
    zip.dtype = 1;
    Import(zip);
    ASSERT_EQ(Run("Zipped").exitCode, 0);
    const std::string unzipped = MakeTempFolder("unzipped");
    ASSERT_EQ(Cli({"restore", "Zipped", "--to", unzipped}).exitCode, 0);
    // Unlike the plain copy, the zip restore gives Empty back its 0777, while Deep still comes
    // back as 0700.
    const struct {
        std::string folder;
        mode_t restored;
    } folders[] = {{"", 0750}, {"/Sub", 0700}, {"/Sub/Deep", 0700}, {"/Empty", 0777}};
    for (const auto& row : folders) {
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(mode(unzipped + source + row.folder), row.restored);
    }
    EXPECT_EQ(mode(unzipped + above), 0700u);
    EXPECT_EQ(mode(unzipped + source + "/a.txt"), mode(source + "/a.txt")) << "files keep theirs";
    ::chmod((source + "/Sub/Deep").c_str(), 0755); // for the clean-up
}

// Whoever may write in a source folder can put a link where the backup had
// a folder: a restore to the original places never writes through it.
TEST_F(RestoreRunTest, ALinkPutWhereAFolderWasIsNotFollowedInTheOriginalPlaces) {
    for (int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        spec.dtype = dtype;
        spec.destination = MakeTempFolder("backup");
        ::unlink(TaskFile("Docs").c_str());
        Import(spec);
        ASSERT_EQ(Run("Docs").exitCode, 0);
        const std::string elsewhere = MakeTempFolder("elsewhere");
        // The backed-up Sub folder is replaced by a link to another folder.
        RunProcess({"/bin/rm", "-rf", source + "/Sub"});
        ASSERT_EQ(::symlink(elsewhere.c_str(), (source + "/Sub").c_str()), 0);
        const ProcessResult run = Restore({"--overwrite", "all"});
        EXPECT_NE(run.exitCode, 0) << run.out;
        // The output names the path without its leading slash.
        EXPECT_NE(run.out.find(source.substr(1) + "/Sub"), std::string::npos) << run.out;
        EXPECT_TRUE(ListFolder(elsewhere).empty()) << "nothing written through the link";
        EXPECT_EQ(ReadFile(source + "/a.txt"), "alpha") << "the rest comes back";
        ::unlink((source + "/Sub").c_str());
        // With the link gone, the restore succeeds and the tree is whole again.
        ASSERT_EQ(Restore({}).exitCode, 0);
        EXPECT_EQ(Snapshot(source), original);
    }
}
