/*
 * Checks how TOptions loads its settings file, where Save writes it, and what a save or a request
 * for the work folder does besides. Each test gets a fresh install folder and a separate autostart
 * location from the fixture. It writes whatever settings text it needs, then builds TOptions
 * through Open, whose user name picks the per-user file. A shared file is read only while the
 * user's own file is missing, and saves go to the user's own file. Unreadable values fall back to
 * defaults silently, while out-of-range numbers fall back and are listed in LoadProblems.
 */
#include "app/Options.h"
#include "platform/Environment.h"
#include "platform/posix/XdgAutostartEntry.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;
using test::ReadFile;
using test::WriteFile;

namespace {

// Fixture: every test starts with an empty install folder and an autostart folder of its own, so
// whether the entry file exists can be checked directly.
class OptionsTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("install");
    std::string autostartFile = test::MakeTempFolder("autostart") + "/kelvobackup.desktop";
    // Wraps the entry file named above; Open hands it to TOptions, and the logon test reads the
    // written command back through Command().
    XdgAutostartEntry autostart{autostartFile};
    std::string program = folder + "/kelvobackup"; // installed by SetUp

    void SetUp() override {
        // A minimal shell script with its mode set to 0755, so TOptions finds an installed
        // program; the logon test later deletes it to show that no entry is made without one.
        WriteFile(program, "#!/bin/sh\n");
        ::chmod(program.c_str(), 0755);
    }
    // The user name picks the per-user file, e.g. "ann" reads and writes ann_KelvoBackup.ini
    // inside folder.
    TOptions Open(const std::string& user = "ann") {
        return TOptions(folder, user, autostart, program);
    }
};

// Exact text Save writes when no file existed: sections in this order, LF line ends, one blank
// line between sections, none at the end. Fields such as localFilesPanel and SummarySound have
// defaults yet do not appear here.
const char* const kSavedDefaults = "[MAIN]\n"
                                   "viewLog=0\n"
                                   "backupIndex=0\n"
                                   "WaitXMinutes=0\n"
                                   "TemporaryPath=\n"
                                   "LastLocalFolder=\n"
                                   "StallTimeout=60\n"
                                   "NewsURL=https://news.kelvobackup.example/directmessage.php?\n"
                                   "\n"
                                   "[GENERAL]\n"
                                   "Password=\n"
                                   "PasswordHint=\n"
                                   "DefaultIcon=default.ico\n"
                                   "WindowsStartup=1\n"
                                   "Associate=0\n"
                                   "Minimize=0\n"
                                   "\n"
                                   "[LOG]\n"
                                   "ShowTimeStamp=0\n"
                                   "LimitLog=0\n"
                                   "LimitLogSize=5\n"
                                   "\n"
                                   "[e-mail Notification]\n"
                                   "SMTPServer=\n"
                                   "SMTPPort=25\n"
                                   "FromEmail=reports@kelvobackup.example\n"
                                   "FromName=Kelvo Backup Reports\n";

} // namespace

TEST_F(OptionsTest, MissingFileGivesDefaultsAndSaveWritesEveryKeyInOrder) {
    TOptions options = Open();
    EXPECT_FALSE(options.viewLog);
    EXPECT_TRUE(options.localFilesPanel);
    EXPECT_TRUE(options.WindowsStartup);
    EXPECT_EQ(options.LimitLogSize, 5);
    EXPECT_EQ(options.SMTPPort, 25);
    EXPECT_EQ(options.DefaultIcon, "default.ico");
    EXPECT_EQ(options.SummarySound, "wsummary.wav");
    EXPECT_TRUE(options.UselessFiles.empty());
    ASSERT_TRUE(options.Save());
    EXPECT_EQ(ReadFile(folder + "/ann_KelvoBackup.ini"), kSavedDefaults);
}

TEST_F(OptionsTest, SharedFileIsReadUntilThePerUserFileExists) {
    // The shared file uses CRLF line ends and names only some keys; the others keep their
    // defaults.
    WriteFile(folder + "/KelvoBackup.ini",
              "[MAIN]\r\nWaitXMinutes=7\r\n[LOG]\r\nLimitLog=1\r\nLimitLogSize=12\r\n");
    TOptions first = Open();
    // The shared file is reported because ann_KelvoBackup.ini does not exist yet.
    EXPECT_EQ(first.FileToRead(), folder + "/KelvoBackup.ini");
    EXPECT_EQ(first.WaitXMinutes, 7);
    EXPECT_TRUE(first.LimitLog);
    first.WaitXMinutes = 3;
    // This save creates ann's own file and carries over what was read from the shared one
    // (LimitLogSize 12) along with the change to 3.
    ASSERT_TRUE(first.Save());

    // Rewriting the shared file no longer reaches ann, whose own file is now found first.
    WriteFile(folder + "/KelvoBackup.ini", "[MAIN]\r\nWaitXMinutes=99\r\n");
    TOptions second = Open();
    EXPECT_EQ(second.FileToRead(), folder + "/ann_KelvoBackup.ini");
    EXPECT_EQ(second.WaitXMinutes, 3);
    EXPECT_EQ(second.LimitLogSize, 12);

    TOptions otherUser = Open("bob"); // a second user keeps a file of his own
    // bob has no file of his own, so he reads the rewritten shared file, which ann's save left
    // untouched, CRLF and all.
    EXPECT_EQ(otherUser.WaitXMinutes, 99);
    EXPECT_EQ(ReadFile(folder + "/KelvoBackup.ini"), "[MAIN]\r\nWaitXMinutes=99\r\n");
}

