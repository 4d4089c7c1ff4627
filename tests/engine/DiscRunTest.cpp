/*
 * Tests of backups to optical discs. The burner variable points at a stdio image file, so each run
 * writes an ISO file that xorriso and osirrox then list, extract and count sessions from. DiscHost
 * records messages and the final status, can stop a run at the burning status, and on each message
 * calls nextDisc, which the multi-volume test uses to move a finished volume aside. FakeWriter
 * stands behind a DiscBurn built directly, without StartRun, to test erasing, the logged speed and
 * a missing device layer. Tests that drive a DiscBurn directly first call PrepareThread and
 * AttachRunLists.
 */
#include "app/Options.h"
#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "engine/DiscBurn.h"
#include "log/MessageTable.h"
#include "platform/AutostartEntry.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"
#include "util/TextSplit.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

struct DiscHost : test::QuietRunHost {
    // Stops on the status that announces burning, so the stop comes while data is written.
    void ShowStatus(TBackup& entry, const std::string& text, int) override {
        if (stopWhileBurning && text == Msg("_BurningCD"))
            entry.StopRun();
    }
    void ShowMessage(TBackup&, const std::string& text) override {
        // Every message is kept; nextDisc runs only when a test sets it.
        messages.push_back(text);
        if (nextDisc)
            nextDisc();
    }
    void RunEnded(TBackup&, const ReportOutcome& report) override { status = report.TaskStatus; }
    std::vector<std::string> messages;
    std::function<void()> nextDisc;
    bool stopWhileBurning = false;
    std::string status;
};

class DiscRunTest : public ::testing::Test {
protected:
    std::string tasks = test::MakeTempFolder("tasks") + "/";
    std::string source = test::MakeTempFolder("source");
    std::string discs = test::MakeTempFolder("discs");
    std::string image = discs + "/disc.iso";
    // Set for the fixture's lifetime. WriterDevice returns this value, as the last test checks.
    test::ScopedEnv burner{"KELVOBACKUP_BURNER", "stdio:" + image};
    // A temporary folder of its own: archives are built there under the
    // set's name, which other tests use too.
    TOptions options{test::MakeTempFolder("options"), "ann", TheAutostartEntry()};
    TaskEnvironment environment{tasks, {}, &SystemClock(), &options};
    TBackup entry{tasks, "Docs", environment};
    KBT& task = entry.Task();
    DiscHost host;

    void SetUp() override {
        // The temporary folder is set before any run builds an archive in it.
        options.TemporaryPath = test::MakeTempFolder("temporary");
        test::WriteFile(source + "/a.txt", "alpha");
        test::WriteFile(source + "/Sub/b.txt", "beta");
        task.FGeneral.Type = 0;
        task.FGeneral.ArchiveFolderName = "Set";
        task.FDestination.rb = kOpticalDisc;
        // With no mount point known, /media/cdrom counts as the disc root, so this folder maps to
        // the top of the disc.
        task.FDestination.Folder.SetPath("/media/cdrom");
        task.FSource.Folders.push_back(std::make_unique<TDir>(1));
        task.FSource.Folders.back()->SetPath(source);
        entry.Engine().SetHost(&host);
    }
    void Run() {
        // An ASSERT here returns only from Run, and the calling test goes on.
        ASSERT_TRUE(task.Save(false));
        entry.StartRun();
        entry.Engine().WaitIdle();
    }
    std::string Listing(const std::string& disc) {
        // The listing quotes each path in single quotes, so tests search for "'/Docs.kbt'" and not
        // a bare name.
        return test::RunProcess({"/usr/bin/xorriso", "-indev", disc, "-find", "/", "--"}).out;
    }
    std::string Extracted(const std::string& disc, const std::string& path) {
        const std::string out = test::MakeTempFolder("out") + "/file";
        // The extraction's exit code is not checked, so a missing path reads back as an empty
        // string.
        test::RunProcess({"/usr/bin/osirrox", "-indev", disc, "-extract", path, out});
        return test::ReadFile(out);
    }
    int Sessions(const std::string& disc) {
        const std::string toc = test::RunProcess({"/usr/bin/xorriso", "-indev", disc, "-toc"}).out;
        int count = 0;
        // Counts one match per session line in the table of contents, searching again from one
        // character past each match.
        for (size_t at = toc.find("ISO session  :"); at != std::string::npos;
             at = toc.find("ISO session  :", at + 1))
            ++count;
        return count;
    }
};

} // namespace

