/*
 * Checks the saving and loading of mask lists, and the joining of masks into one field. Each entry
 * is saved as a mask and a description joined by a bar, one per CRLF line. Loading reads such
 * lines back exactly, and tolerates extra fields, missing bars and LF line ends.
 */
#include "app/MaskList.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;

TEST(MaskListTest, AListIsWrittenAndReadBackExactly) {
    const std::string file = test::MakeTempFolder("masks") + "/minclusion.txt";
    EXPECT_TRUE(LoadMaskList(file).empty()) << "a missing file is an empty list";
    const std::vector<SavedMask> list = {
        {"*.doc;*.docx", "Documents"}, {"", ""}, {"*.tmp", ""}, {"~*", "Office locks"}};
    ASSERT_TRUE(SaveMaskList(file, list));
    // An empty entry is written as a bare bar, and every line, the last included, ends in CRLF.
    EXPECT_EQ(test::ReadFile(file), "*.doc;*.docx|Documents\r\n|\r\n*.tmp|\r\n~*|Office locks\r\n");
    EXPECT_EQ(LoadMaskList(file), list);
    // A third field is dropped, a line without "|" is all mask, empty lines count.
    test::WriteFile(file, "*.bak|Backups|extra\n*.log\n\n*.old|Old\r\n");
    EXPECT_EQ(
        LoadMaskList(file),
        (std::vector<SavedMask>{{"*.bak", "Backups"}, {"*.log", ""}, {"", ""}, {"*.old", "Old"}}));
    // Saving an empty list writes an empty file rather than removing it.
    ASSERT_TRUE(SaveMaskList(file, {}));
    EXPECT_EQ(test::ReadFile(file), "");
}

TEST(MaskListTest, AnAddedMaskJoinsTheFieldWithOneSeparator) {
    // A separator is added only when the field is not empty and does not already end in ";"; a
    // mask already present is appended again.
    const std::pair<std::string, std::string> cases[] = {
        {"", "*.tmp"},
        {"*.doc", "*.doc;*.tmp"},
        {"*.doc;", "*.doc;*.tmp"},
        {"*.tmp", "*.tmp;*.tmp"}}; // no duplicate test
    for (const auto& [field, expected] : cases)
        EXPECT_EQ(AddMaskTo(field, "*.tmp"), expected) << field;
}
