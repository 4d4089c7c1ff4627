/*
 * Tests SelectionSize, which counts in the background the items and kilobytes of a set of paths
 * that a FileFilter accepts. It reports through a callback until the count is done or stopped.
 * Wait blocks until the end, and after Stop no further reports arrive. Kilobytes rounds bytes to
 * the nearest kilobyte.
 */
#include "editors/SelectionSize.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

using namespace kelvo;

namespace {

// Collects the callback's reports under a mutex, since the count reports from outside the test's
// thread. The done flag stays true once any report has said so.
struct Totals {
    std::mutex lock;
    uint64_t kb = 0, items = 0, reports = 0;
    bool done = false;
    SelectionSize::Report Report() {
        return [this](uint64_t k, uint64_t i, bool d) {
            std::lock_guard<std::mutex> hold(lock);
            kb += k, items += i, ++reports;
            done = done || d;
        };
    }
};

} // namespace

// Files the task's masks accept, folders walked, a single file once; links
// are not followed.
TEST(SelectionSizeTest, CountsWhatTheMasksAcceptInKilobytes) {
    // Rounding is to the nearest kilobyte with halves going up: 511 gives 0, 512 gives 1, and 1536
    // gives 2.
    EXPECT_EQ(SelectionSize::Kilobytes(511), 0u);
    EXPECT_EQ(SelectionSize::Kilobytes(512), 1u);
    EXPECT_EQ(SelectionSize::Kilobytes(1536), 2u);
    const std::string root = test::MakeTempFolder("size");
    test::WriteFile(root + "/a.doc", std::string(2048, 'a'));
    test::WriteFile(root + "/sub/b.doc", std::string(1024, 'b'));
    test::WriteFile(root + "/sub/c.tmp", std::string(4096, 'c'));
    test::WriteFile(root + "/single.doc", std::string(3072, 's'));
    // A link back to sub. If the count followed it, b.doc would be counted twice.
    ASSERT_EQ(::symlink((root + "/sub").c_str(), (root + "/loop").c_str()), 0);
    FileFilter filter;
    filter.Exclusion = "*.tmp";
    Totals totals;
    // single.doc is given both as part of root and on its own, so it is counted twice. The missing
    // path adds nothing, and c.tmp is excluded by the mask. The total is 2 + 1 + 3 + 3 = 9 KB over
    // 4 items.
    SelectionSize count({root, root + "/single.doc", root + "/gone"}, filter, totals.Report());
    count.Wait();
    EXPECT_TRUE(totals.done);
    EXPECT_EQ(totals.items, 4u) << "a.doc, b.doc, single.doc twice: once as a file of the folder";
    EXPECT_EQ(totals.kb, 2u + 1u + 3u + 3u);
}

TEST(SelectionSizeTest, AStoppedCountTellsNothingMore) {
    const std::string root = test::MakeTempFolder("many");
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 50; ++file)
            test::WriteFile(root + "/f" + std::to_string(folder) + "/" + std::to_string(file), "x");
    Totals totals;
    SelectionSize count({root}, {}, totals.Report());
    // Stop comes straight after construction, so the count may already have sent some reports. The
    // test only requires that none arrive after Stop returns.
    count.Stop();
    const uint64_t reports = totals.reports;
    ::usleep(200000);
    EXPECT_EQ(totals.reports, reports);
    EXPECT_LE(totals.items, 2000u);
}
