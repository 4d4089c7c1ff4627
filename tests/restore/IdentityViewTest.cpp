/*
 * Tests the table that pairs mail identities from a backup with identities on this machine. Rows
 * follow the backup identities, each matched to a current identity by user name, and an action
 * column says whether to replace or create. OK is allowed only while no two rows name the same
 * current identity. Accept turns the rows into parallel old-id, new-id and name lists and calls
 * the generator once for each row that creates an identity.
 */
#include "restore/IdentityView.h"

#include <gtest/gtest.h>

using namespace kelvo;

TEST(IdentityViewTest, RowsMatchByUserNameAndOkWaitsForDistinctIdentities) {
    // The first list holds the backup identities and the second the current ones; Cy has no match
    // by name.
    IdentityView view({{"{old-ann}", "Ann"}, {"{old-bob}", "Bob"}, {"{old-cy}", "Cy"}},
                      {{"{ann}", "Ann"}, {"{bob}", "Bob"}});
    ASSERT_EQ(view.Rows(), 3u);
    EXPECT_EQ(view.Text(0, IdentityView::kCurrentIdentity), "Ann");
    EXPECT_EQ(view.Hint(0, IdentityView::kCurrentIdentity), "{ann}");
    EXPECT_EQ(view.Hint(0, IdentityView::kBackupIdentity), "{old-ann}");
    EXPECT_EQ(view.Text(0, IdentityView::kAction), "Replace from backup");
    EXPECT_EQ(view.Text(2, IdentityView::kCurrentIdentity), "-") << "no Cy on this machine";
    EXPECT_EQ(view.Text(2, IdentityView::kAction), "Create new identity");
    // The choices start with "-" for no identity, followed by the current names in order, so
    // choice 1 is Ann.
    EXPECT_EQ(view.CurrentChoices(), (std::vector<std::string>{"-", "Ann", "Bob"}));
    EXPECT_TRUE(view.CanAccept());

    view.ChooseCurrent(1, 1); // Bob's backup onto Ann as well
    EXPECT_FALSE(view.CanAccept()) << "two rows name Ann";
    // Choosing to create clears the row's current identity to "-", which removes the duplicate.
    view.ChooseAction(1, IdentityView::kCreate);
    EXPECT_EQ(view.Text(1, IdentityView::kCurrentIdentity), "-");
    EXPECT_TRUE(view.CanAccept());
    // Replace is ignored while the row has no current identity.
    view.ChooseAction(1, IdentityView::kReplace);
    EXPECT_EQ(view.Text(1, IdentityView::kAction), "Create new identity")
        << "nothing to replace without an identity";

    int made = 0;
    const IdentityMapping mapping =
        view.Accept([&] { return "{new-" + std::to_string(++made) + "}"; });
    EXPECT_EQ(mapping.OldIds, (std::vector<std::string>{"{old-ann}", "{old-bob}", "{old-cy}"}));
    EXPECT_EQ(mapping.NewIds, (std::vector<std::string>{"{ann}", "{new-1}", "{new-2}"}));
    EXPECT_EQ(mapping.NewNames, (std::vector<std::string>{"Ann", "Bob", "Cy"}));
}
