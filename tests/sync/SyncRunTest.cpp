/*
 * Runs whole synchronizations between two temporary folders through TBackup. It then checks the
 * folder contents, the state text of entries, the counters and the reported status. The fixture
 * gives each test a mirror task between fresh first and second folders, with RecordingHost
 * attached to the engine. That host lets a test stop after the size-only pass or after the first
 * copy, or run code between the passes. Helpers make files with fixed times, write a folder tree
 * as sorted text, and find an entry by its path below the first folder on either side, because
 * entries of both sides are keyed by first-folder paths.
 */
#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "files/LocalFiles.h"
#include "log/MessageTable.h"
#include "platform/RegistryStore.h"
#include "sources/SpecialItems.h"
#include "support/FtpServer.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"
#include "util/TextSplit.h"

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;

namespace {

// A fixed past time for every file made here, so "newer" cases can use kOld plus a few seconds and
// time comparisons do not depend on when the test runs.
constexpr time_t kOld = 1700000000;

void SetTime(const std::string& path, time_t seconds) {
    // Access and modification time both get the same value; flag 0 follows symbolic links.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A file ("a/b.txt") with its text, or a folder ("a/").
struct Item {
    std::string path, text;
    // Files without an explicit time are equally old on both sides, which is what makes the
    // equal-time cases below.
    time_t time = kOld;
};

void Make(const std::string& folder, const std::vector<Item>& items) {
    for (const Item& item : items) {
        // A trailing slash marks a folder. mkdir makes one level only, so "a/b/" needs "a" to
        // exist already.
        if (item.path.back() == '/') {
            ::mkdir((folder + "/" + item.path).c_str(), 0755);
            continue;
        }
        // WriteFile makes any missing parent folders, so a file item alone brings its folders
        // along; those folders carry the current time.
        test::WriteFile(folder + "/" + item.path, item.text);
        SetTime(folder + "/" + item.path, item.time);
    }
}

// Everything below a folder: folders as "name/", files as "name=text".
void Snapshot(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
    // Unlike test::Tree, each folder gets a "name/" line before its contents, so empty folders
    // show up in the expectations.
    for (const std::string& name : test::ListFolder(folder)) {
        const std::string path = folder + "/" + name;
        struct stat info {};
        ::stat(path.c_str(), &info);
        if (S_ISDIR(info.st_mode)) {
            out.push_back(prefix + name + "/");
            Snapshot(path, prefix + name + "/", out);
        } else {
            out.push_back(prefix + name + "=" + test::ReadFile(path));
        }
    }
}

std::vector<std::string> Snapshot(const std::string& folder) {
    std::vector<std::string> out;
    Snapshot(folder, "", out);
    return out;
}

// Keeps the last reported status and the names of entries the engine showed as current, and offers
// three hooks that act while a run is under way.
struct RecordingHost : test::QuietRunHost {
    void RunEnded(TBackup&, const ReportOutcome& report) override { status = report.TaskStatus; }
    void ShowStatus(TBackup& entry, const std::string& text, int) override {
        // The size-only pass ends showing "Successful": stop before the real one.
        if (entry.Engine().FPrescan && text == Msg("_Successful")) {
            if (stopAfterSizeOnly)
                entry.StopRun();
            if (betweenPasses)
                betweenPasses();
        }
    }
    void RepaintRow(TBackup& entry) override {
        // Asks for a stop once the copying pass has transferred at least one file.
        if (stopAfterFirstCopy && !entry.Engine().FPrescan && entry.Engine().FFilesTransferred > 0)
            entry.StopRun();
    }
    void EntryCurrent(TBackup&, const TFD& current) override { shown.push_back(current.Name()); }
    std::string status;
    bool stopAfterSizeOnly = false, stopAfterFirstCopy = false;
    std::function<void()> betweenPasses;
    std::vector<std::string> shown;
};

class SyncRunTest : public ::testing::Test {
protected:
    // Members are initialized in the order they are declared: the folders first, then environment,
    // then entry built over them, then task taken from entry. Reordering these lines would use
    // members before they exist.
    std::string tasks = test::MakeTempFolder("tasks") + "/";
    std::string first = test::MakeTempFolder("first");
    std::string second = test::MakeTempFolder("second");
    TaskEnvironment environment{tasks, {}, &SystemClock()};
    TBackup entry{tasks, "Sync", environment};
    KBT& task = entry.Task();
    RecordingHost host;

    // Sets up a mirror with versioned collisions from the first folder to the second as a local
    // folder. The host is attached so every run reports to it.
    void SetUp() override {
        task.FGeneral.Type = 1;
        task.FGeneral.SyncType = "mirror";
        task.FGeneral.SyncCollision = "version";
        task.FSource.Folders.push_back(std::make_unique<TDir>(1));
        task.FSource.Folders.back()->SetPath(first);
        task.FDestination.Folder.SetPath(second);
        task.FDestination.rb = kLocalFolder;
        entry.Engine().SetHost(&host);
    }
    TDir& FirstRoot() { return *task.FSource.Folders.front(); }
    TDir& SecondRoot() { return task.FDestination.Folder; }
    // The entry of a side with that path below the first folder.
    TFD* Find(int side, const std::string& relative) {
        // Side-2 entries are also keyed by first-folder paths, so both sides are searched with
        // first as the prefix. Files are searched before folders.
        TDir& root = side == 1 ? FirstRoot() : SecondRoot();
        const std::string key = first + "/" + relative;
        for (const auto& file : root.FFoundFiles)
            if (file->FullName() == key)
                return file.get();
        for (const auto& folder : root.FFoundDirs)
            if (folder->FullName() == key)
                return folder.get();
        return nullptr;
    }
    std::string StateOf(const std::string& relative) {
        TFD* found = Find(1, relative);
        // A missing entry gives "(no entry)", so a failed expectation prints something readable
        // instead of crashing.
        return found ? found->StateText() : "(no entry)";
    }
};

} // namespace

TEST_F(SyncRunTest, DirectionAndCollisionRulesDecideEachCopy) {
    // newer is one hour after kOld. With equal times the size decides (10 bytes against 12, so the
    // second copy wins); a newer time beats a larger size; equal sizes within two seconds count as
    // identical even when the texts differ.
    const time_t newer = kOld + 3600;
    struct Row {
        const char* what;
        std::string type, collision;
        std::vector<Item> first, second;
        std::vector<std::string> firstAfter, secondAfter;
        std::string entry, state; // a side-1 entry and its state after the run
    } rows[] = {
        {"mirror with versions, equal times: the larger second copy wins",
         "mirror",
         "version",
         {{"a.txt", "0123456789"}},
         {{"a.txt", "0123456789AB"}},
         {"a.txt=0123456789AB"},
         {"a.txt=0123456789AB"},
         "a.txt",
         Msg("_Updated")},
        {"mirror with versions: a newer, smaller edit wins over an older, larger file",
         "mirror",
         "version",
         {{"a.txt", "short", newer}},
         {{"a.txt", "much longer text"}},
         {"a.txt=short"},
         {"a.txt=short"},
         "a.txt",
         Msg("_Updated")},
        {"mirror with versions: equal sizes within two seconds are the same file",
         "mirror",
         "version",
         {{"a.txt", "left", kOld + 1}},
         {{"a.txt", "righ"}},
         {"a.txt=left"},
         {"a.txt=righ"},
         "a.txt",
         Msg("_Identical")},
        {"mirror, skip: nothing is copied",
         "mirror",
         "skip",
         {{"a.txt", "0123456789"}},
         {{"a.txt", "0123456789AB", newer}},
         {"a.txt=0123456789"},
         {"a.txt=0123456789AB"},
         "a.txt",
         Msg("_Identical")},
        {"first: a second-only file stays, a second-only folder is made empty",
         "first",
         "version",
         {{"a.txt", "one"}},
         {{"b.txt", "two"}, {"Only/c.txt", "three"}},
         {"Only/", "a.txt=one"},
         {"Only/", "Only/c.txt=three", "a.txt=one", "b.txt=two"},
         "a.txt",
         Msg("_AddedRight")},
        {"first: a pair is copied over the second whatever its time",
         "first",
         "version",
         {{"a.txt", "old"}},
         {{"a.txt", "newer text", newer}},
         {"a.txt=old"},
         {"a.txt=old"},
         "a.txt",
         Msg("_Updated")},
        {"second: equal files are copied from the second folder",
         "second",
         "version",
         {{"a.txt", "same"}, {"f.txt", "first only"}},
         {{"a.txt", "same"}},
         {"a.txt=same", "f.txt=first only"},
         {"a.txt=same"},
         "a.txt",
         Msg("_Updated")},
        {"names differing in case are two one-sided entries",
         "mirror",
         "version",
         {{"Doc.txt", "upper"}},
         {{"doc.txt", "lower"}},
         {"Doc.txt=upper", "doc.txt=lower"},
         {"Doc.txt=upper", "doc.txt=lower"},
         "Doc.txt",
         Msg("_AddedRight")},
        {"mirror: folders and files on either side reach the other",
         "mirror",
         "version",
         {{"x/deep/1.txt", "1"}, {"empty/", ""}},
         {{"y/2.txt", "2"}},
         {"empty/", "x/", "x/deep/", "x/deep/1.txt=1", "y/", "y/2.txt=2"},
         {"empty/", "x/", "x/deep/", "x/deep/1.txt=1", "y/", "y/2.txt=2"},
         "x/deep/1.txt",
         Msg("_AddedRight")},
    };
    // Each row gets new folders and points both roots at them, so no row sees what the previous
    // run copied.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        first = test::MakeTempFolder("first");
        second = test::MakeTempFolder("second");
        FirstRoot().SetPath(first);
        SecondRoot().SetPath(second);
        Make(first, row.first);
        Make(second, row.second);
        task.FGeneral.SyncType = row.type;
        task.FGeneral.SyncCollision = row.collision;
        entry.ExecuteSync();
        EXPECT_EQ(host.status, Msg("_Successful"));
        EXPECT_EQ(Snapshot(first), row.firstAfter);
        EXPECT_EQ(Snapshot(second), row.secondAfter);
        // The run leaves its entries on the roots, so their states can be read after it.
        EXPECT_EQ(StateOf(row.entry), row.state);
        // ExecuteSync finishes the run before it returns, so the entry must no longer be busy.
        EXPECT_FALSE(entry.Busy());
    }
}

