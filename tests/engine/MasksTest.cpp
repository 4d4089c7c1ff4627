/*
 * Checks the name-matching rules: WildcardMatch with '*' and '?', the two ways of splitting a ';'
 * list, and how FileFilter combines its exclusion list, the temporary masks and the inclusion list
 * when it accepts or rejects a name.
 */
#include "engine/Masks.h"

#include <gtest/gtest.h>

using namespace kelvo;

TEST(MasksTest, WildcardsMatchWholeNamesWithoutRegardToCase) {
    struct Case {
        std::string name, pattern;
        bool match;
    };
    // A pattern must cover the whole name and ignores case. An empty pattern matches only an empty
    // name, and '?' needs exactly one character. The long row fails only because the name does not
    // end in 'c'.
    for (const Case& c :
         std::vector<Case>{{"Report.DOC", "*.doc", true},
                           {"report.docx", "*.doc", false},
                           {"a", "?", true},
                           {"", "?", false},
                           {"", "", true},
                           {"x", "", false},
                           {"*x", "*", true},
                           {"abcabd", "*ab?", true},
                           {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
                           {"My Files.txt", "My*", true}})
        EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    // A trailing ';' leaves an empty last entry instead of being dropped.
    EXPECT_EQ(SplitMaskList("My Files*;*.tmp;"),
              (std::vector<std::string>{"My Files*", "*.tmp", ""}));
}

TEST(MasksTest, TheFileFilterSplitsAtBlanksAndTestsPlainListsAsSubstrings) {
    // When a ';' is present, blanks also split entries unless the pattern is quoted; with no ';'
    // the whole text stays one pattern.
    EXPECT_EQ(SplitFilterList("My Files*;*.tmp"),
              (std::vector<std::string>{"My", "Files*", "*.tmp"}));
    EXPECT_EQ(SplitFilterList("\"My Files*\";*.bak;"),
              (std::vector<std::string>{"My Files*", "*.bak", ""}));
    EXPECT_EQ(SplitFilterList("a b*"), std::vector<std::string>{"a b*"}) << "no ';', one pattern";
    FileFilter filter;
    filter.Exclusion = "My Files*;*.tmp";
    // "My" and "Files2024" are rejected because the unquoted exclusion text split into "My" and
    // "Files*".
    for (const std::string name : {"My", "Files2024", "x.tmp"})
        EXPECT_FALSE(filter.Accepts(name)) << name;
    EXPECT_TRUE(filter.Accepts("My Files.txt"));
    // A list without wildcards is matched as a case-sensitive substring, so "ack" is not rejected
    // and "Backup" passes where "backup" would not.
    filter.Exclusion = "backup"; // no wildcard: a substring test
    EXPECT_FALSE(filter.Accepts("ack"));
    EXPECT_TRUE(filter.Accepts("Backup")) << "case-sensitive";
    filter.Exclusion = "*.tmp";
    filter.ExcludeTemp = true;
    // Only the first part of each pair is kept. A mask's own trailing ';' is dropped before the
    // masks are joined with ';'.
    filter.Temporary = TemporaryMasks({{"~*", "temp"}, {"*.bak;", "backup"}, {"*.old", ""}});
    EXPECT_EQ(filter.Temporary.Text, "~*;*.bak;*.old");
    for (const std::string name : {"~a.txt", "b.bak", "x.tmp", "c.old"})
        EXPECT_FALSE(filter.Accepts(name)) << name;
    EXPECT_TRUE(filter.Accepts("keep.txt"));
    // The reset clears the exclusion and temporary settings, so only the inclusion list decides
    // below.
    filter = {};
    filter.Inclusion = "*.doc;*.xls";
    EXPECT_TRUE(filter.Accepts("Report.DOC"));
    EXPECT_FALSE(filter.Accepts("report.docx"));
    EXPECT_TRUE(FileFilter{}.Accepts("anything")) << "empty lists pass everything";
}
