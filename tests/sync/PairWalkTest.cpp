/*
 * Tests the walk that matches first-folder and second-folder entries after SortForWalk. Two
 * entries pair only when their full paths match exactly, case included; an entry with no match, or
 * whose match is virtual, is reported one-sided. The Walk helper builds entries from short specs,
 * records each callback as text and asks to stop once the record reaches a limit. The last test
 * covers KeyInFirstNamespace, which rewrites second-folder paths into the first folder's
 * namespace.
 */
#include "sync/PairWalk.h"
#include "sync/SyncFolders.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kelvo;

namespace {

// An entry "path" of side 1, "2:path" of side 2, "~2:path" a virtual one.
std::unique_ptr<TFi> Entry(std::string spec) {
    // The "~" is removed before the side prefix is read, so "~2:a" is a virtual side-2 entry with
    // the path "a".
    const bool isVirtual = spec.front() == '~';
    if (isVirtual)
        spec.erase(0, 1);
    const int side = spec.rfind("2:", 0) == 0 ? 2 : 1;
    auto entry = std::make_unique<TFi>(side);
    entry->SetPath(side == 2 ? spec.substr(2) : spec);
    entry->FVirtual = isVirtual;
    return entry;
}

std::string Label(const TFD& entry) {
    return std::to_string(entry.Side()) + ":" + entry.FullName();
}

// What the walk does with the entries, in order: "one 1:a", "pair a".
std::vector<std::string> Walk(const std::vector<std::string>& specs, int stopAfter = 1000) {
    // owned keeps the entries alive for the whole walk, while list holds the raw pointers the walk
    // works on.
    std::vector<std::unique_ptr<TFi>> owned;
    std::vector<TFD*> list;
    for (const std::string& spec : specs) {
        owned.push_back(Entry(spec));
        list.push_back(owned.back().get());
    }
    // Specs may come in any order. The sort is what lets "2:a" given before "a" still form a pair.
    SortForWalk(list);
    std::vector<std::string> calls;
    PairRules rules;
    // The stop is checked before each step, so a limit of 1 records exactly one call and a limit
    // of 2 records two.
    rules.Stopping = [&] { return static_cast<int>(calls.size()) >= stopAfter; };
    // Virtual entries are left out of the record here, so the expected calls list only real
    // entries.
    rules.OneSided = [&](TFD& entry) {
        if (!entry.FVirtual)
            calls.push_back("one " + Label(entry));
    };
    // Pair always gets the side-1 entry first, whatever order the specs had.
    rules.Pair = [&](TFD& side1, TFD& side2) {
        EXPECT_EQ(side1.Side(), 1);
        EXPECT_EQ(side2.Side(), 2);
        calls.push_back("pair " + side1.FullName());
    };
    WalkPairs(list, rules);
    return calls;
}

} // namespace

TEST(PairWalkTest, EntriesPairByExactPathWhateverTheirNeighbours) {
    struct Row {
        std::vector<std::string> entries, calls;
    } rows[] = {
        {{"a", "2:a"}, {"pair a"}},
        {{"2:a", "a", "b"}, {"pair a", "one 1:b"}},
        {{"a", "b", "2:b", "c"}, {"one 1:a", "pair b", "one 1:c"}},
        {{"a", "2:b"}, {"one 1:a", "one 2:b"}},
        // names differing only in case do not pair
        {{"Doc.txt", "2:doc.txt"}, {"one 1:Doc.txt", "one 2:doc.txt"}},
        // ... nor keep an exact pair apart
        {{"a", "2:A", "2:a"}, {"one 2:A", "pair a"}},
        {{"A", "a", "2:a"}, {"one 1:A", "pair a"}},
        // a virtual counterpart leaves its partner one-sided
        {{"a", "~2:a"}, {"one 1:a"}},
        {{"~a", "2:a", "b"}, {"one 2:a", "one 1:b"}},
        {{"2:x", "2:y", "2:z"}, {"one 2:x", "one 2:y", "one 2:z"}},
        {{}, {}},
    };
    // Each row lists its specs and the calls expected in walk order; the empty row checks that an
    // empty list makes no calls.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.entries));
        EXPECT_EQ(Walk(row.entries), row.calls);
    }
}

TEST(PairWalkTest, AStopEndsTheWalkBeforeTheNextStep) {
    EXPECT_EQ(Walk({"a", "b", "c", "d"}, 1), (std::vector<std::string>{"one 1:a"}));
    EXPECT_EQ(Walk({"a", "b", "c", "d"}, 2), (std::vector<std::string>{"one 1:a", "one 1:b"}));
}

TEST(PairWalkTest, OnlyTheLeadingSecondFolderPathBecomesTheFirstOnes) {
    TDir second(2);
    second.SetPath("/mnt/Second");
    // The first path differs from the root only in case, and the second repeats the root further
    // down.
    for (const char* path : {"/mnt/second/x", "/mnt/Second/sub/mnt/Second/y"}) {
        second.FFoundFiles.push_back(std::make_unique<TFi>(2, &second));
        second.FFoundFiles.back()->SetPath(path);
    }
    second.FFoundDirs.push_back(std::make_unique<TDi>(2, &second));
    second.FFoundDirs.back()->SetPath("/mnt/Second/sub");
    // The leading root is replaced by the first folder even when it differs only in case, as the
    // first check shows. The inner repeat in the second path is left as it was.
    KeyInFirstNamespace(second, "/mnt/Second", "/home/ann/first");
    EXPECT_EQ(second.FFoundFiles[0]->FullName(), "/home/ann/first/x");
    EXPECT_EQ(second.FFoundFiles[1]->FullName(), "/home/ann/first/sub/mnt/Second/y");
    EXPECT_EQ(second.FFoundDirs[0]->FullName(), "/home/ann/first/sub");
}
