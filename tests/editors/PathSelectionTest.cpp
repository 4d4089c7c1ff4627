/*
 * Tests PathSelection over a fixed tree given by a listing function. Check and Uncheck spread a
 * state down to the entries and up to the parents. Chosen reduces the selection to its highest
 * fully checked folders, and Choose sets the selection from a list in one call. Results come out
 * in tree order.
 */
#include "editors/PathSelection.h"

#include <gtest/gtest.h>
#include <map>

using namespace kelvo;
using State = PathSelection::State;

namespace {

// A small tree: /d holds a, b and s; /d/s holds x and y; "/d b" lies beside.
PathSelection Selection() {
    // The map is static so the listing lambda can refer to it without capturing. A folder not in
    // the map lists nothing, so "/d/a" and the others are entries with no children.
    static const std::map<std::string, std::vector<std::string>> tree = {
        {"/", {"/d", "/d b"}},
        {"/d", {"/d/a", "/d/b", "/d/s"}},
        {"/d/s", {"/d/s/x", "/d/s/y"}},
    };
    return PathSelection([](const std::string& folder) {
        const auto found = tree.find(folder);
        return found == tree.end() ? std::vector<std::string>{} : found->second;
    });
}

} // namespace

// Checking x makes its parents Partial. "/d b" stays Unchecked even though its name starts with
// "/d", because only whole path segments count.
TEST(PathSelectionTest, ChecksPropagateDownAndUp) {
    PathSelection s = Selection();
    s.Check("/d/s/x");
    EXPECT_EQ(s.StateOf("/d/s/x"), State::Checked);
    EXPECT_EQ(s.StateOf("/d/s"), State::Partial);
    EXPECT_EQ(s.StateOf("/d"), State::Partial);
    EXPECT_EQ(s.StateOf("/d b"), State::Unchecked) << "a name beside is not below";
    s.Check("/d/s/y");
    // Once both x and y are checked, /d/s is fully checked and is reported alone. The same happens
    // for /d, and then for "/" once "/d b" is checked too.
    EXPECT_EQ(s.Chosen(), std::vector<std::string>{"/d/s"}) << "all entries: the folder";
    s.Check("/d/a");
    s.Check("/d/b");
    EXPECT_EQ(s.Chosen(), std::vector<std::string>{"/d"});
    EXPECT_EQ(s.StateOf("/d/s/y"), State::Checked);
    s.Check("/d b");
    EXPECT_EQ(s.Chosen(), std::vector<std::string>{"/"});
}

// Unchecking x inside a checked /d breaks /d into its remaining parts: a, b and y (the whole of
// /d/s minus x).
TEST(PathSelectionTest, UncheckingInsideAChosenFolderKeepsTheRest) {
    PathSelection s = Selection();
    s.Check("/d");
    s.Uncheck("/d/s/x");
    EXPECT_EQ(s.Chosen(), (std::vector<std::string>{"/d/a", "/d/b", "/d/s/y"}));
    EXPECT_EQ(s.StateOf("/d"), State::Partial);
    EXPECT_EQ(s.StateOf("/d/s/x"), State::Unchecked);
    s.Uncheck("/d");
    EXPECT_TRUE(s.Chosen().empty());
}

// Duplicates are dropped, and the order follows the listing rather than string order. In ASCII "/d
// b" sorts before "/d/a", yet it comes last here. An entry lying under another chosen folder is
// dropped.
TEST(PathSelectionTest, TheChoiceComesInTreeOrder) {
    PathSelection s = Selection();
    s.Choose({"/d b", "/d/s/x", "/d/a", "/d/s/x"});
    EXPECT_EQ(s.Chosen(), (std::vector<std::string>{"/d/a", "/d/s/x", "/d b"}));
    s.Choose({"/d/a", "/d"});
    EXPECT_EQ(s.Chosen(), std::vector<std::string>{"/d"}) << "nothing below a choice";
}
