/*
 * Checks how secrets and permissions are kept. The task file copied beside a backup, locally or on
 * an FTP server, carries no password, while the user's own task file keeps it encrypted. Work
 * files stay private, and a shared temporary folder prepared by another user is not written
 * through. Once encryption is on, each run names the earlier backups left in the clear.
 */
#include "TaskSpec.h"
#include "support/FtpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Masks to the permission bits so values like 0600 compare directly; lstat looks at a link itself,
// and a failed call leaves the zeroed struct, giving 0.
mode_t Mode(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

class SecretsTest : public CliRunTest {
protected:
    // What the user "nobody" manages to read of the files below folders.
    std::string ReadableByNobody(const std::vector<std::string>& folders) {
        // setpriv drops to nobody with no extra groups, and find then prints each regular file
        // below the folders that this user can read, so an empty answer means none.
        std::vector<std::string> args = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                         "--clear-groups", "/usr/bin/find"};
        args.insert(args.end(), folders.begin(), folders.end());
        for (const char* rest : {"-type", "f", "-readable"})
            args.push_back(rest);
        return RunProcess(args).out;
    }
};

} // namespace

TEST_F(SecretsTest, TheTaskFileBesideABackupCarriesNoPassword) {
    const std::string served = MakeTempFolder("served");
    FtpServer server(served);
    for (const bool ftp : {false, true}) {
        SCOPED_TRACE(ftp);
        TaskSpec spec = Spec();
        spec.name = ftp ? "Remote" : "Local";
        spec.dtype = ftp ? 1 : 3;
        spec.security = ftp ? "Zip" : "AES";
        spec.password = "archive secret";
        if (ftp) {
            ::mkdir((served + "/base").c_str(), 0755);
            OnFtpServer(spec, server.Port(), "pw");
        }
        Import(spec);
        const ProcessResult run = Run(spec.name);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        const std::string copy =
            ReadFile((ftp ? served + "/base/" : destination + "/") + spec.name + ".kbt");
        ASSERT_NE(copy.find("<XML>"), std::string::npos) << copy;
        // The copy keeps an empty password attribute and no trace of the encrypted password.
        EXPECT_NE(copy.find("password=\"\""), std::string::npos) << copy;
        EXPECT_EQ(copy.find(EncryptString("archive secret")), std::string::npos) << copy;
        if (ftp) {
            // On FTP the server login must be empty too: either a self-closing Pass of 7
            // characters or an empty pair of 13.
            const size_t pass = copy.find("<Pass");
            ASSERT_NE(pass, std::string::npos) << copy;
            EXPECT_TRUE(copy.compare(pass, 7, "<Pass/>") == 0 ||
                        copy.compare(pass, 13, "<Pass></Pass>") == 0)
                << copy.substr(pass, 40);
        }
        // The user's own task file keeps them: the next run needs them.
        EXPECT_NE(ReadFile(TaskFile(spec.name)).find(EncryptString("archive secret")),
                  std::string::npos);
        if (!ftp) {
            EXPECT_EQ(Mode(destination + "/" + spec.name + ".kbt"), 0600u);
        }
    }
}