TEST_F(SyncRunTest, TheSizeOnlyPassWritesNothingAndShowsThePlan) {
    Make(first, {{"only1.txt", "12345"}, {"pair.txt", "0123456789"}, {"same.txt", "s"}});
    Make(second, {{"Only2/n.txt", "abc"}, {"pair.txt", "0123456789AB"}, {"same.txt", "s"}});
    const auto before1 = Snapshot(first), before2 = Snapshot(second);
    // Stopping at the end of the size-only pass leaves only the plan: states, virtual counterparts
    // and totals, with no file touched on either side.
    host.stopAfterSizeOnly = true;
    entry.ExecuteSync();
    EXPECT_EQ(Snapshot(first), before1);
    EXPECT_EQ(Snapshot(second), before2);
    EXPECT_EQ(host.status, WithoutLeadingBlanks(Msg("_Stopped")));
    EXPECT_EQ(StateOf("only1.txt"), Msg("_MissingSource"));
    EXPECT_EQ(StateOf("pair.txt"), Msg("_Different"));
    EXPECT_EQ(StateOf("same.txt"), Msg("_Identical"));
    // only1.txt has no second-side file yet, so the plan stands for its copy with a virtual side-2
    // entry; the folder Only2 gets a virtual side-1 entry in the same way.
    TFD* planned = Find(2, "only1.txt");
    ASSERT_NE(planned, nullptr);
    EXPECT_TRUE(planned->FVirtual) << "a counterpart standing for a copy not made";
    TFD* incoming = Find(2, "Only2/n.txt");
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(incoming->FState, kStateNew);
    TFD* folder = Find(1, "Only2");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->FVirtual);
    // The total is the bytes the plan would move: 5 for only1.txt to the second side, 12 for the
    // larger pair.txt coming back, and 3 for Only2/n.txt. same.txt is identical and adds nothing.
    EXPECT_EQ(entry.Engine().FThread->FTotalSize, 5 + 12 + 3);
    EXPECT_EQ(entry.Engine().FFilesProcessed, 3);
}

