/*
 * Tests how startup settings are gathered: command switches, the install path chosen from the
 * environment, the registry and the program folder, the folders and files prepared inside it, the
 * language id and the translation folder. The fixture backs the registry with two temporary
 * folders, one per root, so values can be written freely, and ScopedEnv sets an environment
 * variable for one scope. StartupSettings::Establish combines these steps, and its test also
 * checks that the install folder becomes the working directory.
 */
#include "app/StartupSettings.h"
#include "platform/Environment.h"
#include "platform/ProgramFiles.h"
#include "platform/posix/FileRegistryStore.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

class StartupSettingsTest : public ::testing::Test {
protected:
    // The current-user and local-machine roots each map to a temporary folder of their own.
    FileRegistryStore registry{test::MakeTempFolder("hkcu"), test::MakeTempFolder("hklm")};

    // Writes InstallPath under the product key of the given root and creates the key when needed;
    // a failed ASSERT returns from this helper only, not from the calling test.
    void SetInstallPath(RegRoot root, const std::string& path) {
        ASSERT_TRUE(
            registry.WriteValueCreatingKey(root, kProductKey, RegValue::Text("InstallPath", path)));
    }
};

} // namespace

TEST_F(StartupSettingsTest, SwitchesAreFoundAnywhereInAnyCase) {
    struct Case {
        std::vector<std::string> args;
        bool uninstall, startup, logonStart;
    };
    // Both switches match whole arguments in any letter case and at any position. LogonStart is
    // true only where /startup is the sole argument, and {"a", "/UnInstall", "/startup"} shows
    // that the exact form among other arguments does not set it.
    const Case cases[] = {
        {{}, false, false, false},
        {{"/startup"}, false, true, true},
        {{"/STARTUP"}, false, true, false}, // the logon form is exact
        {{"x", "/StartUp"}, false, true, false},
        {{"/uninstall"}, true, false, false},
        {{"a", "/UnInstall", "/startup"}, true, true, false},
        {{"/startupx", "uninstall"}, false, false, false},
    };
    for (const Case& c : cases) {
        const CommandSwitches s = ScanSwitches(c.args);
        EXPECT_EQ(s.Uninstall, c.uninstall);
        EXPECT_EQ(s.Startup, c.startup);
        EXPECT_EQ(s.LogonStart, c.logonStart);
    }
}

TEST_F(StartupSettingsTest, InstallPathComesFromTheFirstSourceThatNamesAFolder) {
    const std::string home = test::MakeTempFolder("home");
    const std::string userPath = test::MakeTempFolder("user");
    const std::string machinePath = test::MakeTempFolder("machine");
    {
        test::ScopedEnv env("KELVOBACKUP_HOME", home);
        SetInstallPath(RegRoot::CurrentUser, userPath);
        // The environment variable wins even though the user's registry path names a real folder;
        // a slash is appended.
        EXPECT_EQ(ResolveInstallPath(registry), home + "/");
    }
    test::ScopedEnv unset("KELVOBACKUP_HOME", "");
    // With the variable empty, the user's registry value is taken.
    EXPECT_EQ(ResolveInstallPath(registry), userPath + "/");
    SetInstallPath(RegRoot::CurrentUser, userPath + "/gone");
    SetInstallPath(RegRoot::LocalMachine, machinePath);
    // A user path whose folder does not exist is passed over in favour of the machine's.
    EXPECT_EQ(ResolveInstallPath(registry), machinePath + "/");
    SetInstallPath(RegRoot::LocalMachine, machinePath + "/gone");
    // A build tree or a portable copy carries the template beside the
    // program; an installed program's folder (/usr/bin) is never written.
    const std::string portable = test::MakeTempFolder("portable") + "/";
    test::WriteFile(portable + "default.kbt", "template");
    // With both registry paths gone, a program folder that holds default.kbt becomes the install
    // path, kept as given.
    EXPECT_EQ(ResolveInstallPath(registry, portable), portable);
    const std::string data = test::MakeTempFolder("data");
    test::ScopedEnv xdg("XDG_DATA_HOME", data);
    // A program folder without the template sends the data to KelvoBackup under XDG_DATA_HOME.
    EXPECT_EQ(ResolveInstallPath(registry, test::MakeTempFolder("bin")), data + "/KelvoBackup/");
}

