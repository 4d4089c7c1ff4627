/*
 * Checks the sync command on tasks turned into synchronization tasks by editing the imported task
 * XML. A mirror copies files both ways and a later run copies nothing. Backup tasks and unknown
 * names are refused with 64, and so is restore. Folder modes carry across, while a link on the
 * destination is not followed.
 */
#include "TaskSpec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo::test;

namespace {

class SyncCommandTest : public CliRunTest {
protected:
    // Turns the default backup spec into a synchronization of the given kind by changing the Type
    // value from 0 to 1 and filling SyncType; each pair names text to find and its replacement.
    TaskSpec SyncSpec(const std::string& type) {
        TaskSpec spec = Spec();
        spec.set = ""; // a synchronization keeps no set
        spec.edits = {{"<Type bCount=\"0\" rCount=\"0\">0</Type>",
                       "<Type bCount=\"0\" rCount=\"0\">1</Type>"},
                      {"<SyncType></SyncType>", "<SyncType>" + type + "</SyncType>"}};
        return spec;
    }
};

} // namespace

TEST_F(SyncCommandTest, SyncCopiesBothWaysAndASecondRunCopiesNothing) {
    Import(SyncSpec("mirror"));
    // z.txt exists only on the destination and the other files only on the source, so after a
    // mirror both sides hold all four.
    WriteFile(destination + "/Sub/z.txt", "zeta");
    ProcessResult run = Cli({"sync", "Docs"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> both = {"Sub/b.txt=beta", "Sub/c.doc=gamma", "Sub/z.txt=zeta",
                                           "a.txt=alpha"};
    EXPECT_EQ(Tree(source), both);
    EXPECT_EQ(Tree(destination), both);
    // The four files are alpha, beta, gamma and zeta: 5+4+5+4 = 18 bytes.
    for (const char* line : {"Transferred Files: 4", "Transferred Data: 18 bytes",
                             "Status: Synchronize operation  finished successfully!"})
        EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;
    // A scheduled start (run) synchronizes too.
    run = Cli({"run", "Docs"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(HasLine(run.out, "Transferred Files: 0")) << run.out;
    EXPECT_EQ(Tree(destination), both);
}

TEST_F(SyncCommandTest, OnlySynchronizationTasksAreSynchronized) {
    Import(Spec());
    ProcessResult run = Cli({"sync", "Docs"});
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_NE(run.err.find("is a backup task"), std::string::npos) << run.err;
    EXPECT_EQ(Cli({"sync", "Nothing"}).exitCode, 64);
    // A refused sync must leave the destination untouched.
    EXPECT_TRUE(ListFolder(destination).empty());
}

TEST_F(SyncCommandTest, ASynchronizationTaskHasNothingToRestore) {
    Import(SyncSpec("mirror"));
    ASSERT_EQ(Cli({"sync", "Docs"}).exitCode, 0);
    const std::vector<std::string> before = Tree(source);
    const ProcessResult run = Cli({"restore", "Docs", "--overwrite", "all"});
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_NE(run.err.find("\"Docs\" is a synchronization task: it keeps no backup to restore"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Tree(source), before);
}

// A folder made on the other side is as private as the one it stands for,
// and a link put where the other side has a folder is never written through.
TEST_F(SyncCommandTest, FoldersKeepTheirPrivacyAndAPlantedLinkIsNotFollowed) {
    // Gives 0 when stat fails, so a missing folder fails the mode checks; stat follows links.
    const auto mode = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    ::chmod((source + "/Sub").c_str(), 0700);
    WriteFile(source + "/Sub/Inner/diary.txt", "diary");
    ::chmod((source + "/Sub/Inner").c_str(), 0750);
    const std::string elsewhere = MakeTempFolder("elsewhere");
    ::mkdir((source + "/Shared").c_str(), 0755);
    WriteFile(source + "/Shared/g.txt", "g");
    // The destination's Shared is a link to an unrelated folder where the source has a real
    // folder; the run must fail rather than copy g.txt through it.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (destination + "/Shared").c_str()), 0);
    Import(SyncSpec("first"));
    const ProcessResult run = Cli({"sync", "Docs"});
    EXPECT_NE(run.exitCode, 0) << run.out;
    EXPECT_EQ(mode(destination + "/Sub"), 0700u);
    EXPECT_EQ(mode(destination + "/Sub/Inner"), 0750u);
    EXPECT_EQ(ReadFile(destination + "/Sub/Inner/diary.txt"), "diary");
    EXPECT_TRUE(ListFolder(elsewhere).empty()) << "nothing written through the link";
}