TEST_F(SyncRunTest, AnEditBetweenThePassesIsNeverOverwrittenByAnOlderPlan) {
    Make(first, {{"a.txt", "old"}});
    Make(second, {{"a.txt", "newer on the second side", kOld + 600}});
    // The plan says the newer second copy wins, but the first file is rewritten between the
    // passes. The copying pass must act on that fresh edit and carry it to the second side.
    host.betweenPasses = [&] { test::WriteFile(first + "/a.txt", "edited just now"); };
    entry.ExecuteSync();
    EXPECT_EQ(host.status, Msg("_Successful"));
    EXPECT_EQ(test::ReadFile(first + "/a.txt"), "edited just now");
    EXPECT_EQ(test::ReadFile(second + "/a.txt"), "edited just now");
}

TEST_F(SyncRunTest, ASecondRunRightAfterCopiesNothing) {
    Make(first, {{"a.txt", "a"}, {"sub/b.txt", "bb"}, {"sub/deeper/c.txt", "ccc"}});
    Make(second, {{"sub/d.txt", "dddd"}, {"e.txt", "eeeee", kOld + 99}, {"a.txt", "AA"}});
    entry.ExecuteSync();
    ASSERT_EQ(host.status, Msg("_Successful"));
    // Five copies: b.txt and c.txt go to the second folder, d.txt and e.txt to the first, and
    // a.txt comes from the second folder because its times are equal and "AA" is larger than "a".
    EXPECT_EQ(entry.Engine().FFilesTransferred, 5);
    const auto synced = Snapshot(first);
    EXPECT_EQ(Snapshot(second), synced);
    entry.ExecuteSync();
    EXPECT_EQ(host.status, Msg("_Successful"));
    // The second run must find every pair identical, which holds only if each copy kept its
    // source's time.
    EXPECT_EQ(entry.Engine().FFilesTransferred, 0);
    EXPECT_EQ(entry.Engine().FThread->FTransferred, 0);
    EXPECT_EQ(Snapshot(first), synced);
    EXPECT_TRUE(test::Exists(tasks + "Sync.kbt")) << "the run saves the task";
}

