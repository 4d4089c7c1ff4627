/*
 * Tests restoring settings plug-ins. Each test defines a plug-in from an XML string naming files,
 * folders and registry keys, then runs a real backup of it to a folder or a ZIP. It then changes
 * or removes the originals, runs PluginRestore over the backed-up Plug folder and checks that
 * files and registry values came back. MappingHost answers the overwrite questions and the
 * identity mapping and records the identities it was offered.
 */
#include "restore/PluginRestore.h"
#include "engine/Backup.h"
#include "app/Options.h"
#include "files/zip/ZipReader.h"
#include "platform/AutostartEntry.h"
#include "platform/Environment.h"
#include "platform/RegistryStore.h"
#include "sources/KelvoPlugin.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;

namespace {

constexpr RegRoot kUser = RegRoot::CurrentUser;

// Maps every stored identity to the one the test names.
struct MappingHost : test::QuietRunHost {
    IdentityMapping answer;
    std::vector<MailIdentity> stored;
    std::string keep; // the one file the user keeps
    OverwriteAnswer AskOverwrite(TBackup&, const std::string& target) override {
        // Only the path in keep is refused; every other target is overwritten.
        return target == keep ? OverwriteAnswer::No : OverwriteAnswer::Yes;
    }
    IdentityMapping MapIdentities(TBackup&, const std::vector<MailIdentity>& ids,
                                  const std::vector<MailIdentity>&) override {
        // Records the backup identities offered; the second list is ignored.
        stored = ids;
        return answer;
    }
};

// Backs a settings plug-in up with a real run, then restores it.
class PluginRestoreTest : public ::testing::Test {
protected:
    std::string tasks = test::MakeTempFolder("tasks") + "/";
    std::string target = test::MakeTempFolder("target");
    // Tests write into the home folder and registry of the running user, not into temporary
    // copies.
    std::string home = HomeFolder();
    RegistryStore& registry = TheRegistry();
    TKelvoPluginsCollection plugins;
    std::string temporary = test::MakeTempFolder("temporary");
    TOptions options{test::MakeTempFolder("options"), "ann", TheAutostartEntry()};
    // The environment holds a pointer to options, which is declared and so constructed before it.
    TaskEnvironment environment{tasks, {}, &SystemClock(), &options};

    // Working files of the run go under this folder; the archive test checks that it is empty
    // afterwards.
    void SetUp() override { options.TemporaryPath = temporary; }
    // Created by BackUp, so Restore must only be called after BackUp.
    std::unique_ptr<TBackup> entry;
    MappingHost host;

    void AddPlugin(const std::string& guid, const std::string& app, const std::string& items) {
        auto plugin = std::make_unique<TKelvoPlugin>();
        // guid, app and items are pasted verbatim into the XML, so items must be well-formed item
        // elements.
        plugin->LoadFromString("<plugin><guid>" + guid +
                                   "</guid><v/><name>Settings</name><a/><h/>"
                                   "<app>" +
                                   app + "</app><o>1</o><c>User</c><l/><items>" + items +
                                   "</items></plugin>",
                               registry);
        plugins.Add(std::move(plugin));
    }
    // choice selects the plug-in and, for identity plug-ins, the identities to back up. A non-zero
    // dtype sets the archive flag, and the archive test passes 1 and expects Apps.zip.
    void BackUp(const TKBTPlugin& choice, int dtype = 0) {
        environment.Plugins = &plugins;
        entry = std::make_unique<TBackup>(tasks, "Apps", environment);
        KBT& task = entry->Task();
        task.FGeneral.Type = 0;
        task.FGeneral.Name = task.FGeneral.ArchiveFolderName = "Apps";
        task.FDestination.Folder.SetPath(target);
        task.FDestination.dtype = dtype;
        task.FDestination.archive = dtype != 0;
        task.FSource.Plugins = {choice};
        // The task is saved before the run starts from it.
        ASSERT_TRUE(task.Save(false));
        entry->Engine().SetHost(&host);
        entry->StartRun();
        // Waits for the run to finish so the backup exists before the test looks at it.
        entry->Engine().WaitIdle();
    }
    void Restore(PluginSource source) {
        // A fresh PluginRestore is built for each call and runs over the engine of the last
        // backup.
        PluginRestore(entry->Engine(), std::move(source), registry).Restore();
    }
};

} // namespace

