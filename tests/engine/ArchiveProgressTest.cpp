/*
 * Runs a zip-archive backup of two generated files and records what a watching host is shown while
 * it runs. The test builds the task in temporary folders, saves it, starts the run and waits until
 * the engine is idle before it reads the host's vectors. WatchingHost keeps the byte counts from
 * every repaint outside the prescan, paired with the total, and every status text. The checks are
 * these: no count is negative, some repaint shows all source bytes against an equal total, and a
 * status names each source file.
 */
#include "app/Options.h"
#include "engine/Backup.h"
#include "platform/AutostartEntry.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>

using namespace kelvo;

namespace {

// What a window or the command line would show at each repaint of the row:
// the bytes done against the run's total, and the file named in the status.
struct WatchingHost : test::QuietRunHost {
    // Takes the same mutex as RepaintRow, so the status text and the byte counts are never
    // appended at the same time.
    void ShowStatus(TBackup&, const std::string& text, int) override {
        std::lock_guard lock(mutex);
        statuses.push_back(text);
    }
    void RepaintRow(TBackup& entry) override {
        // Repaints with no thread yet, or during the prescan, are not recorded, so only the real
        // pass's counts reach the vectors.
        const TBOThread* thread = entry.Engine().FThread.get();
        if (!thread || entry.Engine().FPrescan)
            return;
        std::lock_guard lock(mutex);
        // done and totals are pushed together under one lock, so index i of each belongs to the
        // same repaint.
        done.push_back(thread->FTransferred);
        totals.push_back(thread->FTotalSize);
    }
    std::mutex mutex;
    std::vector<int64_t> done, totals;
    std::vector<std::string> statuses;
};

} // namespace

TEST(ArchiveProgressTest, AnArchiveRunCountsTheBytesItReadsAndNamesEachFile) {
    const std::string tasks = test::MakeTempFolder("tasks") + "/";
    const std::string source = test::MakeTempFolder("source");
    TOptions options{test::MakeTempFolder("options"), "ann", TheAutostartEntry()};
    options.TemporaryPath = test::MakeTempFolder("temporary");
    TaskEnvironment environment{tasks, {}, &SystemClock(), &options};
    TBackup entry{tasks, "Docs", environment};
    KBT& task = entry.Task();
    // 3 << 20 is 3,145,728 bytes.
    std::string noise(3 << 20, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    test::WriteFile(source + "/one.bin", noise);
    // two.bin drops the first 1000 bytes, so the files differ in content and size: 3,145,728 +
    // 3,144,728 = 6,290,456 bytes in all.
    test::WriteFile(source + "/two.bin", noise.substr(1000));
    task.FGeneral.Type = 0;
    task.FGeneral.ArchiveFolderName = "Set";
    task.FDestination.Folder.SetPath(test::MakeTempFolder("backups"));
    task.FDestination.dtype = kZipArchive;
    task.FDestination.archive = true;
    task.FDestination.ApplyArchivePath("Set");
    task.FSource.Folders.push_back(std::make_unique<TDir>(1));
    task.FSource.Folders.back()->SetPath(source);
    WatchingHost host;
    // The host is attached before the start, so the first repaints are caught too.
    entry.Engine().SetHost(&host);
    ASSERT_TRUE(task.Save(false));
    entry.StartRun();
    // After WaitIdle the run has ended, so the vectors are read below without the lock.
    entry.Engine().WaitIdle();

    ASSERT_FALSE(host.done.empty());
    EXPECT_GE(*std::min_element(host.done.begin(), host.done.end()), 0) << "never a negative count";
    // The same sum as above: 2 × 3,145,728 − 1000 = 6,290,456.
    const int64_t sources = static_cast<int64_t>(noise.size() * 2 - 1000);
    // The build reaches every byte of the sources against their total.
    bool whole = false;
    for (size_t i = 0; i < host.done.size(); ++i)
        whole = whole || (host.done[i] == sources && host.totals[i] == sources);
    EXPECT_TRUE(whole);
    for (const char* name : {"/one.bin", "/two.bin"})
        EXPECT_NE(std::find_if(host.statuses.begin(), host.statuses.end(),
                               [&](const std::string& status) {
                                   // The status shows the path without its leading slash, which is
                                   // the form StoredPath gives below the set folder, so the search
                                   // drops the first character of source.
                                   return status.find(source.substr(1) + name) != std::string::npos;
                               }),
                  host.statuses.end())
            << name;
}