TEST_F(OptionsTest, HandEnteredPasswordSurvivesSaves) {
    // Custom is not a key TOptions knows, and the password holds a space; the checks at the end
    // show that both survive saving.
    WriteFile(folder + "/ann_KelvoBackup.ini",
              "[GENERAL]\nPassword=S3cret pass\nPasswordHint=the usual\nCustom=kept\n");
    TOptions options = Open();
    EXPECT_EQ(options.Password, "S3cret pass");
    options.Minimize = true;
    ASSERT_TRUE(options.Save());
    // A second, unmodified open and save must not drop or rewrite the hand-entered values either.
    ASSERT_TRUE(Open().Save());
    TOptions again = Open();
    EXPECT_EQ(again.Password, "S3cret pass");
    EXPECT_EQ(again.PasswordHint, "the usual");
    EXPECT_TRUE(again.Minimize);
    EXPECT_NE(ReadFile(folder + "/ann_KelvoBackup.ini").find("Custom=kept"), std::string::npos);
}

TEST_F(OptionsTest, DamagedValuesFallBackToDefaults) {
    // Starts with two bytes that are not text, holds an unparseable number and boolean, embeds two
    // NUL bytes and ends without a newline.
    WriteFile(folder + "/ann_KelvoBackup.ini",
              std::string("\xff\xfe[LOG]\nLimitLogSize=lots\n[GENERAL]\nWindowsStartup=no\n") +
                  std::string("\0\0", 2) + "garbage=\n[MAIN]\nWaitXMinutes=2");
    TOptions options = Open();
    // Values that fail to parse revert to their defaults (5, true) without a LoadProblems entry,
    // and the valid key after the damage is still read.
    EXPECT_EQ(options.LimitLogSize, 5);
    EXPECT_TRUE(options.WindowsStartup);
    EXPECT_EQ(options.WaitXMinutes, 2);
    EXPECT_TRUE(options.LoadProblems.empty());
}

// The file holds to the ranges a change of a setting holds to.
TEST_F(OptionsTest, NumbersOutsideTheirRangesAreReplacedByTheDefaultsAndNamed) {
    // Three numbers lie outside their ranges, while backupIndex=-1 is accepted as it stands and
    // adds no problem.
    WriteFile(folder + "/ann_KelvoBackup.ini",
              "[MAIN]\nStallTimeout=-5\nWaitXMinutes=99999\nbackupIndex=-1\n"
              "[e-mail Notification]\nSMTPPort=70000\n");
    TOptions options = Open();
    EXPECT_EQ(options.StallTimeout, 60);
    EXPECT_EQ(options.WaitXMinutes, 0);
    EXPECT_EQ(options.SMTPPort, 25);
    EXPECT_EQ(options.backupIndex, -1);
    // One problem for each rejected number. StallTimeout comes first in the file, yet its message
    // is at index 1, so the list does not follow file order.
    ASSERT_EQ(options.LoadProblems.size(), 3u);
    EXPECT_NE(options.LoadProblems[1].find("StallTimeout must be between 1 and 86400. -5 is "
                                           "replaced by 60."),
              std::string::npos)
        << options.LoadProblems[1];
}

TEST_F(OptionsTest, TheLogonEntryFollowsTheBoxOnlyWhenTheBoxChanges) {
    TOptions options = Open();
    // Saving the defaults (or another option) asks for no entry.
    ASSERT_TRUE(options.Save());
    EXPECT_FALSE(test::Exists(autostartFile));
    // The box went from on to off; with no entry there, the save leaves none.
    options.WindowsStartup = false;
    ASSERT_TRUE(options.Save());
    EXPECT_FALSE(test::Exists(autostartFile));
    options.WindowsStartup = true;
    ASSERT_TRUE(options.Save());
    // Switching the box back on writes the entry: the quoted program path, then the /startup
    // switch that ScanSwitches reads as a logon start.
    EXPECT_EQ(autostart.Command(), "\"" + program + "\" /startup");
    // An entry the user removed by hand stays removed while the box is unchanged.
    ::unlink(autostartFile.c_str());
    options.LastLocalFolder = "/srv";
    ASSERT_TRUE(options.Save());
    EXPECT_FALSE(test::Exists(autostartFile));
    options.WindowsStartup = false;
    // A change of the box since the last save recreates the entry: off, then on, brings it back.
    ASSERT_TRUE(options.Save());
    options.WindowsStartup = true;
    ASSERT_TRUE(options.Save());
    EXPECT_TRUE(test::Exists(autostartFile));
    // Off again removes the entry that the previous save made.
    options.WindowsStartup = false;
    ASSERT_TRUE(options.Save());
    EXPECT_FALSE(test::Exists(autostartFile));
    // Never an entry for a program that is not installed.
    ::unlink(program.c_str());
    options.WindowsStartup = true;
    ASSERT_TRUE(options.Save());
    EXPECT_FALSE(test::Exists(autostartFile));
}

