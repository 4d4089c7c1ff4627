/*
 * Burns a task's run to a disc image and restores it from a read-only copy of that disc. The
 * KELVOBACKUP_BURNER variable sends the burn to an image file, which xorriso then lists to check
 * the task file, the exported registry key and the files. osirrox extracts the image into a folder
 * that stands for the mount point, a second task reading from there restores it, and the restored
 * files must be writable again.
 */
#include "TaskSpec.h"
#include "platform/posix/FileRegistryStore.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

using DiscCommandTest = CliRunTest;

} // namespace

TEST_F(DiscCommandTest, ADiscBurntByRunIsRestoredFromWhereItIsMounted) {
    // The key is created in the store under the test home, so the run has a key to export to
    // Registry.reg.
    FileRegistryStore registry(home + "/config/KelvoBackup/registry", MakeTempFolder("system"));
    ASSERT_TRUE(registry.CreateKey(RegRoot::CurrentUser, "Software\\Kelvo Disc"));
    TaskSpec spec = Spec();
    spec.rb = 4;
    spec.destination = "/media/cdrom/Backups";
    spec.registry = {"HKEY_CURRENT_USER\\Software\\Kelvo Disc"};
    Import(spec);
    const std::string image = MakeTempFolder("discs") + "/disc.iso";
    // "stdio:" plus a path makes the burner write into that image file.
    const ProcessResult run = Cli({"run", "Docs"}, {{"KELVOBACKUP_BURNER", "stdio:" + image}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(HasLine(run.out, "Transferred Files: 3")) << run.out;
    const std::string listing =
        RunProcess({"/usr/bin/xorriso", "-indev", image, "-find", "/Backups", "--"}).out;
    for (const std::string& path :
         std::vector<std::string>{"/Backups/Docs.kbt", "/Backups/DocsSet/Registry.reg",
                                  "/Backups/DocsSet" + source + "/Sub/c.doc"})
        EXPECT_NE(listing.find("'" + path + "'"), std::string::npos) << path << "\n" << listing;

    // The disc mounted: its files read-only below the mount point.
    const std::string mounted = MakeTempFolder("cdrom");
    ASSERT_EQ(RunProcess({"/usr/bin/osirrox", "-indev", image, "-extract", "/Backups",
                          mounted + "/Backups"})
                  .exitCode,
              0);
    // Removes write permission recursively, as on a mounted disc.
    RunProcess({"/bin/chmod", "-R", "a-w", mounted + "/Backups"});
    TaskSpec disc = Spec();
    disc.name = "Disc";
    disc.rb = 4;
    disc.destination = mounted + "/Backups";
    Import(disc);
    const std::string to = MakeTempFolder("to");
    const ProcessResult restore = Cli({"restore", "Disc", "--to", to});
    EXPECT_EQ(restore.exitCode, 0) << restore.out << restore.err;
    EXPECT_EQ(Tree(to + source),
              (std::vector<std::string>{"Sub/b.txt=beta", "Sub/c.doc=gamma", "a.txt=alpha"}));
    struct stat info {};
    ASSERT_EQ(::stat((to + source + "/a.txt").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IWUSR) << "files from a disc are writable once restored";
    // Write permission is given back so the temporary folders can be removed.
    RunProcess({"/bin/chmod", "-R", "u+w", mounted});
}
