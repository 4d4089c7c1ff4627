/*
 * Tests RegistryPicker, a lazily read tree of registry keys with three-state checks over the
 * fixture's store. A node's children are read only when Expand opens it. SetChecked passes a check
 * down to the children already read and recomputes each parent as checked, partial or unchecked.
 * Result reduces the checks to the fewest key paths. Preselect opens the tree along the given
 * paths and keeps the ones it cannot find.
 */
#include "sources/RegistryPicker.h"

#include "platform/posix/FileRegistryStore.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

class RegistryPickerTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("registry");
    FileRegistryStore store{folder + "/user", folder + "/system"};

    void SetUp() override {
        for (const char* key : {"Software\\Maker\\Alpha\\Deep", "Software\\Maker\\Beta",
                                "Software\\Other", "Console"})
            ASSERT_TRUE(store.CreateKey(RegRoot::CurrentUser, key));
    }

    // Finds a child by exact name; on a miss it records a failure and returns the parent itself,
    // so the test can go on without a dangling reference.
    static RegistryPicker::Node& Child(RegistryPicker::Node& node, const std::string& name) {
        for (const auto& child : node.Children)
            if (child->Name == name)
                return *child;
        ADD_FAILURE() << name << " is not below " << node.Path;
        return node;
    }

    // The second root is HKEY_CURRENT_USER, as the first test checks by name.
    RegistryPicker::Node& User(RegistryPicker& picker) { return *picker.Roots()[1]; }
};

} // namespace

TEST_F(RegistryPickerTest, KeysAreReadWhenOpenedAndChecksPassDownAndUp) {
    RegistryPicker picker(store);
    ASSERT_EQ(picker.Roots().size(), 5u);
    RegistryPicker::Node& user = User(picker);
    EXPECT_EQ(user.Name, "HKEY_CURRENT_USER");
    EXPECT_TRUE(user.Children.empty()) << "nothing read before it is opened";
    picker.Expand(user);
    RegistryPicker::Node& software = Child(user, "Software");
    picker.Expand(software);
    RegistryPicker::Node& maker = Child(software, "Maker");
    picker.Expand(maker);
    EXPECT_EQ(maker.Path, "HKEY_CURRENT_USER\\Software\\Maker");

    picker.SetChecked(Child(maker, "Alpha"), true);
    EXPECT_EQ(maker.State, RegistryPicker::Check::Partial);
    EXPECT_EQ(user.State, RegistryPicker::Check::Partial);
    picker.SetChecked(Child(maker, "Beta"), true);
    EXPECT_EQ(maker.State, RegistryPicker::Check::Checked) << "all its keys are";
    EXPECT_EQ(picker.Result(), std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Maker"})
        << "a fully checked key stands for those below it";

    // Keys read below a checked key are checked; clearing one makes its parents partial.
    RegistryPicker::Node& alpha = Child(maker, "Alpha");
    // Alpha was checked before it was opened, so Deep, read only now, takes over the check.
    picker.Expand(alpha);
    EXPECT_EQ(Child(alpha, "Deep").State, RegistryPicker::Check::Checked);
    picker.SetChecked(Child(maker, "Beta"), false);
    picker.SetChecked(Child(software, "Other"), true);
    // With Beta cleared, Maker is partial, so Result lists Alpha instead of Maker; Other is
    // checked on its own and joins as a separate path.
    EXPECT_EQ(picker.Result(),
              (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Maker\\Alpha",
                                        "HKEY_CURRENT_USER\\Software\\Other"}));
    // Clearing Software clears everything below it and leaves the user root unchecked, with no
    // path left in Result.
    picker.SetChecked(software, false);
    EXPECT_EQ(user.State, RegistryPicker::Check::Unchecked);
    EXPECT_TRUE(picker.Result().empty());
}

TEST_F(RegistryPickerTest, TheTasksKeysAreFoundAgainAndAKeyThatIsGoneIsKept) {
    RegistryPicker picker(store);
    // The second path names no key in the store; the third differs from the existing Console only
    // in case.
    picker.Preselect({"HKEY_CURRENT_USER\\Software\\Maker\\Beta",
                      "HKEY_CURRENT_USER\\Software\\Uninstalled", "HKEY_CURRENT_USER\\console"});
    RegistryPicker::Node& user = User(picker);
    EXPECT_TRUE(user.Expanded) << "opened on the way";
    EXPECT_EQ(Child(Child(Child(user, "Software"), "Maker"), "Beta").State,
              RegistryPicker::Check::Checked);
    EXPECT_EQ(picker.Unlocated(),
              (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Uninstalled",
                                        "HKEY_CURRENT_USER\\console"}))
        << "names match exactly";
    // The found key comes first and the unlocated paths follow unchanged, so a task's keys survive
    // even when they are absent.
    EXPECT_EQ(picker.Result(), (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Maker\\Beta",
                                                         "HKEY_CURRENT_USER\\Software\\Uninstalled",
                                                         "HKEY_CURRENT_USER\\console"}));
}