TEST(DiscFolderTest, TheDestinationPathBelowTheDiscsMountPoint) {
    EXPECT_EQ(DiscFolderOf("/media/cdrom", ""), "");
    EXPECT_EQ(DiscFolderOf("/media/cdrom/", ""), "");
    EXPECT_EQ(DiscFolderOf("/media/cdrom/A/B", ""), "A/B");
    // A mount point strips exactly its own prefix.
    EXPECT_EQ(DiscFolderOf("/run/media/ann/DISC/Backups", "/run/media/ann/DISC"), "Backups");
    EXPECT_EQ(DiscFolderOf("/run/media/ann/DISC", "/run/media/ann/DISC"), "");
    // A path that matches the mount only as text is not counted as below it.
    EXPECT_EQ(DiscFolderOf("/media/cdrom1/x", "/media/cdrom"), "x") << "not below that mount";
}

TEST_F(DiscRunTest, PlainCopiesGoBelowTheDiscFolderSessionBySession) {
    for (const std::string& folder :
         {std::string("/media/cdrom"), std::string("/media/cdrom/A/B")}) {
        SCOPED_TRACE(folder);
        ::unlink(image.c_str());
        task.FDestination.Folder.SetPath(folder);
        Run();
        EXPECT_EQ(host.status, Msg("_Successful"));
        // "/media/cdrom" is 12 characters, so only "/media/cdrom/A/B" is longer.
        const std::string onDisc = folder.size() > 12 ? "/A/B" : "";
        const std::string listing = Listing(image);
        // The task file goes on the disc, in the disc folder.
        EXPECT_NE(listing.find("'" + onDisc + "/Docs.kbt'"), std::string::npos) << listing;
        EXPECT_EQ(Extracted(image, StoredPath(onDisc + "/Set", source) + "/Sub/b.txt"), "beta");
        EXPECT_EQ(entry.Engine().FFilesTransferred, 2);
    }
    // This run uses the last folder from the loop, A/B, and appends a second session to the same
    // image.
    test::WriteFile(source + "/a.txt", "alpha, changed");
    Run();
    EXPECT_EQ(Sessions(image), 2) << "the disc stays open for the next session";
    EXPECT_NE(
        test::RunProcess({"/usr/bin/xorriso", "-indev", image, "-toc"}).out.find("Backup_Docs"),
        std::string::npos)
        << "the volume label";
    EXPECT_EQ(Extracted(image, StoredPath("/A/B/Set", source) + "/a.txt"), "alpha, changed");
}

TEST_F(DiscRunTest, AnArchiveGoesOnTheDiscUnderItsName) {
    task.FDestination.dtype = kZipArchive;
    task.FDestination.archive = true;
    task.FDestination.ApplyArchivePath("Set");
    Run();
    EXPECT_EQ(host.status, Msg("_Successful"));
    const std::string zip = test::MakeTempFolder("zip") + "/Set.zip";
    // Under /media/cdrom the archive sits at the disc's root under its set name.
    ASSERT_EQ(test::RunProcess({"/usr/bin/osirrox", "-indev", image, "-extract", "/Set.zip", zip})
                  .exitCode,
              0);
    // unzip -t checks the archive's contents; an exit code of 0 means it found no errors.
    const test::ProcessResult tested = test::RunProcess({"/usr/bin/unzip", "-t", zip});
    EXPECT_EQ(tested.exitCode, 0) << tested.out;
}

TEST_F(DiscRunTest, TheOldestStackLeavesTheDiscWhenThePurgeCountIsReached) {
    const std::string old = test::MakeTempFolder("old");
    test::WriteFile(old + "/x.txt", "old");
    // Puts an older stacked set on the disc before the run.
    ASSERT_EQ(
        test::RunProcess({"/usr/bin/xorriso", "-outdev", "stdio:" + image, "-map", old, "/Set Old"})
            .exitCode,
        0);
    task.FGeneral.SetCollision = "stack";
    // With purge 3 and three stacks listed, this run's set pushes out the oldest: "Set Old" leaves
    // the disc and the list becomes Mid and New.
    task.FGeneral.purge = 3;
    task.FDestination.Stacks = {"Old", "Mid", "New"};
    Run();
    EXPECT_EQ(host.status, Msg("_Successful"));
    const std::string listing = Listing(image);
    EXPECT_EQ(listing.find("Set Old"), std::string::npos) << listing;
    EXPECT_NE(listing.find("'/Docs.kbt'"), std::string::npos) << listing;
    EXPECT_EQ(task.FDestination.Stacks, (std::vector<std::string>{"Mid", "New"}));
}