TEST_F(OptionsTest, ReadsTheUselessFilesList) {
    // Each line is pattern|description. A third field is dropped, a missing description is empty,
    // an empty line still yields an empty entry, CR is stripped, and the final line break adds no
    // entry.
    WriteFile(folder + "/museless.txt", "*.tmp|Temporary files|extra\r\n~*|\r\n\r\n*.bak\r\n");
    const std::vector<UselessFile> expected = {
        {"*.tmp", "Temporary files"}, {"~*", ""}, {"", ""}, {"*.bak", ""}};
    EXPECT_EQ(Open().UselessFiles, expected);
    // A lone line without any line break is parsed as well.
    EXPECT_EQ(ParseUselessFiles("a|b"), (std::vector<UselessFile>{{"a", "b"}}));
}

TEST_F(OptionsTest, TheWorkFolderIsPrivateWhateverWasThereBefore) {
    // The private folder's name carries the effective user id, giving one name per user inside a
    // shared temporary folder.
    const std::string own = "kelvobackup-" + std::to_string(::geteuid());
    // lstat rather than stat, so a planted link is judged itself and not its target; the mask
    // keeps the permission, setuid, setgid and sticky bits.
    auto mode = [](const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 07777;
    };
    TOptions options = Open();
    // A folder the user keeps closed is used as it is.
    const std::string closed = test::MakeTempFolder("closed");
    options.TemporaryPath = closed;
    EXPECT_EQ(options.GetTemporaryFolder(), closed + "/");
    // One made for it, or one others may enter, gets a private folder inside.
    const std::string custom = test::MakeTempFolder("tmp") + "/deep/er";
    options.TemporaryPath = custom;
    EXPECT_EQ(options.GetTemporaryFolder(), custom + "/" + own + "/");
    EXPECT_EQ(mode(custom + "/" + own), 0700u);

    // A world-writable sticky folder is made the system temporary folder through TMPDIR, which is
    // used when TemporaryPath is empty.
    const std::string shared = test::MakeTempFolder("systmp");
    ::chmod(shared.c_str(), 01777);
    test::ScopedEnv tmpdir("TMPDIR", shared);
    options.TemporaryPath = "";
    EXPECT_EQ(options.GetTemporaryFolder(), shared + "/" + own + "/");
    // A regular file inside the path blocks creation, so the setting is passed over and the TMPDIR
    // folder is used.
    WriteFile(shared + "/blocker", "x");
    options.TemporaryPath = shared + "/blocker/sub"; // cannot be created
    EXPECT_EQ(options.GetTemporaryFolder(), shared + "/" + own + "/");
    // A loose folder of the user's own is closed.
    ::chmod((shared + "/" + own).c_str(), 0777);
    EXPECT_EQ(options.GetTemporaryFolder(), shared + "/" + own + "/");
    EXPECT_EQ(mode(shared + "/" + own), 0700u);
    // A link planted under the name is never followed: a fresh folder instead.
    ::rmdir((shared + "/" + own).c_str());
    const std::string elsewhere = test::MakeTempFolder("elsewhere");
    ASSERT_EQ(::symlink(elsewhere.c_str(), (shared + "/" + own).c_str()), 0);
    // With a link at own's name, a new folder named own, a dash and a suffix is made instead.
    const std::string fresh = options.GetTemporaryFolder();
    EXPECT_EQ(fresh.rfind(shared + "/" + own + "-", 0), 0u) << fresh;
    EXPECT_EQ(mode(fresh), 0700u);
    EXPECT_EQ(options.GetTemporaryFolder(), fresh) << "one folder for every call";
    // rmdir succeeds only on an empty, real directory.
    EXPECT_EQ(::rmdir(fresh.c_str()), 0);
    // Nowhere to make one: an error, never a shared folder.
    ::unlink((shared + "/" + own).c_str());
    ::chmod(shared.c_str(), 0555);
    if (::access(shared.c_str(), W_OK) != 0) { // root writes anyway
        EXPECT_THROW(options.GetTemporaryFolder(), std::runtime_error);
    }
    ::chmod(shared.c_str(), 0755);
    // A relative path would land wherever the program runs: the system's is taken.
    options.TemporaryPath = "../escape/tmpx";
    // Only the prefix is checked.
    EXPECT_EQ(options.GetTemporaryFolder().rfind(SystemTempFolder(), 0), 0u)
        << options.GetTemporaryFolder();
}
