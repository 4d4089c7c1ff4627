#include "TaskSpec.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// A backup carried to another machine: the task file beside it is all the
// other machine has.
class ExternalRestoreTest : public CliRunTest {
protected:
    std::string other = MakeTempFolder("otherhome");
    std::string carried = MakeTempFolder("disk");

    ProcessResult Elsewhere(std::vector<std::string> args) {
        args.insert(args.begin(), {KELVO_CLI, "--home", other});
        return RunProcess(args, {{"XDG_CONFIG_HOME", other + "/config"}});
    }
    // The backup's files moved from the destination onto the disk.
    void Carry() {
        ASSERT_EQ(
            RunProcess({"/bin/sh", "-c", "mv '" + destination + "'/* '" + carried + "'/"}).exitCode,
            0);
    }
};

} // namespace

TEST_F(ExternalRestoreTest, ATaskFileBesideAMovedBackupRestoresItOnAnotherMachine) {
    struct Form {
        int dtype;
        const char* security;
        const char* taskFile; // where the run put the task file, below the destination
    } forms[] = {{0, "", "/DocsSet/Docs.kbt"}, {3, "AES", "/Docs.kbt"}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.dtype);
        TaskSpec spec = Spec();
        spec.dtype = form.dtype;
        spec.security = form.security;
        spec.password = *form.security ? "secret" : "";
        ::unlink(TaskFile("Docs").c_str());
        Import(spec);
        ASSERT_EQ(Run("Docs").exitCode, 0);
        Carry();
        WriteFile(media + "/pw", "secret\n");
        const std::string to = MakeTempFolder("restored");
        const ProcessResult run =
            Elsewhere({"restore", "--from", carried + form.taskFile, "--to", to, "--overwrite",
                       "all", "--password-file", media + "/pw"});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.err.find("Taken in Docs (its backup: " + carried), std::string::npos)
            << run.err;
        EXPECT_EQ(Tree(to + source), Tree(source));
        EXPECT_NE(Elsewhere({"list"}).out.find("\nDocs\t"), std::string::npos);
        // A second one of the same name is not taken without a terminal to ask.
        const ProcessResult again = Elsewhere({"restore", "--from", carried + form.taskFile});
        EXPECT_EQ(again.exitCode, 2);
        EXPECT_NE(again.err.find("There is allready a backup task with the same name (Docs)!"),
                  std::string::npos)
            << again.err;
        RunProcess({"/bin/rm", "-rf", other, carried});
        ::mkdir(other.c_str(), 0700);
        ::mkdir(carried.c_str(), 0700);
    }
}

TEST_F(ExternalRestoreTest, ATaskFileWithoutItsBackupIsRefusedAndTakesNothingIn) {
    Import(Spec());
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const std::string lonely = MakeTempFolder("lonely");
    WriteFile(lonely + "/Docs.kbt", ReadFile(destination + "/DocsSet/Docs.kbt"));
    RunProcess({"/bin/rm", "-rf", destination + "/DocsSet"});
    const ProcessResult run = Elsewhere({"restore", "--from", lonely + "/Docs.kbt"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("There is no source in the .KBT file directory!"), std::string::npos)
        << run.err;
    EXPECT_EQ(Elsewhere({"list"}).out.find("Docs"), std::string::npos);
    EXPECT_FALSE(Exists(other + "/Tasks/Docs.kbt"));
    EXPECT_EQ(Elsewhere({"restore"}).exitCode, 64) << "a task or --from";
}

TEST_F(ExternalRestoreTest, ATaskFileWhoseRestoreFailsIsNotKept) {
    TaskSpec spec = Spec();
    spec.dtype = 3;
    spec.security = "AES";
    spec.password = "secret";
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    Carry();
    const std::string to = MakeTempFolder("restored");
    // No password at hand: the restore fails, and nothing is taken in.
    const ProcessResult failed =
        Elsewhere({"restore", "--from", carried + "/Docs.kbt", "--to", to});
    EXPECT_EQ(failed.exitCode, 2) << failed.out << failed.err;
    EXPECT_EQ(Elsewhere({"list"}).out.find("Docs"), std::string::npos);
    EXPECT_FALSE(Exists(other + "/Tasks/Docs.kbt"));
    // The retry with the password is taken as the first time.
    WriteFile(media + "/pw", "secret\n");
    const ProcessResult retried = Elsewhere(
        {"restore", "--from", carried + "/Docs.kbt", "--to", to, "--password-file", media + "/pw"});
    ASSERT_EQ(retried.exitCode, 0) << retried.out << retried.err;
    EXPECT_EQ(Tree(to + source), Tree(source));
    EXPECT_NE(Elsewhere({"list"}).out.find("\nDocs\t"), std::string::npos);
}

// The record is named after the set: a task file renamed by hand on the way
// to another machine still finds it, and a set of an earlier version, whose
// record is named after the task, keeps its record.
TEST_F(ExternalRestoreTest, ARenamedTaskFileFindsItsSetsRecord) {
    Import(Spec());
    ASSERT_EQ(Run("Docs").exitCode, 0);
    Carry();
    const std::string set = carried + "/DocsSet";
    ASSERT_TRUE(Exists(set + "/DocsSet.kbv"));
    std::string text = ReadFile(set + "/Docs.kbt");
    Replace(text, "<Name>Docs</Name>", "<Name>Renamed</Name>");
    WriteFile(set + "/Renamed.kbt", text);
    const std::string to = MakeTempFolder("restored");
    const ProcessResult run = Elsewhere({"restore", "--from", set + "/Renamed.kbt", "--to", to});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("has no record"), std::string::npos) << run.out;
    EXPECT_EQ(Tree(to + source), Tree(source));
    const ProcessResult checked = Elsewhere({"verify", "Renamed"});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    // A record named after the task, as an earlier version wrote it.
    ASSERT_EQ(::rename((set + "/DocsSet.kbv").c_str(), (set + "/Docs.kbv").c_str()), 0);
    const ProcessResult older = Cli({"verify", "Docs"});
    EXPECT_EQ(older.exitCode, 2) << "the set moved away from where the task knows it";
    ::mkdir(destination.c_str(), 0700);
    ASSERT_EQ(
        RunProcess({"/bin/sh", "-c", "mv '" + carried + "'/* '" + destination + "'/"}).exitCode, 0);
    const ProcessResult back = Cli({"verify", "Docs"});
    EXPECT_EQ(back.exitCode, 0) << back.out;
    EXPECT_NE(back.out.find("is sound"), std::string::npos) << back.out;
}

// A copy of a backup with its task file: the copy is restored, not the
// backup still at the place the task was made for.
TEST_F(ExternalRestoreTest, TheBackupBesideTheTaskFileIsTheOneRestored) {
    Import(Spec());
    ASSERT_EQ(Run("Docs").exitCode, 0);
    ASSERT_EQ(RunProcess({"/bin/cp", "-a", destination + "/.", carried}).exitCode, 0);
    WriteFile(source + "/a.txt", "changed after the copy");
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const std::string to = MakeTempFolder("restored");
    const ProcessResult run = Elsewhere(
        {"restore", "--from", carried + "/DocsSet/Docs.kbt", "--to", to, "--overwrite", "all"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile(to + source + "/a.txt"), "alpha");
    EXPECT_NE(run.err.find("(its backup: " + carried + ", the one beside the task file)"),
              std::string::npos)
        << run.err;
}
