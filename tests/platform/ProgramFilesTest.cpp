#include "platform/ProgramFiles.h"
#include "platform/Environment.h"
#include "support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace kelvo;

TEST(ProgramFilesTest, InstalledFilesAreFoundBelowThePrefixAndACopyBesideTheProgramWins) {
    const std::string prefix = test::MakeTempFolder("prefix");
    const std::string bin = prefix + "/bin";
    std::filesystem::create_directories(bin);
    // Nothing anywhere: the executable's folder, as a build tree has always had it.
    EXPECT_EQ(ProgramFilesFolderOf(bin), bin + "/");
    EXPECT_EQ(ProgramStubFolderOf(bin), bin + "/");

    std::filesystem::create_directories(prefix + "/share/kelvobackup");
    test::WriteFile(prefix + "/share/kelvobackup/default.kbt", "<template/>");
    EXPECT_EQ(ProgramFilesFolderOf(bin), prefix + "/share/kelvobackup/");
    EXPECT_EQ(ProgramFilesFolderOf(bin + "/"), prefix + "/share/kelvobackup/");
    EXPECT_EQ(ProgramStubFolderOf(bin), prefix + "/lib/kelvobackup/");

    // A portable copy or a build tree carries its files beside the program.
    test::WriteFile(bin + "/default.kbt", "<template/>");
    EXPECT_EQ(ProgramFilesFolderOf(bin), bin + "/");
    EXPECT_EQ(ProgramStubFolderOf(bin), bin + "/");
}

TEST(ProgramFilesTest, ThisProgramUsesItsOwnFolderOutsideAnInstallation) {
    EXPECT_EQ(ProgramFilesFolder(), ExecutableFolder());
    EXPECT_EQ(ProgramStubFolder(), ExecutableFolder());
}