TEST_F(SecretsTest, AnotherUserCanNeitherReadNorRedirectTheWorkFiles) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ::chmod(TestRoot().c_str(), 0711);
    for (const std::string& folder : {home, source, destination})
        ::chmod(folder.c_str(), 0755);
    ::chmod((source + "/Sub").c_str(), 0755);
    // A folder all users share, where another user came first.
    const std::string shared = MakeTempFolder("shared");
    ::chmod(shared.c_str(), 01777);
    // This is the per-user name the tool uses in a shared folder. Nobody takes it first as a 0777
    // folder holding a link to the lure, and also adds a backuptemp link to the lure.
    const std::string own = "kelvobackup-" + std::to_string(::geteuid());
    const std::string lure = MakeTempFolder("lure");
    ::chmod(lure.c_str(), 0777);
    const std::string squatted = shared + "/" + own;
    const ProcessResult planted = RunProcess(
        {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/sh", "-c",
         "mkdir -m 777 '" + squatted + "' && ln -s '" + lure + "/stolen.zip' '" + squatted +
             "/DocsSet.zip' && ln -s '" + lure + "' '" + shared + "/backuptemp'"});
    ASSERT_EQ(planted.exitCode, 0) << planted.err;
    ASSERT_EQ(Cli({"options", "set", "TemporaryPath="}).exitCode, 0);
    TaskSpec spec = Spec();
    spec.dtype = 3;
    spec.security = "AES";
    spec.password = "secret";
    Import(spec);
    // With the temporary path option emptied, TMPDIR points the run at the shared folder.
    const ProcessResult run = Cli({"run", "Docs"}, {{"TMPDIR", shared}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Nothing went through the other user's folders.
    EXPECT_TRUE(ListFolder(lure).empty());
    // The lure stays empty and the squatted folder holds only the planted link, so neither link
    // was written through.
    EXPECT_EQ(ListFolder(squatted), std::vector<std::string>{"DocsSet.zip"});
    for (const std::string& name : ListFolder(shared))
        if (name != own && name != "backuptemp") {
            // Other entries must start with the per-user name and a dash and be mode 0700.
            EXPECT_EQ(name.rfind(own + "-", 0), 0u) << name;
            EXPECT_EQ(Mode(shared + "/" + name), 0700u) << name;
        }
    // The data folder, its tasks and logs, the archive: the user's alone.
    EXPECT_EQ(Mode(home), 0700u);
    EXPECT_EQ(Mode(home + "/Tasks"), 0700u);
    for (const std::string& file :
         {TaskFile("Docs"), home + "/Tasks/Docs.log", destination + "/DocsSet.kbc"})
        EXPECT_EQ(Mode(file), 0600u) << file;
    EXPECT_EQ(ReadableByNobody({home, destination, shared}), "");
    // Plain copies keep each file's own mode.
    ::chmod((source + "/a.txt").c_str(), 0640);
    TaskSpec plain = Spec();
    plain.name = "Plain";
    plain.set = "PlainSet";
    Import(plain);
    ASSERT_EQ(Run("Plain").exitCode, 0);
    EXPECT_EQ(Mode(Stored("PlainSet") + "/a.txt"), 0640u);
    EXPECT_EQ(Mode(Stored("PlainSet") + "/Sub/b.txt"), Mode(source + "/Sub/b.txt"));
}

// Encryption turned on leaves the earlier backups as they were: each run
// names those in the clear until they are gone.
TEST_F(SecretsTest, BackupsInTheClearLeftFromBeforeEncryptionAreNamed) {
    WriteFile(media + "/password", "s3cret\n");
    ASSERT_EQ(Cli({"new", "Docs", "--source", source, "--dest", destination}).exitCode, 0);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    ASSERT_EQ(Cli({"set", "Docs", "archive=true"}).exitCode, 0);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    ASSERT_EQ(Cli({"set", "Docs", "archive.security=Zip", "--password-file", media + "/password"})
                  .exitCode,
              0);
    // After Zip is set the run exits 1 and names the plain folder from the first run; Docs.zip,
    // written over by this run, is not named.
    const ProcessResult zip = Run("Docs");
    EXPECT_EQ(zip.exitCode, 1) << zip.out;
    EXPECT_NE(zip.out.find("The earlier backup " + destination + "/Docs is not encrypted"),
              std::string::npos)
        << zip.out;
    EXPECT_EQ(zip.out.find("Docs.zip is not"), std::string::npos) << "it was written over";

    ASSERT_EQ(Cli({"set", "Docs", "archive.security=AES", "--password-file", media + "/password"})
                  .exitCode,
              0);
    // With the plain folder gone and only a password ZIP left, the AES run exits 0.
    RunProcess({"/bin/rm", "-rf", destination + "/Docs"});
    EXPECT_EQ(Run("Docs").exitCode, 0) << "a password ZIP is not in the clear";
    ::unlink((destination + "/Docs.zip").c_str());
    // Clearing security with archive on writes a plain Docs.zip again, for the last AES run to
    // name.
    ASSERT_EQ(Cli({"set", "Docs", "archive.security=", "archive=true"}).exitCode, 0);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    ASSERT_EQ(Cli({"set", "Docs", "archive.security=AES", "--password-file", media + "/password"})
                  .exitCode,
              0);
    // A folder in the form of a stacked set of the task is named; the old notes folder, not in
    // that form, is not.
    const std::string stacked = destination + "/Docs December 1, 2026 (10.00.00)";
    ::mkdir(stacked.c_str(), 0755);
    ::mkdir((destination + "/Docs old notes").c_str(), 0755); // not a set of the task
    const ProcessResult aes = Run("Docs");
    EXPECT_NE(aes.out.find("The earlier backup " + stacked + " is not encrypted"),
              std::string::npos)
        << aes.out;
    EXPECT_EQ(aes.out.find("old notes"), std::string::npos) << aes.out;
    EXPECT_EQ(aes.exitCode, 1) << aes.out;
    EXPECT_NE(aes.out.find("The earlier backup " + destination + "/Docs.zip is not encrypted"),
              std::string::npos)
        << aes.out;
}