TEST_F(StartupSettingsTest, FoldersAreBuiltAndTheTemplateNeverOverwritten) {
    StartupSettings settings;
    settings.InstallPath = test::MakeTempFolder("install") + "/";
    test::WriteFile(settings.InstallPath + "default.kbt", "template");
    // Derives Tasks/ (with a slash) and Backup (without), creates both, and copies default.kbt
    // from the install folder into Tasks.
    PrepareFolders(settings);
    EXPECT_EQ(settings.TasksFolder, settings.InstallPath + "Tasks/");
    EXPECT_EQ(settings.BackupFolder, settings.InstallPath + "Backup");
    EXPECT_TRUE(IsFolder(settings.BackupFolder));
    EXPECT_EQ(test::ReadFile(settings.TasksFolder + "default.kbt"), "template");

    test::WriteFile(settings.TasksFolder + "default.kbt", "edited by the user");
    // A second run keeps the user's edit and copies nothing else.
    PrepareFolders(settings);
    EXPECT_EQ(test::ReadFile(settings.TasksFolder + "default.kbt"), "edited by the user");
    EXPECT_EQ(test::ListFolder(settings.TasksFolder), std::vector<std::string>{"default.kbt"});
}

TEST_F(StartupSettingsTest, TheShippedTemporaryFilesListIsGivenOnceAndNeverOverwritten) {
    const std::string program = test::MakeTempFolder("program") + "/";
    test::WriteFile(program + "museless.txt", "*.tmp|Temporary files\n");
    StartupSettings settings;
    settings.InstallPath = test::MakeTempFolder("install") + "/";
    // The second argument is the program folder; its museless.txt is copied into the install
    // folder when none is there.
    PrepareFolders(settings, program);
    EXPECT_EQ(test::ReadFile(settings.InstallPath + "museless.txt"), "*.tmp|Temporary files\n");
    test::WriteFile(settings.InstallPath + "museless.txt", ""); // the user emptied it
    // An existing file, even an empty one, is left as it is.
    PrepareFolders(settings, program);
    EXPECT_EQ(test::ReadFile(settings.InstallPath + "museless.txt"), "");
}

TEST_F(StartupSettingsTest, MissingTemplateIsIgnored) {
    StartupSettings settings;
    settings.InstallPath = test::MakeTempFolder("install") + "/";
    // Without default.kbt in the install folder, Tasks is still made and stays empty.
    PrepareFolders(settings);
    EXPECT_TRUE(IsFolder(settings.TasksFolder));
    EXPECT_TRUE(test::ListFolder(settings.TasksFolder).empty());
}

TEST_F(StartupSettingsTest, LanguageComesFromTheUserKey) {
    // 1033 comes back when the key or value is missing, and the read itself creates the key.
    EXPECT_EQ(ReadLanguageId(registry), 1033);
    EXPECT_TRUE(registry.KeyExists(RegRoot::CurrentUser, kProductKey)); // created when missing
    ASSERT_TRUE(
        registry.SetValue(RegRoot::CurrentUser, kProductKey, RegValue::DWord("Language", 0x407)));
    // A DWORD value is taken as the id: 0x407 is 1031.
    EXPECT_EQ(ReadLanguageId(registry), 1031);
    ASSERT_TRUE(
        registry.SetValue(RegRoot::CurrentUser, kProductKey, RegValue::Text("Language", "German")));
    // A text value is not read as a number, so the default returns.
    EXPECT_EQ(ReadLanguageId(registry), 1033);
}

TEST_F(StartupSettingsTest, LogonUserIsTheAccountName) {
    // The ASSERT fails the test rather than dereference an empty LogonUserName result.
    const std::string user = ResolveLogonUser();
    ASSERT_TRUE(LogonUserName());
    EXPECT_EQ(user, *LogonUserName());
}

TEST_F(StartupSettingsTest, EstablishMakesTheInstallFolderCurrent) {
    const std::string home = test::MakeTempFolder("home");
    test::ScopedEnv env("KELVOBACKUP_HOME", home);
    // /STARTUP in capitals still sets Startup.
    const StartupSettings settings = StartupSettings::Establish({"/STARTUP"}, registry);
    EXPECT_TRUE(settings.Switches.Startup);
    EXPECT_EQ(settings.InstallPath, home + "/");
    char cwd[4096];
    // getcwd gives no trailing slash, so one is added before comparing.
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd) + "/", settings.InstallPath);
    EXPECT_TRUE(IsFolder(home + "/Tasks"));
}

TEST_F(StartupSettingsTest, ATranslationInTheDataFolderWinsOverTheProgramsOwn) {
    const std::string data = test::MakeTempFolder("data") + "/";
    // Without lang/1031.lng in the data folder, the program's own lang folder is used; neither
    // path ends in a slash.
    EXPECT_EQ(LanguageFolder(data, 1031), ProgramFilesFolder() + "lang");
    CreateFolders(data + "lang");
    test::WriteFile(data + "lang/1031.lng", "_Backup=Sicherung\n");
    // The data folder's lang is chosen only for the id whose file exists; 1049 still falls back.
    EXPECT_EQ(LanguageFolder(data, 1031), data + "lang");
    EXPECT_EQ(LanguageFolder(data, 1049), ProgramFilesFolder() + "lang");
}
