/*
 * Restores only named paths. Relative names resolve from the folder the command starts in, the
 * overwrite setting decides over existing files, and --to with --no-original-path places a chosen
 * folder by its own name. One path the backup lacks refuses the whole restore with exit code 64,
 * and an AES backup refuses any partial restore. CliIn starts the command line from a given folder
 * through a shell.
 */
#include "TaskSpec.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

class RestorePathsTest : public CliRunTest {
protected:
    // The command line started in a folder, as a person in a shell there.
    ProcessResult CliIn(const std::string& folder, std::vector<std::string> args) {
        // sh gets "sh" as $0 and the folder as $1. The script changes into the folder, shift drops
        // it, and exec runs the rest: the command line with its home and the given arguments.
        args.insert(args.begin(), {"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh",
                                   folder, KELVO_CLI, "--home", home});
        return RunProcess(args, {{"XDG_CONFIG_HOME", home + "/config"}});
    }
};

} // namespace

TEST_F(RestorePathsTest, OnlyTheNamedFilesAndFoldersComeBackWithTheRestoreOptions) {
    for (const int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        // Task and set names differ per form, so the two backups never share a set.
        spec.name = spec.set = "Chosen" + std::to_string(dtype);
        spec.dtype = dtype;
        Import(spec);
        WriteFile(source + "/a.txt", "alpha");
        WriteFile(source + "/Sub/b.txt", "beta");
        ASSERT_EQ(Run(spec.name).exitCode, 0);
        WriteFile(source + "/a.txt", "changed");
        ::unlink((source + "/Sub/b.txt").c_str());
        WriteFile(source + "/Sub/c.doc", "changed too");

        // Relative to where the command starts; a file that is there stays,
        // which the report warns of.
        ProcessResult kept =
            CliIn(source, {"restore", spec.name, "a.txt", "Sub/b.txt", "--overwrite", "none"});
        // Under none the existing a.txt is kept, which gives exit code 1, while the deleted b.txt
        // comes back.
        EXPECT_EQ(kept.exitCode, 1) << kept.err << kept.out;
        EXPECT_EQ(ReadFile(source + "/a.txt"), "changed");
        EXPECT_EQ(ReadFile(source + "/Sub/b.txt"), "beta");

        ProcessResult replaced =
            CliIn(source + "/Sub", {"restore", spec.name, "../a.txt", "--overwrite", "all"});
        EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
        EXPECT_EQ(ReadFile(source + "/a.txt"), "alpha");
        EXPECT_EQ(ReadFile(source + "/Sub/c.doc"), "changed too") << "not named";

        const std::string to = MakeTempFolder("to");
        // The trailing slash still names the folder, and --no-original-path puts it below to by
        // its own name.
        ProcessResult below =
            Cli({"restore", spec.name, source + "/Sub/", "--to", to, "--no-original-path"});
        EXPECT_EQ(below.exitCode, 0) << below.err;
        EXPECT_EQ(Tree(to), (std::vector<std::string>{"Sub/b.txt=beta", "Sub/c.doc=gamma"}));

        // One path the backup does not hold refuses them all.
        WriteFile(source + "/a.txt", "changed again");
        WriteFile(source + "/new.txt", "never backed up");
        const ProcessResult refused = Cli(
            {"restore", spec.name, source + "/a.txt", source + "/new.txt", "--overwrite", "all"});
        EXPECT_EQ(refused.exitCode, 64);
        EXPECT_NE(refused.err.find("\"" + source + "/new.txt\" is not in the backup of \"" +
                                   spec.name + "\""),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(ReadFile(source + "/a.txt"), "changed again") << "nothing restored";
        ::unlink((source + "/new.txt").c_str());
        WriteFile(source + "/Sub/c.doc", "gamma");
    }
}

TEST_F(RestorePathsTest, AnEncryptedBackupIsRestoredWholeOnly) {
    TaskSpec spec = Spec();
    // dtype 3 with AES writes an encrypted container. A named path is refused with exit code 64,
    // and the file keeps its changed text.
    spec.dtype = 3;
    spec.security = "AES";
    spec.password = "pw";
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    WriteFile(source + "/a.txt", "changed");
    const ProcessResult refused = Cli({"restore", "Docs", source + "/a.txt", "--overwrite", "all"});
    EXPECT_EQ(refused.exitCode, 64);
    EXPECT_NE(refused.err.find("restore it whole"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(source + "/a.txt"), "changed");
}
