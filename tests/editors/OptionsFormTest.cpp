/*
 * Tests the options form's pure helpers. These cover the start-up wait, with its checkbox, its
 * field and the stored value (0 when off); the row kept after a list changes; page captions, help
 * topics and the mask list files; and input checks that return the name of the first field at
 * fault.
 */
#include "editors/OptionsForm.h"

#include "app/HelpTopics.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::OptionsForm;

// A stored 0 means the wait is off, and the field then offers 5. Otherwise the field is clamped to
// the range 3 to 1440, so 1 shows 3 and 200000 shows 1440.
TEST(OptionsFormTest, TheStartUpWaitIsCheckedByItsMinutesAndStoredAsZeroWhenOff) {
    const struct {
        int64_t stored;
        bool checked;
        int64_t field;
    } shown[] = {{0, false, 5}, {3, true, 3}, {10, true, 10}, {1, true, 3}, {200000, true, 1440}};
    for (const auto& c : shown) {
        EXPECT_EQ(WaitChecked(c.stored), c.checked) << c.stored;
        EXPECT_EQ(WaitField(c.stored), c.field) << c.stored;
    }
    EXPECT_EQ(StoredWait(false, 10), 0);
    EXPECT_EQ(StoredWait(true, 10), 10);
    EXPECT_EQ(StoredWait(true, 0), 3) << "the field takes 3 minutes at least";
    EXPECT_EQ(StoredWait(true, 99999), 1440) << "and a day at most, as the options file";
}

// The arguments are the selected row and the row count after the change. A row past the end moves
// to the last row (2 of 2 becomes 1), and an empty list has no row.
TEST(OptionsFormTest, AChangedListKeepsItsRowOrTheLast) {
    EXPECT_EQ(RowAfterChange(1, 3), std::optional<size_t>(1));
    EXPECT_EQ(RowAfterChange(2, 2), std::optional<size_t>(1)) << "the last row was deleted";
    EXPECT_EQ(RowAfterChange(0, 0), std::nullopt) << "the only row was deleted";
}

TEST(OptionsFormTest, EachPageHasItsCaptionAndTopic) {
    EXPECT_STREQ(CaptionOf(kGeneral), "General Settings");
    EXPECT_STREQ(CaptionOf(kLogs), "Logs");
    EXPECT_STREQ(HelpTopicOf(kMasks), help::kMasks);
    EXPECT_STREQ(HelpTopicOf(kFtpConnections), help::kFtpConnections);
    EXPECT_STREQ(MaskLists()[0].File, "museless.txt");
    EXPECT_STREQ(MaskLists()[1].Caption, "Inclusion/Exclusion Mask");
}

// An absolute work folder passes, while one starting with ".." or "~" is refused. A CR or LF in
// the server, sender name or sender address is refused, so each of those fields stays on one line.
TEST(OptionsFormTest, ARelativeWorkFolderAndABrokenMailFieldAreRefused) {
    struct Case {
        std::string temporary, server, name, email;
        const char* field; // empty: stored
    };
    const Case cases[] = {
        {"", "", "", "", ""},
        {"/var/tmp/kelvo", "mail.example", "Ann", "ann@example.org", ""},
        {"../escape/tmpx", "", "", "", "TemporaryPath"},
        {"~/tmp", "", "", "", "TemporaryPath"},
        {"", "mail\r\nexample", "", "", "SMTPServer"},
        {"", "", "Ann\nBcc: x", "", "FromName"},
        {"", "", "", "rep@example.com>\r\nBcc: evil@example.com", "FromEmail"},
    };
    for (const Case& c : cases) {
        const auto problem = OptionsForm::CheckInputs(c.temporary, c.server, c.name, c.email);
        // An absent problem is compared as the empty field name, so the passing cases expect "".
        EXPECT_EQ(problem ? problem->Field : "", c.field) << c.temporary << c.server << c.email;
    }
}
