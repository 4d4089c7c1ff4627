/*
 * Checks how BuildPluginPicker turns the plug-in collection of one category into a tree of
 * applications, identities and items, with the task's choices marked, and how PickedPlugins turns
 * a checked tree back into the task's list. A file-based registry store in a temporary folder lets
 * descriptors be loaded from text, and Lines prints a tree so one string comparison checks its
 * layout.
 */
#include "engine/PluginPicker.h"

#include "platform/posix/FileRegistryStore.h"
#include "sources/KelvoPlugin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

class PluginPickerTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("registry");
    // The user and system stores live in the test's own temporary folder, so the machine's
    // settings never enter the result.
    FileRegistryStore store{folder + "/user", folder + "/system"};
    TKelvoPluginsCollection plugins;

    // A descriptor by position; an application location that is not there
    // leaves the plug-in not installed.
    void Add(const std::string& guid, const std::string& item, const std::string& app, int order,
             const std::string& category, bool installed = true) {
        // The descriptor fields are given by position; an empty location inside <l><k> keeps the
        // plug-in installed, while "/nowhere/app" marks it as not installed.
        auto plugin = std::make_unique<TKelvoPlugin>();
        plugin->LoadFromString("<plugin><g>" + guid + "</g><u/><i>" + item + "</i><u/><h>hint " +
                                   item + "</h><a>" + app + "</a><o>" + std::to_string(order) +
                                   "</o><c>" + category + "</c><l><k>" +
                                   (installed ? "" : "/nowhere/app") + "</k></l></plugin>",
                               store);
        plugins.Add(std::move(plugin));
    }

    // Renders one node per line, indenting children two blanks per level and marking disabled
    // nodes " (off)" and checked ones " [x]".
    static std::string Lines(const std::vector<PluginPickNode>& view,
                             const std::string& indent = "") {
        std::string text;
        for (const PluginPickNode& line : view)
            text += indent + line.Name + (line.Disabled ? " (off)" : "") +
                    (line.Checked ? " [x]" : "") + "\n" + Lines(line.Children, indent + "  ");
        return text;
    }
};

} // namespace

// Git weighs 300, its heaviest item, and comes before Fonts at 200, even though Hooks alone weighs
// 100. Gone weighs 900 but comes last because it is not installed. An item with no application
// stands at the top level under its own name, and the "Email" plug-in is left out.
TEST_F(PluginPickerTest, ApplicationsGroupTheirItemsByWeightWithUninstalledOnesLast) {
    Add("{g1}", "Configuration", "Git", 300, "User");
    Add("{g2}", "Hooks", "Git", 100, "User");
    Add("{old}", "Settings", "Gone", 900, "User", false);
    Add("{loose}", "Fonts", "", 200, "User");
    Add("{mail}", "Mails", "Mailer", 999, "Email");
    // Only "{g2}" is chosen, so only Hooks shows as checked.
    const TKBTPluginsCollection chosen = {{"{g2}", {}, {}}};
    const std::vector<PluginPickNode> view = BuildPluginPicker(plugins, "User", chosen, {});
    EXPECT_EQ(Lines(view), "Git\n"
                           "  Configuration\n"
                           "  Hooks [x]\n"
                           "Fonts\n"
                           "Gone (off)\n"
                           "  Settings (off)\n")
        << "the application weighs as its heaviest item";
    EXPECT_EQ(view[0].Children[0].Hint, "hint Configuration");
}

// Items of kIdentityMailClient are repeated under each machine identity, named "name {guid}".
// Choices are checked per identity, so Bob's Messages is checked and Ann's is not.
TEST_F(PluginPickerTest, TheIdentityMailClientListsItsItemsUnderEveryIdentity) {
    Add("{oe-mail}", "Messages", kIdentityMailClient, 10, "Email");
    Add("{oe-rules}", "Rules", kIdentityMailClient, 5, "Email");
    Add("{other}", "Mails", "Mailer", 999, "Email");
    const std::vector<MailIdentity> machine = {{"{id-1}", "Ann"}, {"{id-2}", "Bob"}};
    const TKBTPluginsCollection chosen = {
        {"{oe-mail}", {}, {{"{id-2}", "Bob"}}}, {"{user}", {}, {}}, {"{not-here}", {"a?/b"}, {}}};
    std::vector<PluginPickNode> view = BuildPluginPicker(plugins, "Email", chosen, machine);
    EXPECT_EQ(Lines(view), "Mailer\n"
                           "  Mails\n"
                           "Outlook Express\n"
                           "  Ann {id-1}\n"
                           "    Messages\n"
                           "    Rules\n"
                           "  Bob {id-2}\n"
                           "    Messages [x]\n"
                           "    Rules\n");
    // Ann's rules and the other client's mails checked: the view's choices are
    // replaced, the others kept.
    view[1].Children[0].Children[1].Checked = true;
    view[0].Children[0].Checked = true;
    // The result keeps the outside choices in their old order, then adds the view's checks in tree
    // order. An identity item carries the identity it was checked under.
    const TKBTPluginsCollection picked = PickedPlugins(view, "Email", plugins, chosen);
    const TKBTPluginsCollection expected = {{"{user}", {}, {}},
                                            {"{not-here}", {"a?/b"}, {}},
                                            {"{other}", {}, {}},
                                            {"{oe-rules}", {}, {{"{id-1}", "Ann"}}},
                                            {"{oe-mail}", {}, {{"{id-2}", "Bob"}}}};
    EXPECT_EQ(picked, expected);
}
