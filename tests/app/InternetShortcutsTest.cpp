/*
 * Checks the writing of the uninstall shortcut and the reading of a shortcut's address. The
 * shortcut file starts with the section header and a CRLF URL line, whose address carries the
 * product, the language number passed in and the version. ShortcutAddress returns the text after
 * "URL=", or an empty string when that line or the file is missing.
 */
#include "app/InternetShortcuts.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

TEST(InternetShortcutsTest, TheUninstallShortcutNamesProductLanguageAndVersion) {
    const std::string folder = MakeTempFolder() + "/";
    ASSERT_TRUE(WriteUninstallShortcut(folder, 1031));
    const std::string text = ReadFile(folder + "uninstall.url");
    EXPECT_EQ(text.rfind("[InternetShortcut]\r\nURL=", 0), 0u) << text;
    const std::string address = ShortcutAddress(folder + "uninstall.url");
    EXPECT_NE(address.find("?ProductID="), std::string::npos) << address;
    EXPECT_NE(address.find("&Lang=1031&Ver=1.0.3"), std::string::npos) << address;
    // A folder that does not exist makes the write fail.
    EXPECT_FALSE(WriteUninstallShortcut(folder + "missing/", 1033));
}

TEST(InternetShortcutsTest, AShortcutsAddressIsItsUrlLine) {
    const std::string folder = MakeTempFolder();
    // Lines ending in LF alone, and other keys before URL, are still read.
    WriteFile(folder + "/backup.url",
              "[InternetShortcut]\nIconIndex=0\nURL=https://example.org/\n");
    WriteFile(folder + "/broken.url", "[InternetShortcut]\n");
    EXPECT_EQ(ShortcutAddress(folder + "/backup.url"), "https://example.org/");
    EXPECT_EQ(ShortcutAddress(folder + "/broken.url"), "");
    EXPECT_EQ(ShortcutAddress(folder + "/missing.url"), "");
}
