/*
 * Checks the mapping of help topics to page files and the choice of help folder. A topic of the
 * form "::/Folder\\Page.htm" becomes "Folder/Page.html", and any other form falls back to the
 * welcome page. FindHelpFolder prefers the help folder under the data folder, then the one under
 * the shared folder, then the installed folder. Each of the first two counts only when it holds
 * the welcome page.
 */
#include "app/HelpTopics.h"

#include "support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

TEST(HelpTopicsTest, EveryTopicOfTheWindowsHasAPage) {
    for (const std::string& topic : HelpTopics()) {
        // KELVO_HELP is the installed help folder given at build time; each topic the windows use
        // must name an existing page there.
        const std::string page = std::string(KELVO_HELP) + "/" + HelpPageOf(topic);
        EXPECT_TRUE(std::filesystem::is_regular_file(page)) << topic << " -> " << page;
    }
}

TEST(HelpTopicsTest, TopicsBecomePagesAndStrangeOnesTheWelcomePage) {
    EXPECT_EQ(HelpPageOf("::/Introduction\\Welcome_to_Kelvo_Backup.htm"),
              "Introduction/Welcome_to_Kelvo_Backup.html");
    EXPECT_EQ(HelpPageOf("::/Using\\My_Tasks.htm"), "Using/My_Tasks.html");
    // An empty topic, the bare prefix, a missing "::/" prefix and parent-folder steps all lead to
    // the welcome page.
    for (const char* strange : {"", "::/", "Using\\My_Tasks.htm", "::/..\\..\\etc\\passwd"})
        EXPECT_EQ(HelpPageOf(strange), "Introduction/Welcome_to_Kelvo_Backup.html") << strange;
}

TEST(HelpTopicsTest, TheDataFolderComesBeforeTheInstalledPages) {
    const std::string home = MakeTempFolder();
    const std::string welcome = "/" + HelpPageOf(help::kWelcome);
    // With no help in either folder and no installed folder, no folder is found.
    EXPECT_EQ(FindHelpFolder(home + "/", home + "/share/kelvobackup/", ""), "");
    // The installed folder is returned in weakly canonical form.
    EXPECT_EQ(FindHelpFolder(home + "/", home + "/share/kelvobackup/", KELVO_HELP),
              std::filesystem::weakly_canonical(KELVO_HELP).string());
    std::filesystem::create_directories(
        std::filesystem::path(home + "/help" + welcome).parent_path());
    std::filesystem::create_directories(
        std::filesystem::path(home + "/share/kelvobackup/help" + welcome).parent_path());
    // Both help folders exist, but only the shared one holds the welcome page, so it is the one
    // chosen.
    WriteFile(home + "/share/kelvobackup/help" + welcome, "<html></html>");
    EXPECT_EQ(FindHelpFolder(home + "/", home + "/share/kelvobackup/", KELVO_HELP),
              home + "/share/kelvobackup/help");
    WriteFile(home + "/help" + welcome, "<html></html>");
    EXPECT_EQ(FindHelpFolder(home + "/", home + "/share/kelvobackup/", KELVO_HELP), home + "/help");
}
