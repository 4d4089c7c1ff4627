/*
 * Tests TKelvoPlugin, which builds a plug-in from an XML descriptor: its fields, a location looked
 * up in the registry store, and a list of items. TKelvoPluginsCollection loads every .xml
 * descriptor from a list of folders. Descriptor assembles one descriptor from its fields, so each
 * test changes only what it checks, and the fixture's store lets the location look-up find keys
 * and values. Item paths keep $...$ tokens; ExpandedPath resolves them against a PluginTokens set
 * and caches the result until ResetPath.
 */
#include "platform/posix/FileRegistryStore.h"
#include "sources/KelvoPlugin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

using namespace kelvo;

namespace {

constexpr RegRoot kUser = RegRoot::CurrentUser;

struct Descriptor {
    std::string guid = "{git-config}", item = "Configuration", app = "Git", order = "300";
    // key, value and icon start empty, so the location is blank unless a test sets it.
    std::string category = "User", key, value, icon;
    std::string items = "<file>$HOME$/.gitconfig</file>";
    std::string runTitle = "Git GUI", runExe = "git-gui";
    std::string icons = "<appicon>aWNvbg==</appicon><itemicon>aXRl\r\nbQ==!garbage</itemicon>";
    // Elements are always written in this order; the parser takes fields by position, so this
    // order, not the element names, decides which field receives which text.
    std::string Text() const {
        return "<plugin><guid>" + guid + "</guid><version>1</version><name>" + item +
               "</name><author>x</author><hint>The settings</hint><app>" + app + "</app><order>" +
               order + "</order><category>" + category + "</category><location><key>" + key +
               "</key><value>" + value + "</value><icon>" + icon + "</icon></location><items>" +
               items + "</items><running><title>" + runTitle + "</title><exe>" + runExe +
               "</exe></running><icons>" + icons + "</icons></plugin>";
    }
};

class PluginTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("plugins");
    FileRegistryStore store{folder + "/user", folder + "/system"};

    // The store is passed so that the location and the installed state are resolved while loading.
    TKelvoPlugin Load(const Descriptor& descriptor) {
        TKelvoPlugin plugin;
        plugin.LoadFromString(descriptor.Text(), store);
        return plugin;
    }
};

} // namespace

TEST_F(PluginTest, FieldsAreReadByPositionWhateverTheElementNames) {
    Descriptor descriptor;
    // Elements of kind file, folder and reg are kept with their sub attributes; the unknown
    // element and the empty file element are dropped, leaving three items.
    descriptor.items = "<file sub=\"s\">$HOME$/.gitconfig</file><folder>/tmp/x</folder>"
                       "<reg sub=\"r\">HKEY_CURRENT_USER\\Software\\Git</reg>"
                       "<unknown>/a</unknown><file></file>";
    TKelvoPlugin plugin = Load(descriptor);
    EXPECT_EQ(plugin.FGuid, "{git-config}");
    EXPECT_EQ(plugin.FItemName, "Configuration");
    EXPECT_EQ(plugin.FHint, "The settings");
    EXPECT_EQ(plugin.FAppName, "Git");
    EXPECT_EQ(plugin.FOrder, 300);
    EXPECT_EQ(plugin.FCategory, "User");
    EXPECT_EQ(plugin.FRunTitle, "Git GUI");
    EXPECT_EQ(plugin.FRunExe, "git-gui");
    EXPECT_EQ(plugin.FAppIcon, "icon");
    EXPECT_EQ(plugin.FItemIcon, "item") << "line breaks skipped, the rest after '!' ignored";
    // The location is empty here and the plug-in still counts as installed, as the empty-key case
    // of the application-folder test also shows.
    EXPECT_TRUE(plugin.FInstalled);
    ASSERT_EQ(plugin.Items.size(), 3u);
    EXPECT_EQ(plugin.Items[0].Kind, kPluginFile);
    EXPECT_EQ(plugin.Items[0].Sub, "s");
    // FolderName joins the app name and the item name with '-'.
    EXPECT_EQ(plugin.Items[0].FolderName, "Git-Configuration");
    EXPECT_EQ(plugin.Items[1].Kind, kPluginFolder);
    EXPECT_EQ(plugin.Items[2].Kind, kPluginRegistry);
    EXPECT_EQ(plugin.Items[2].Path, "HKEY_CURRENT_USER\\Software\\Git");

    // Another order of the same elements gives other fields.
    std::string text = descriptor.Text();
    const std::string hint = "<hint>The settings</hint>", app = "<app>Git</app>";
    // Moves the app element in front of hint and removes its later copy, so the two swap
    // positions; hint then holds the app name and the app name holds the hint text.
    text.replace(text.find(hint), hint.size(), app + hint);
    text.erase(text.rfind(app), app.size());
    TKelvoPlugin swapped;
    swapped.LoadFromString(text, store);
    EXPECT_EQ(swapped.FHint, "Git");
    EXPECT_EQ(swapped.FAppName, "The settings");

    TKelvoPlugin empty;
    // A root element other than plugin yields nothing, not even the guid.
    empty.LoadFromString("<other><guid>{x}</guid></other>", store);
    EXPECT_EQ(empty.FGuid, "");
    EXPECT_TRUE(empty.Items.empty());
}