TEST_F(SyncRunTest, ASecondFolderOnAShareIsReachedWhereItIsMounted) {
    // With kind LAN the second folder is used where it is mounted. After it is removed, the next
    // run must not recreate it; it logs the share as not accessible along with the system error
    // text.
    task.FDestination.rb = kLanFolder;
    SecondRoot().Endpoint.Kind = kLanFolder;
    Make(first, {{"a.txt", "a"}});
    Make(second, {{"b.txt", "b"}});
    entry.ExecuteSync();
    EXPECT_EQ(host.status, Msg("_Successful"));
    EXPECT_EQ(Snapshot(first), Snapshot(second));
    EXPECT_EQ(Snapshot(second), (std::vector<std::string>{"a.txt=a", "b.txt=b"}));
    ASSERT_EQ(test::RunProcess({"/bin/rm", "-rf", second}).exitCode, 0);
    entry.ExecuteSync();
    EXPECT_EQ(host.status, Msg("_Operation") + Msg("_FinishedWithErrors"));
    EXPECT_FALSE(test::Exists(second)) << "nothing is copied to where the share should be";
    EXPECT_NE(test::ReadFile(task.Log().FileName())
                  .find(Msg("_LANFolderNotAccessible") + ": (" + second + ": " +
                        std::strerror(ENOENT) + ")"),
              std::string::npos);
}

TEST_F(SyncRunTest, TheTaskMasksChooseTheFilesOnBothSides) {
    // Exclusion wins over inclusion, so *.tmp files stay out even though the inclusion list names
    // them, and a.doc matches no inclusion mask. Only the .txt files cross, and every file left
    // out stays where it was.
    task.FSource.InclusionMask = "*.txt;*.tmp";
    task.FSource.ExclusionMask = "*.tmp";
    Make(first, {{"a.txt", "a"}, {"a.tmp", "t"}, {"a.doc", "d"}});
    Make(second, {{"sub/b.txt", "b"}, {"sub/b.tmp", "t"}});
    entry.ExecuteSync();
    EXPECT_EQ(Snapshot(first),
              (std::vector<std::string>{"a.doc=d", "a.tmp=t", "a.txt=a", "sub/", "sub/b.txt=b"}));
    EXPECT_EQ(Snapshot(second),
              (std::vector<std::string>{"a.txt=a", "sub/", "sub/b.tmp=t", "sub/b.txt=b"}));
}