TEST_F(DiscRunTest, ALoweredPurgeCountTakesEveryOlderStackOffTheDisc) {
    std::vector<std::string> burn = {"/usr/bin/xorriso", "-outdev", "stdio:" + image};
    for (const char* stack : {"Old", "Mid"}) {
        const std::string folder = test::MakeTempFolder("stack");
        test::WriteFile(folder + "/x.txt", stack);
        // One xorriso call maps both stacks onto the image.
        burn.insert(burn.end(), {"-map", folder, std::string("/Set ") + stack});
    }
    ASSERT_EQ(test::RunProcess(burn).exitCode, 0);
    task.FGeneral.SetCollision = "stack";
    task.FGeneral.purge = 1; // the set this run writes is the one kept
    task.FDestination.Stacks = {"Old", "Mid"};
    Run();
    EXPECT_EQ(host.status, Msg("_Successful"));
    const std::string listing = Listing(image);
    EXPECT_EQ(listing.find("Set Old"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Set Mid"), std::string::npos) << listing;
    // Both older stacks leave the disc and the list is emptied.
    EXPECT_TRUE(task.FDestination.Stacks.empty());
}

TEST_F(DiscRunTest, ThreeVolumesAskTwiceForTheNextDiscAndEachTakesTheTaskFile) {
    std::string data;
    // Builds a CSV of 40,000 numbers, large enough to split into several 100,000-byte volumes.
    for (int i = 0; i < 40000; ++i)
        data += std::to_string(i * 7919 % 100003) + ",";
    test::WriteFile(source + "/numbers.csv", data);
    task.FDestination.dtype = kZipArchive;
    task.FDestination.archive = true;
    task.FDestination.ApplyArchivePath("Set");
    task.FDestination.Archive.FQuality = 0;
    task.FDestination.Archive.FSplit = true;
    task.FDestination.Archive.FSplitSize = 100000;
    int disc = 0;
    // Each prompt for a new disc renames the written image to 1, then 2, so the next volume starts
    // a fresh disc.iso.
    host.nextDisc = [&] {
        ASSERT_EQ(::rename(image.c_str(), (discs + "/" + std::to_string(++disc)).c_str()), 0);
    };
    Run();
    EXPECT_EQ(host.status, Msg("_Successful"));
    // Three volumes give two prompts.
    EXPECT_EQ(host.messages, std::vector<std::string>(2, "Please insert your next CD/DVD!"));
    for (const std::string& name : {std::string("1"), std::string("2"), std::string("disc.iso")}) {
        const std::string listing = Listing(discs + "/" + name);
        EXPECT_NE(listing.find("'/Docs.kbt'"), std::string::npos) << name << listing;
    }
    // The first volume holds Set.z01 and the last one, still named disc.iso, holds Set.zip.
    EXPECT_NE(Listing(discs + "/1").find("'/Set.z01'"), std::string::npos);
    EXPECT_NE(Listing(image).find("'/Set.zip'"), std::string::npos);
}

TEST_F(DiscRunTest, AnErasedDiscHoldsOnlyTheNewSession) {
    Run();
    test::WriteFile(source + "/c.txt", "gamma");
    // Erasing on the second run leaves only that run's session, which holds the new c.txt.
    task.FGeneral.EraseCD = true;
    Run();
    EXPECT_EQ(host.status, Msg("_Successful"));
    EXPECT_NE(test::ReadFile(task.Log().FileName()).find(Msg("_ErasingMediaSuccess")),
              std::string::npos);
    EXPECT_EQ(Sessions(image), 1);
    EXPECT_EQ(Extracted(image, StoredPath("/Set", source) + "/c.txt"), "gamma");
}

// A disc the tests cannot burn on a file: write-once, or failing to erase.
struct FakeWriter : DiscWriter {
    // ready, erasable and error steer the checks below, and erased records the quick flag of each
    // erase.
    bool LayerReady() override { return ready; }
    bool Finalizing() override { return false; }
    std::vector<std::string> Devices() override { return {"fake"}; }
    bool Select(const std::string&) override { return true; }
    std::string DeviceName() const override { return "fake"; }
    bool Erasable() override { return erasable; }
    // 1 << 30 is 1,073,741,824 bytes.
    int64_t FreeBytes() override { return 1 << 30; }
    void StartErase(bool quick) override { erased.push_back(quick); }
    bool LoadImage(const std::string&) override { return true; }
    bool Exists(const std::string&) override { return false; }
    bool Remove(const std::string&) override { return false; }
    bool MakeFolders(const std::string&) override { return true; }
    bool AddFile(const std::string&, const std::string&) override { return true; }
    bool AddTree(const std::string&, const std::string&) override { return true; }
    int64_t CountEntries() override { return 1; }
    bool StartWrite() override { return true; }
    int64_t BytesToWrite() override { return 0; }
    int64_t BytesWritten() override { return 0; }
    // This speed is what the log test looks for.
    int64_t WriteSpeed() override { return 5540; }
    bool Busy() override { return false; }
    void Abort() override {}
    std::string Error() override { return error; }
    void Release(bool) override {}
    bool erasable = false, ready = true;
    std::string error;
    std::vector<bool> erased;
};

TEST_F(DiscRunTest, TheEraseStepWarnsOnAWriteOnceDiscAndCountsAFailedErase) {
    task.FGeneral.EraseCD = true;
    task.FGeneral.QuickErase = false;
    entry.Engine().PrepareThread();
    entry.Engine().AttachRunLists();
    // A write-once disc is not erased and adds no error, only a logged note. An erasable one gets
    // a full erase, since QuickErase is false, and its error text adds one to the error count.
    for (const bool erasable : {false, true}) {
        auto fake = std::make_unique<FakeWriter>();
        FakeWriter& writer = *fake;
        writer.erasable = erasable;
        writer.error = erasable ? "medium error" : "";
        DiscBurn burn(entry.Engine(), std::move(fake));
        ASSERT_TRUE(burn.PrepareWriter());
        // Taken anew in each pass, because the count carries over between passes.
        const int32_t errors = entry.Engine().FErrorCount;
        burn.EraseIfRequested();
        EXPECT_EQ(writer.erased, erasable ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_EQ(entry.Engine().FErrorCount, errors + (erasable ? 1 : 0));
    }
    const std::string log = test::ReadFile(task.Log().FileName());
    EXPECT_NE(log.find(Msg("_DiskNotErasable")), std::string::npos) << log;
    EXPECT_NE(log.find("medium error"), std::string::npos) << log;
}

TEST_F(DiscRunTest, TheLogSaysTheSpeedTheDriveWritesAt) {
    entry.Engine().PrepareThread();
    entry.Engine().AttachRunLists();
    DiscBurn burn(entry.Engine(), std::make_unique<FakeWriter>());
    ASSERT_TRUE(burn.PrepareWriter());
    // Writing a list logs the device's name and speed.
    burn.BurnList({source}, false, false);
    EXPECT_NE(test::ReadFile(task.Log().FileName()).find("fake with speed: 5540 kB/s"),
              std::string::npos);
}

TEST_F(DiscRunTest, WithoutTheDeviceLayerTheUserIsToldAndNoWriterIsReady) {
    auto fake = std::make_unique<FakeWriter>();
    // With the layer not ready, PrepareWriter fails and the user gets one message.
    fake->ready = false;
    DiscBurn burn(entry.Engine(), std::move(fake));
    EXPECT_FALSE(burn.PrepareWriter());
    EXPECT_EQ(host.messages, std::vector<std::string>{Msg("_ErrInitASPI")});
}

TEST_F(DiscRunTest, AStopDuringWritingAbortsAndTheRunEndsWithItsReport) {
    Run();
    ASSERT_EQ(Sessions(image), 1);
    // 96 << 20 is 100,663,296 bytes, enough to leave writing in progress when the stop comes.
    test::WriteFile(source + "/big.bin", std::string(96 << 20, 'x'));
    host.stopWhileBurning = true;
    Run();
    EXPECT_EQ(host.status, WithoutLeadingBlanks(Msg("_Stopped")));
    // The stopped write adds no session, and big.bin is on neither.
    EXPECT_EQ(Sessions(image), 1) << "the earlier session stays";
    EXPECT_EQ(Listing(image).find("big.bin"), std::string::npos);
}

TEST_F(DiscRunTest, WithoutAWriterTheRunDoesNotStart) {
    EXPECT_EQ(WriterDevice(), "stdio:" + image);
    // An empty variable gives "none": the run fails to prepare, reports errors and creates no
    // image.
    test::ScopedEnv none("KELVOBACKUP_BURNER", "");
    EXPECT_EQ(WriterDevice(), "none") << "the editor leaves CD/DVD off";
    Run();
    EXPECT_EQ(host.status, Msg("_Operation") + Msg("_FinishedWithErrors"));
    EXPECT_NE(test::ReadFile(task.Log().FileName()).find(Msg("_CantPrepare")), std::string::npos);
    EXPECT_FALSE(test::Exists(image));
}