TEST_F(PluginTest, TheApplicationFolderResolvesTheAppPathToken) {
    const std::string app = folder + "/App";
    ::mkdir(app.c_str(), 0755);
    test::WriteFile(app + "/app.bin", "");
    store.CreateKey(kUser, "Software\\Maker");
    // Dir holds the folder with a trailing slash, while the default value holds the program file,
    // of which only the folder is used.
    store.SetValue(kUser, "Software\\Maker", RegValue::Text("Dir", app + "/"));
    store.SetValue(kUser, "Software\\Maker", RegValue::Text("", app + "/app.bin"));
    // The App Paths entry lets a bare program name used as the key find the program through its
    // Path value.
    store.CreateKey(RegRoot::LocalMachine,
                    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\app.bin");
    store.SetValue(RegRoot::LocalMachine,
                   "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\app.bin",
                   RegValue::Text("Path", app + "/app.bin"));
    // Each case gives a location key and value, the expected path of the $APP_PATH$/Data item, and
    // whether the plug-in counts as installed; when the location cannot be resolved, the token is
    // left as it is and FInstalled is false.
    struct Case {
        std::string key, value, path;
        bool installed;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Maker", "Dir", app + "/Data", true},
        {"HKEY_CURRENT_USER\\Software\\Maker", "", app + "/Data", true}, // a file: its folder
        {"NoSuchRoot\\Software\\Maker", "Dir", app + "/Data", true},     // the user's root
        {"app.bin", "Path", app + "/Data", true},                        // the App Paths key
        {"HKEY_CURRENT_USER\\Software\\Missing", "Dir", "$APP_PATH$/Data", false},
        {"", "", "$APP_PATH$/Data", true},
        {app + "/app.bin", "", app + "/Data", true}, // a path: the program itself
        {app, "", app + "/Data", true},
        {folder + "/gone", "", "$APP_PATH$/Data", false},
    };
    for (const Case& c : cases) {
        Descriptor descriptor;
        descriptor.key = c.key;
        descriptor.value = c.value;
        descriptor.items = "<folder>$APP_PATH$/Data</folder>";
        const TKelvoPlugin plugin = Load(descriptor);
        SCOPED_TRACE(c.key + " " + c.value);
        EXPECT_EQ(plugin.FInstalled, c.installed);
        ASSERT_EQ(plugin.Items.size(), 1u);
        EXPECT_EQ(plugin.Items[0].Path, c.path);
    }
}

TEST_F(PluginTest, TokensExpandOnceUntilThePathIsReset) {
    Descriptor descriptor;
    // Every token in one path: HOME, USER_NAME, IDENT, SYS_DRIVE and SYS_DIR.
    descriptor.items = "<file>$HOME$/$USER_NAME$/$IDENT$$SYS_DRIVE$$SYS_DIR$/x</file>";
    TKelvoPlugin plugin = Load(descriptor);
    TTRes& item = plugin.Items.at(0);
    // With user "ann", an empty drive, "/etc" and home "/home/ann", the path expands to
    // /home/ann/ann/I1/etc/x; the empty drive adds nothing between the ident and "/etc".
    const PluginTokens tokens{"ann", "", "/etc", "/home/ann"};
    item.CurrentIdent = "I1";
    EXPECT_EQ(item.ExpandedPath(tokens), "/home/ann/ann/I1/etc/x");
    item.CurrentIdent = "I2";
    EXPECT_EQ(item.ExpandedPath(tokens), "/home/ann/ann/I1/etc/x") << "cached";
    // ResetPath drops the cached expansion, so the next call expands again.
    item.ResetPath();
    item.NewIdent = "N2"; // a restore's mapping wins
    EXPECT_EQ(item.ExpandedPath(tokens), "/home/ann/ann/N2/etc/x");
}

TEST_F(PluginTest, TheCollectionLoadsXmlFilesInNameOrderAndTheFirstFolderWins) {
    const std::string own = test::MakeTempFolder("own"), shipped = test::MakeTempFolder("shipped");
    Descriptor a, b, c;
    a.guid = "{a}";
    b.guid = "{b}";
    c.guid = "{c-shipped}";
    test::WriteFile(own + "/b.xml", b.Text());
    // b is written before a, yet a loads first, so the order comes from the file names.
    test::WriteFile(own + "/a.xml", a.Text());
    test::WriteFile(own + "/notes.txt", "not a descriptor");
    // notes.txt is skipped for its extension, while the unparsable broken.xml still adds a
    // plug-in, an empty one.
    test::WriteFile(own + "/broken.xml", "<plugin><guid>");
    // Same file name as own/b.xml, so it is skipped because the earlier folder wins; c.xml has no
    // match and loads.
    test::WriteFile(shipped + "/b.xml", c.Text());
    test::WriteFile(shipped + "/c.xml", c.Text());
    TKelvoPluginsCollection plugins;
    // The folder that does not exist is passed over without error.
    plugins.LoadFolders({own, shipped, folder + "/none"}, store);
    ASSERT_EQ(plugins.Count(), 4u);
    EXPECT_EQ(plugins.Item(0).FGuid, "{a}");
    EXPECT_EQ(plugins.Item(1).FGuid, "{b}");
    EXPECT_EQ(plugins.Item(2).FGuid, "") << "broken.xml: an empty plug-in";
    EXPECT_EQ(plugins.Item(3).FGuid, "{c-shipped}");
    EXPECT_EQ(plugins.Find("{b}"), &plugins.Item(1));
    // Find compares guids case-sensitively.
    EXPECT_EQ(plugins.Find("{B}"), nullptr);
}

TEST_F(PluginTest, TheShippedDescriptorsDescribeHomeSettingsOfTheirCategories) {
    TKelvoPluginsCollection plugins;
    // KELVO_PLUGINS names the folder of the shipped descriptors.
    plugins.LoadFolders({KELVO_PLUGINS}, store);
    ASSERT_GE(plugins.Count(), 8u);
    std::set<std::string> guids;
    for (size_t i = 0; i < plugins.Count(); ++i) {
        const TKelvoPlugin& plugin = plugins.Item(i);
        SCOPED_TRACE(plugin.FAppName);
        EXPECT_TRUE(guids.insert(plugin.FGuid).second) << "identifiers are unique";
        EXPECT_EQ(plugin.FGuid.front(), '{');
        EXPECT_FALSE(plugin.FItemName.empty());
        EXPECT_FALSE(plugin.FAppName.empty());
        EXPECT_GT(plugin.FOrder, 0);
        EXPECT_TRUE(plugin.FCategory == "User" || plugin.FCategory == "Email");
        EXPECT_EQ(plugin.FAppKey.front(), '/');
        // A run title and a run program come together or not at all.
        EXPECT_EQ(plugin.FRunTitle.empty(), plugin.FRunExe.empty());
        ASSERT_FALSE(plugin.Items.empty());
        // Every shipped item lies under the home folder token.
        for (const TTRes& item : plugin.Items)
            EXPECT_EQ(item.Path.rfind("$HOME$/", 0), 0u) << item.Path;
    }
}