TEST_F(SyncRunTest, AFolderInsideTheOtherIsNotCopiedIntoItself) {
    Make(first, {{"a.txt", "a"}});
    // In the first round the second folder lies inside the first, and in the second round the
    // first lies inside the second. Two runs check that the nested folder is not copied into
    // itself; only the files cross between the two roots.
    for (const bool inFirst : {true, false}) {
        SCOPED_TRACE(inFirst);
        const std::string outer = inFirst ? first : second;
        const std::string inner = outer + "/inner";
        (inFirst ? SecondRoot() : FirstRoot()).SetPath(inner);
        Make(inner, {{"b.txt", "b"}});
        entry.ExecuteSync();
        entry.ExecuteSync();
        EXPECT_EQ(host.status, Msg("_Successful"));
        if (inFirst)
            EXPECT_EQ(Snapshot(outer),
                      (std::vector<std::string>{"a.txt=a", "b.txt=b", "inner/", "inner/a.txt=a",
                                                "inner/b.txt=b"}));
        else
            EXPECT_EQ(Snapshot(outer),
                      (std::vector<std::string>{"b.txt=b", "inner/", "inner/b.txt=b"}));
        // Puts both roots back for the next round.
        FirstRoot().SetPath(first);
        SecondRoot().SetPath(second);
    }
}

TEST_F(SyncRunTest, ACopyThatCannotBeMadeCountsAnErrorAndTheRestGoesOn) {
    // A file against a folder of the same name: neither can take the other's place.
    Make(first, {{"clash", "file"}, {"fine.txt", "ok"}});
    Make(second, {{"clash/inner.txt", "inside"}});
    entry.ExecuteSync();
    EXPECT_EQ(host.status, Msg("_Operation") + Msg("_FinishedWithErrors"));
    EXPECT_EQ(test::ReadFile(second + "/fine.txt"), "ok");
    EXPECT_EQ(test::ReadFile(first + "/clash"), "file") << "the file stays as it was";
    EXPECT_EQ(test::ReadFile(second + "/clash/inner.txt"), "inside");
    // The first root's count equals the engine's, so errors below a folder are added to that
    // folder's count.
    EXPECT_EQ(entry.Engine().FErrorCount, 2);
    EXPECT_EQ(FirstRoot().FErrorCount, 2) << "the folder keeps the errors inside it";
}

TEST_F(SyncRunTest, AStopEndsTheWalkAndTheReportSaysSo) {
    Make(first, {{"1.txt", "1"}, {"2.txt", "2"}, {"3.txt", "3"}});
    // Only 1.txt may arrive. Any copy that was begun and then stopped must leave no .part file
    // behind.
    host.stopAfterFirstCopy = true;
    entry.ExecuteSync();
    EXPECT_EQ(host.status, WithoutLeadingBlanks(Msg("_Stopped")));
    EXPECT_EQ(Snapshot(second), (std::vector<std::string>{"1.txt=1"}));
    for (const std::string& name : test::ListFolder(second))
        EXPECT_EQ(name.find(".part"), std::string::npos) << "no temporary file is left";
}

TEST_F(SyncRunTest, OneEntryIsSynchronizedWithWhatLiesBelowIt) {
    Make(first, {{"sub/a.txt", "a"}, {"other/b.txt", "b"}});
    entry.ExecuteSync();
    ASSERT_EQ(host.status, Msg("_Successful"));
    Make(first, {{"sub/new.txt", "new"}, {"other/later.txt", "later"}});
    // The trees the user sees are those of the last run, with the new file
    // added as a view would after a refresh of that folder.
    TDi* sub = dynamic_cast<TDi*>(Find(1, "sub"));
    ASSERT_NE(sub, nullptr);
    FirstRoot().FFoundFiles.push_back(std::make_unique<TFi>(1, &FirstRoot()));
    TFi& added = *FirstRoot().FFoundFiles.back();
    added.SetPath(first + "/sub/new.txt");
    added.FParent = sub;
    sub->FFiles.push_back(&added);
    host.shown.clear();
    entry.ExecuteSyncEntry(*sub);
    EXPECT_EQ(host.status, Msg("_Successful"));
    EXPECT_EQ(test::ReadFile(second + "/sub/new.txt"), "new");
    EXPECT_FALSE(test::Exists(second + "/other/later.txt")) << "outside the entry";
    EXPECT_EQ(added.StateText(), Msg("_AddedRight"));
    EXPECT_NE(std::find(host.shown.begin(), host.shown.end(), "new.txt"), host.shown.end())
        << "the view is told of each entry";
}