TEST_F(PluginRestoreTest, PlainCopiesComeBackToTheirPlacesAndTheRegistry) {
    test::WriteFile(home + "/.apprc", "colour=blue");
    ::mkdir((home + "/.app").c_str(), 0755);
    ::mkdir((home + "/.app/deep").c_str(), 0755);
    test::WriteFile(home + "/.app/deep/state", "42");
    registry.CreateKey(kUser, "Software\\App");
    registry.SetValue(kUser, "Software\\App", RegValue::Text("Mode", "dark"));
    AddPlugin("{app}", "App",
              "<file>$HOME$/.apprc</file><folder sub=\"d\">$HOME$/.app</folder>"
              "<reg>HKEY_CURRENT_USER\\Software\\App</reg>");
    // Per the assertion, the folder with sub "d" is stored under App-Settings/d/.app.
    BackUp({"{app}", {}, {}});
    ASSERT_TRUE(test::Exists(target + "/Apps/Plug/App-Settings/d/.app/deep/state"));

    test::WriteFile(home + "/.apprc", "colour=red");
    test::WriteFile(home + "/.app/deep/state", "changed");
    registry.SetValue(kUser, "Software\\App", RegValue::Text("Mode", "light"));
    // The user keeps the current file: it is not replaced.
    host.keep = home + "/.apprc";
    // The backed-up folder is the source; no archive reader, an empty string and no pointer.
    Restore({target + "/Apps", nullptr, "", nullptr});
    EXPECT_EQ(test::ReadFile(home + "/.apprc"), "colour=red");
    EXPECT_EQ(test::ReadFile(home + "/.app/deep/state"), "42");
    EXPECT_EQ(registry.ReadText(kUser, "Software\\App", "Mode"), "dark");
}

TEST_F(PluginRestoreTest, ArchiveMembersComeBackAndTheWorkingFolderGoes) {
    ::mkdir((home + "/.app").c_str(), 0755);
    test::WriteFile(home + "/.app/state", "42");
    registry.CreateKey(kUser, "Software\\App");
    registry.SetValue(kUser, "Software\\App", RegValue::DWord("Runs", 7));
    AddPlugin("{app}", "App",
              "<folder>$HOME$/.app</folder><reg>HKEY_CURRENT_USER\\Software\\App</reg>");
    BackUp({"{app}", {}, {}}, 1);
    ASSERT_TRUE(test::Exists(target + "/Apps.zip"));
    ::unlink((home + "/.app/state").c_str());
    registry.DeleteKey(kUser, "Software\\App");
    const ZipReader archive(target + "/Apps.zip");
    const std::string working = test::MakeTempFolder("work") + "/Plug";
    // With an archive reader, members are read from the ZIP and unpacked into the working folder.
    Restore({working, &archive, "", nullptr});
    EXPECT_EQ(test::ReadFile(home + "/.app/state"), "42");
    EXPECT_EQ(registry.ReadInteger(kUser, "Software\\App", "Runs"), 7);
    // The working folder is removed after the restore, and nothing is left in the temporary
    // folder.
    EXPECT_FALSE(test::Exists(working));
    EXPECT_TRUE(test::ListFolder(temporary).empty());
}

TEST_F(PluginRestoreTest, AnIdentityMovesToTheNewOneInPathsAndRegistry) {
    ::mkdir((home + "/oe").c_str(), 0755);
    ::mkdir((home + "/oe/I1").c_str(), 0755);
    test::WriteFile(home + "/oe/I1/Inbox.dbx", "mail");
    const std::string key = "Identities\\I1\\Software\\OE";
    registry.CreateKey(kUser, key);
    registry.SetValue(kUser, key, RegValue::Text("Store", "I1 store"));
    AddPlugin("{oe}", "Outlook Express",
              "<file>$HOME$/oe/$IDENT$/Inbox.dbx</file>"
              "<reg>HKEY_CURRENT_USER\\Identities\\$IDENT$\\Software\\OE</reg>");
    // The backup includes identity I1 under the name Ann, which lands in an I1 folder.
    BackUp({"{oe}", {}, {{"I1", "Ann"}}});
    ASSERT_EQ(test::ReadFile(target + "/Apps/Plug/Outlook Express-Settings/I1/Inbox.dbx"), "mail");

    // Maps old I1 to new N2 with the name Bob.
    host.answer = {{"I1"}, {"N2"}, {"Bob"}};
    Restore({target + "/Apps", nullptr, "", nullptr});
    EXPECT_EQ(host.stored, (std::vector<MailIdentity>{{"I1", "Ann"}}));
    EXPECT_EQ(test::ReadFile(home + "/oe/N2/Inbox.dbx"), "mail");
    // The identity is replaced inside value text too: "I1 store" becomes "N2 store".
    EXPECT_EQ(registry.ReadText(kUser, "Identities\\N2\\Software\\OE", "Store"), "N2 store");
    // The new identity key gets "User ID" and "Username" values from the mapping.
    EXPECT_EQ(registry.ReadText(kUser, "Identities\\N2", "User ID"), "N2");
    EXPECT_EQ(registry.ReadText(kUser, "Identities\\N2", "Username"), "Bob");
    // No tmp.reg is left in the backed-up identity folder.
    EXPECT_FALSE(test::Exists(target + "/Apps/Plug/Outlook Express-Settings/I1/tmp.reg"));

    // A mapping that does not fit restores nothing.
    ::unlink((home + "/oe/N2/Inbox.dbx").c_str());
    // The new-id and name lists are empty and so do not match the one old id; nothing is restored,
    // and the removed file stays gone.
    host.answer = {{"I1"}, {}, {}};
    Restore({target + "/Apps", nullptr, "", nullptr});
    EXPECT_FALSE(test::Exists(home + "/oe/N2/Inbox.dbx"));
}
