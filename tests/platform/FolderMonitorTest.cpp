/*
 * Checks the folder monitor. It must report a change anywhere below a watched folder by calling
 * back with that watched folder, cover folders made after the watch began, stop reporting after
 * Stop, and not loop through a link that points back up the tree. Callbacks arrive on another
 * thread, so reports are gathered under a lock and the test thread waits on a condition variable.
 */
#include "platform/FolderMonitor.h"
#include "support/TestEnvironment.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;

namespace {

struct Reports {
    std::mutex lock;
    std::condition_variable changed;
    // A multiset, because one change can report the same folder more than once.
    std::multiset<std::string> folders;

    void Add(const std::string& folder) {
        std::lock_guard guard(lock);
        folders.insert(folder);
        changed.notify_all();
    }
    // Waits up to a second for a report of the folder, and takes them all.
    bool Take(const std::string& folder) {
        std::unique_lock guard(lock);
        // The predicate is checked again on each wake-up, so spurious wake-ups and reports for
        // other folders do not end the wait early.
        const bool seen = changed.wait_for(guard, std::chrono::seconds(1),
                                           [&] { return folders.count(folder) > 0; });
        // Clearing even after a timeout keeps reports from one step from satisfying the next
        // step's check.
        folders.clear();
        return seen;
    }
};

} // namespace

TEST(FolderMonitorTest, AChangeDeepDownIsReportedWithTheWatchedFolder) {
    const std::string watched = test::MakeTempFolder("watched");
    const std::string other = test::MakeTempFolder("other");
    ::mkdir((watched + "/one").c_str(), 0755);
    Reports reports;
    auto monitor = MakeFolderMonitor();
    monitor->Watch({watched, other}, [&](const std::string& folder) { reports.Add(folder); });
    // A folder made after the watch began is watched too.
    ASSERT_EQ(::mkdir((watched + "/one/two").c_str(), 0755), 0);
    // The new folder is reported as the watched root, not by its own path.
    EXPECT_TRUE(reports.Take(watched));
    test::WriteFile(watched + "/one/two/deep.txt", "x");
    // A file two levels inside the new folder is seen, so the new folder got its own watch.
    EXPECT_TRUE(reports.Take(watched));
    test::WriteFile(other + "/top.txt", "y");
    EXPECT_TRUE(reports.Take(other));
    monitor->Stop();
    test::WriteFile(watched + "/one/after.txt", "z");
    EXPECT_FALSE(reports.Take(watched)) << "nothing after the stop";
}

TEST(FolderMonitorTest, ALinkBackUpIsNotFollowed) {
    const std::string watched = test::MakeTempFolder("looped");
    ::mkdir((watched + "/inner").c_str(), 0755);
    // The link points at its own grandparent folder, which would make a cycle if links were
    // followed.
    ASSERT_EQ(::symlink("..", (watched + "/inner/up").c_str()), 0);
    Reports reports;
    auto monitor = MakeFolderMonitor();
    const auto start = std::chrono::steady_clock::now();
    monitor->Watch({watched}, [&](const std::string& folder) { reports.Add(folder); });
    // Watch returning within a second shows that it did not walk the cycle.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    test::WriteFile(watched + "/inner/file.txt", "x");
    EXPECT_TRUE(reports.Take(watched));
    monitor->Stop();
}