// A window names the entry by its path: both folders are listed afresh, so
// what came after the last run counts, and nothing outside the entry moves.
TEST_F(SyncRunTest, AnEntryNamedByItsPathIsSynchronizedFromFreshLists) {
    // *.bin is excluded, so sub/skip.bin stays on the first side in every row, and a path naming
    // it is refused as not among the items.
    task.FSource.ExclusionMask = "*.bin";
    struct Row {
        const char* what;
        std::string path; // relative to the first folder; "!" + absolute: as is
        std::vector<std::string> firstAfter, secondAfter;
        bool fails;
    } rows[] = {
        {"a folder, with a file made after the run",
         "sub",
         {"other/", "other/late.txt=late", "sub/", "sub/a.txt=a", "sub/late.txt=late"},
         {"c.txt=c", "sub/", "sub/a.txt=a", "sub/late.txt=late"},
         false},
        {"a file only in the second folder",
         "c.txt",
         {"c.txt=c", "other/", "other/late.txt=late", "sub/", "sub/a.txt=a", "sub/late.txt=late"},
         {"c.txt=c", "sub/", "sub/a.txt=a"},
         false},
        {"the first folder itself",
         "",
         {"c.txt=c", "other/", "other/late.txt=late", "sub/", "sub/a.txt=a", "sub/late.txt=late"},
         {"c.txt=c", "other/", "other/late.txt=late", "sub/", "sub/a.txt=a", "sub/late.txt=late"},
         false},
        {"a file the masks leave out", "sub/skip.bin", {}, {}, true},
        {"a path outside the first folder", "!/", {}, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(first);
        std::filesystem::remove_all(second);
        Make(first, {{"sub/a.txt", "a"}});
        Make(second, {{"c.txt", "c"}});
        entry.ExecuteSync();
        // Dropping the copy made by the first run leaves c.txt on the second side only, so the
        // path-named run sees it as new.
        std::filesystem::remove(first + "/c.txt"); // stays a second-folder-only file
        Make(first, {{"sub/late.txt", "late"}, {"other/late.txt", "late"}, {"sub/skip.bin", "s"}});
        const std::vector<std::string> firstBefore = Snapshot(first),
                                       secondBefore = Snapshot(second);
        // "!/" names the file system root, which lies outside the first folder.
        const std::string path = row.path.starts_with("!")
                                     ? row.path.substr(1)
                                     : (row.path.empty() ? first : first + "/" + row.path);
        // StartSyncEntry returns at once and the run goes on in the background, so WaitIdle is
        // needed before any result is read.
        entry.StartSyncEntry(path);
        entry.Engine().WaitIdle();
        if (row.fails) {
            EXPECT_NE(host.status, Msg("_Successful"));
            EXPECT_EQ(Snapshot(first), firstBefore) << "nothing moved";
            EXPECT_EQ(Snapshot(second), secondBefore);
            EXPECT_NE(test::ReadFile(task.Log().FileName()).find("is not among the items"),
                      std::string::npos);
            continue;
        }
        EXPECT_EQ(host.status, Msg("_Successful"));
        std::vector<std::string> firstAfter = row.firstAfter;
        // skip.bin is excluded and never copied, so it is added to every expected first tree here
        // instead of in each row.
        firstAfter.push_back("sub/skip.bin=s");
        std::sort(firstAfter.begin(), firstAfter.end());
        EXPECT_EQ(Snapshot(first), firstAfter);
        EXPECT_EQ(Snapshot(second), row.secondAfter);
    }
}

// A single file kept outside the first folder goes to its StoredPath below the second folder. The
// three runs show it as added, then identical, then updated after the file changes.
TEST_F(SyncRunTest, SingleFilesAreStoredInTheSecondFolderAsABackupStoresThem) {
    const std::string elsewhere = test::MakeTempFolder("elsewhere");
    Make(elsewhere, {{"notes.txt", "notes"}});
    task.FSource.Files.push_back(std::make_unique<TFis>(1));
    task.FSource.Files.back()->SetPath(elsewhere + "/notes.txt");
    entry.ExecuteSync();
    ASSERT_EQ(host.status, Msg("_Successful"));
    EXPECT_EQ(test::ReadFile(StoredPath(second, elsewhere + "/notes.txt")), "notes");
    EXPECT_EQ(task.FSource.Files.back()->StateText(), Msg("_AddedRight"));
    entry.ExecuteSync();
    EXPECT_EQ(task.FSource.Files.back()->StateText(), Msg("_Identical"));
    test::WriteFile(elsewhere + "/notes.txt", "notes, changed");
    entry.ExecuteSyncEntry(*task.FSource.Files.back());
    EXPECT_EQ(task.FSource.Files.back()->StateText(), Msg("_Updated"));
    EXPECT_EQ(test::ReadFile(StoredPath(second, elsewhere + "/notes.txt")), "notes, changed");
}

// With MLSD the listing gives times to the second; LIST gives the minute or
// only the day, and the time of a pair is then asked for.
TEST_F(SyncRunTest, TheSecondFolderOnAnFtpServer) {
    // Each round has its own server and home. The second folder's root "/" is taken below the
    // connection's start folder /sync, as the snapshot of home/sync shows.
    for (const bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd);
        const std::string home = test::MakeTempFolder("ftp");
        test::FtpServer server{home, mlsd};
        const auto connection = server.Connection("/sync");
        task.FGeneral.SyncType = "mirror";
        task.FDestination.rb = kFtpServer;
        SecondRoot().Endpoint.Kind = kFtpServer;
        SecondRoot().Endpoint.Ftp = connection;
        SecondRoot().FDestination.reset();
        SecondRoot().SetPath("/");
        first = test::MakeTempFolder("first");
        FirstRoot().SetPath(first);
        Make(first,
             {{"a.txt", "a"}, {"sub/b.txt", "bb"}, {"both.txt", "first, newer", kOld + 600}});
        Make(home,
             {{"sync/c.txt", "ccc"}, {"sync/deep/d.txt", "dddd"}, {"sync/both.txt", "second"}});
        entry.ExecuteSync();
        ASSERT_EQ(host.status, Msg("_Successful"));
        const std::vector<std::string> expected = {
            "a.txt=a", "both.txt=first, newer", "c.txt=ccc", "deep/", "deep/d.txt=dddd",
            "sub/",    "sub/b.txt=bb"};
        EXPECT_EQ(Snapshot(first), expected);
        EXPECT_EQ(Snapshot(home + "/sync"), expected);
        entry.ExecuteSync();
        EXPECT_EQ(host.status, Msg("_Successful"));
        EXPECT_EQ(entry.Engine().FFilesTransferred, 0) << "the copies kept their times";
        const std::string log = test::ReadFile(task.Log().FileName());
        // The log must show the connection opened, logged in and closed again.
        for (const std::string& line : {"Connecting to 127.0.0.1:" + std::to_string(server.Port()),
                                        std::string("Connected to 127.0.0.1 as "),
                                        std::string("Disconnected from 127.0.0.1")})
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        // With "second" the server's copy wins, so a file changed on the server reaches the first
        // folder.
        task.FGeneral.SyncType = "second";
        test::WriteFile(home + "/sync/sub/b.txt", "from the server");
        entry.ExecuteSync();
        EXPECT_EQ(test::ReadFile(first + "/sub/b.txt"), "from the server");
    }
}

TEST_F(SyncRunTest, AWindowStartsASynchronizationAndGoesOnWhileItRuns) {
    const std::string elsewhere = test::MakeTempFolder("single");
    Make(elsewhere, {{"notes.txt", "notes"}});
    task.FSource.Files.push_back(std::make_unique<TFis>(1));
    task.FSource.Files.back()->SetPath(elsewhere + "/notes.txt");
    std::promise<void> release;
    // The promise keeps the run inside betweenPasses until the test releases it, so Busy is
    // checked while the run surely has not finished; WaitIdle then lets it end.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    host.betweenPasses = [released, &held] {
        held = true;
        released.wait();
    };
    entry.StartSyncEntry(*task.FSource.Files.back());
    EXPECT_TRUE(entry.Busy()) << "started, and the caller is free";
    release.set_value();
    entry.Engine().WaitIdle();
    EXPECT_TRUE(held) << "the run waited between its passes for the caller";
    EXPECT_EQ(host.status, Msg("_Successful"));
    EXPECT_EQ(test::ReadFile(StoredPath(second, elsewhere + "/notes.txt")), "notes");
}

TEST_F(SyncRunTest, TheCompareCanBeReadAfterTheRun) {
    Make(first, {{"a.txt", "a"}, {"same.txt", "s"}, {"sub/b.txt", "bb"}});
    Make(second, {{"c.txt", "cc"}, {"same.txt", "s"}, {"a.txt", "newer", kOld + 99}});
    host.stopAfterSizeOnly = true; // the plan, before anything is copied
    entry.ExecuteSync();
    std::vector<std::string> rows;
    // Each row gives the key below the first folder, the state text and both sizes, with -1 for a
    // side that has no file. a.txt is Different (1 against 5 bytes), c.txt is New from the second
    // side, and the folder sub has no state text.
    for (const ComparedEntry& row : entry.Engine().Comparison())
        rows.push_back(row.Key.substr(first.size()) + " " + row.StateText + " " +
                       std::to_string(row.FirstSize) + " " + std::to_string(row.SecondSize));
    EXPECT_EQ(rows, (std::vector<std::string>{"/a.txt Different 1 5", "/c.txt New -1 2",
                                              "/same.txt Identical 1 1", "/sub  2 -1",
                                              "/sub/b.txt Missing Source 2 -1"}))
        << "a planned copy is not there yet";
    EXPECT_EQ(test::ReadFile(first + "/c.txt"), "") << "nothing was copied";
}

TEST_F(SyncRunTest, SpecialItemsAreStoredAsTheirPackageAndAFailedItemIsAnError) {
    // A registry key item is exported into a package file in the program folder, stored the way a
    // backup stores it, and then removed.
    ASSERT_TRUE(TheRegistry().WriteValueCreatingKey(RegRoot::CurrentUser, "Software\\SyncMail",
                                                    RegValue::Text("Server", "imap")));
    task.FSource.Files.push_back(std::make_unique<TFis>(1));
    TFis& special = *task.FSource.Files.back();
    special.SetPath("/mail-settings.reg");
    special.Special = kSpecialRegistryKey;
    special.Info = "HKEY_CURRENT_USER\\Software\\SyncMail";
    const std::string elsewhere = test::MakeTempFolder("elsewhere");
    Make(elsewhere, {{"notes.txt", "notes"}});
    task.FSource.Files.push_back(std::make_unique<TFis>(1));
    task.FSource.Files.back()->SetPath(elsewhere + "/notes.txt");
    // Where the note's copy goes stands a folder: its copy cannot be made.
    ASSERT_TRUE(MakeFolders(StoredPath(second, elsewhere + "/notes.txt") + "/in-the-way"));
    entry.ExecuteSync();

    // The program folder is the parent of the tasks folder. The search starts at size minus 2 to
    // skip the trailing slash, so "/t/tasks-x/" gives "/t/".
    const std::string program = tasks.substr(0, tasks.rfind('/', tasks.size() - 2) + 1);
    EXPECT_NE(test::ReadFile(StoredPath(second, program + "mail-settings.reg")).find("imap"),
              std::string::npos)
        << "the registry key's export, stored as the backup stores it";
    EXPECT_FALSE(test::Exists(program + "mail-settings.reg")) << "the package is cleaned up";
    EXPECT_NE(host.status, Msg("_Successful")) << "a copy that failed is not a success";
    // Only the blocked copy of notes.txt counts as an error, and the log names that file.
    EXPECT_EQ(entry.Engine().FErrorCount, 1);
    EXPECT_NE(test::ReadFile(task.Log().FileName()).find(elsewhere + "/notes.txt"),
              std::string::npos);
}
