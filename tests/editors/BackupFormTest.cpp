/*
 * Tests the backup editor's rules as free functions over a KBT task. A task starts on a local
 * folder, and each call (ChooseDestination, ChooseCompression, SetSplit, ChooseSecurity and the
 * rest) writes the task's fields directly. OptionsOf, SummaryOf, PanelsOf and NotificationOf read
 * those fields back as what the form shows, so each test makes a change and then checks both the
 * stored fields and the view. Several tests depend on the order of calls, because one setting
 * clears or locks another.
 */
#include "editors/BackupForm.h"
#include "support/TestEnvironment.h"
#include "task/KBT.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::BackupForm;

namespace {

// The fixture gives each test a task named "Docs" kept in a fresh temporary tasks folder. The
// trailing slash is part of the folder string the task is built with.
class BackupFormTest : public ::testing::Test {
protected:
    std::string tasks = test::MakeTempFolder("tasks") + "/";
    KBT task{tasks, "Docs"};

    // Puts the task on a local folder. The true flag is the one the tests pass for a new task, and
    // false is used for an existing one. The expectations in
    // ANewTaskOnAFolderStartsPlainAndIncremental hold right after this.
    void SetUp() override {
        task.FGeneral.Type = 0;
        task.FGeneral.ArchiveFolderName = "Docs";
        task.FDestination.Folder.SetPath("/home/ann/Backup"); // the caller's default
        ChooseDestination(task, kLocalFolder, true, "/home/ann/Backup");
    }
};

} // namespace

// Sizes use binary units and accept a comma as the decimal mark. For example, "1.44 MB" is 1.44 ×
// 1048576 = 1509949.44, which becomes 1509949, and "1,5 kb" is 1.5 × 1024 = 1536. An unknown unit
// keeps the bare number, as with "12 parsecs" giving 12. No number, or a value too large for 64
// bits, gives 0.
TEST(BackupFormSizes, SplitSizesTypedOrChosenAreBytes) {
    const struct {
        const char* text;
        uint64_t bytes;
    } rows[] = {
        {"100 MB", 104857600},
        {"1000", 1000},
        {"1.44 MB", 1509949},
        {"4.5 GB", 4831838208},
        {"650 MB", 681574400},
        {"1,5 kb", 1536},
        {"2 TB", 2199023255552},
        {"12 parsecs", 12},
        {"", 0},
        {"MB", 0},
        {"99999999999999999999 TB", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ParseSplitSize(row.text), row.bytes) << row.text;
    // Every non-empty preset in the split list must parse to more than a million bytes. An empty
    // entry is skipped, since it parses to 0.
    for (const std::string& choice : SplitSizeChoices()) {
        if (!choice.empty()) {
            EXPECT_GT(ParseSplitSize(choice), 1000000u) << choice;
        }
    }
}

// The input is in kilobytes. Below 1024 it is shown as "KB"; above that it is divided by 1024 per
// step, with at most two decimals and trailing zeros dropped. For example, 1059062 / 1048576 =
// 1.0100 gives "1.01 Gb", and 1048576 gives "1 Gb". The second argument is the decimal mark.
TEST(BackupFormSizes, DataSizeInKbMbAndGb) {
    EXPECT_EQ(DataSizeText(0, '.'), "0 KB");
    EXPECT_EQ(DataSizeText(1023, '.'), "1023 KB");
    EXPECT_EQ(DataSizeText(1536, ','), "1,5 Mb");
    EXPECT_EQ(DataSizeText(1048576, '.'), "1 Gb");
    EXPECT_EQ(DataSizeText(1048576 + 10486, '.'), "1.01 Gb");
}

// A folder belongs to the drive with the longest mount point that is a whole-segment prefix of it.
// "/USB/inner/x" picks row 1 over row 0, and "/USB2/x" matches nothing because "USB2" is not
// "USB". The trailing slash on row 2's mount point still matches the bare folder.
TEST(BackupFormDrives, TheFolderPicksTheDriveItLiesOn) {
    std::vector<TDriveRow> rows(3);
    rows[0].MountPoint = "/media/ann/USB";
    rows[1].MountPoint = "/media/ann/USB/inner";
    rows[2].MountPoint = "/media/ann/CARD/";
    EXPECT_EQ(DriveOfFolder(rows, "/media/ann/USB/Backups"), 0u);
    EXPECT_EQ(DriveOfFolder(rows, "/media/ann/USB/inner/x"), 1u);
    EXPECT_EQ(DriveOfFolder(rows, "/media/ann/CARD"), 2u);
    EXPECT_EQ(DriveOfFolder(rows, "/media/ann/USB2/x"), std::nullopt);
    EXPECT_EQ(DriveOfFolder(rows, ""), std::nullopt);
    // Each drive kind hides the other kind from its drive list through these option bits.
    EXPECT_TRUE(DriveOptionsFor(kOpticalDisc) & doNoFloppy);
    EXPECT_FALSE(DriveOptionsFor(kOpticalDisc) & doNoCDROM);
    EXPECT_TRUE(DriveOptionsFor(kRemovableDisk) & doNoCDROM);
    EXPECT_FALSE(DriveOptionsFor(kRemovableDisk) & doNoFloppy);
}

TEST_F(BackupFormTest, ANewTaskOnAFolderStartsPlainAndIncremental) {
    const OptionsView view = OptionsOf(task);
    EXPECT_FALSE(view.Zip);
    EXPECT_TRUE(view.Incremental);
    EXPECT_TRUE(view.HistoryBoxes);
    EXPECT_EQ(task.FDestination.Folder.FullName(), "/home/ann/Backup");
    const Summary summary = SummaryOf(task);
    EXPECT_EQ(summary.Destination, "Local");
    EXPECT_EQ(summary.Compression, "No");
    EXPECT_EQ(summary.Type, "Replace");
}

// While the set's name equals the task's name, renaming the task renames the set (Docs, then
// Docs2, then Documents). A set given its own name stays unchanged.
TEST_F(BackupFormTest, TheSetsNameFollowsTheTasksUntilItIsMadeAnother) {
    SetName(task, "Docs2");
    SetName(task, "Documents");
    EXPECT_EQ(task.FGeneral.ArchiveFolderName, "Documents");
    task.FGeneral.ArchiveFolderName = "Mine";
    SetName(task, "Papers");
    EXPECT_EQ(task.FGeneral.ArchiveFolderName, "Mine");
    EXPECT_EQ(SummaryOf(task).Name, "Papers");
    // A task that has run keeps its set where its backups are.
    task.FGeneral.ArchiveFolderName = task.FGeneral.Name;
    task.FGeneral.LastRunTime = "14/12/2026 09:00:00";
    SetName(task, "Letters");
    EXPECT_EQ(task.FGeneral.ArchiveFolderName, "Papers");
}

TEST_F(BackupFormTest, FtpAndDiscsTakeAZipAndADiscSplitsAt650Mb) {
    ChooseDestination(task, kFtpServer, true, "/x");
    EXPECT_TRUE(task.FDestination.archive);
    EXPECT_EQ(task.FGeneral.ItemCollision, "full");
    EXPECT_FALSE(OptionsOf(task).HistoryBoxes);
    ASSERT_TRUE(task.FDestination.Folder.Endpoint.Ftp);
    EXPECT_TRUE(PanelsOf(kFtpServer).Ftp);
    EXPECT_FALSE(PanelsOf(kFtpServer).Folder);

    // A disc splits the archive into 650 << 20 = 681574400-byte volumes, shown as "650 MB".
    // Leaving FTP also drops the Ftp endpoint.
    ChooseDestination(task, kOpticalDisc, true, "/x");
    EXPECT_TRUE(task.FDestination.Archive.FSplit);
    EXPECT_EQ(task.FDestination.Archive.FSplitSize, 650u << 20);
    EXPECT_EQ(OptionsOf(task).SplitText, "650 MB");
    EXPECT_FALSE(task.FDestination.Folder.Endpoint.Ftp);

    // An existing ZIP task without volumes gets them on a disc too.
    ChooseDestination(task, kLocalFolder, false, "/x");
    SetSplit(task, false, "");
    ChooseDestination(task, kOpticalDisc, false, "/x");
    EXPECT_TRUE(task.FDestination.Archive.FSplit);
}

// Once a ZIP is chosen, turning on incremental or differential returns the refusal text and leaves
// both off.
TEST_F(BackupFormTest, IncrementalAndDifferentialRefuseAZip) {
    ChooseCompression(task, true);
    EXPECT_EQ(task.FGeneral.ItemCollision, "full");
    EXPECT_EQ(SetIncremental(task, true), NoIncrementalWithZipText());
    EXPECT_EQ(SetDifferential(task, true), NoIncrementalWithZipText());
    EXPECT_FALSE(OptionsOf(task).Incremental);
    EXPECT_FALSE(OptionsOf(task).HistoryBoxes);

    // Differential implies incremental, so the view shows both. Turning differential off falls
    // back to "version" collisions, and turning incremental off then gives "full" with
    // Complementary cleared.
    ChooseCompression(task, false);
    EXPECT_EQ(SetDifferential(task, true), std::nullopt);
    EXPECT_EQ(task.FGeneral.ItemCollision, "full");
    EXPECT_TRUE(task.FGeneral.Complementary);
    EXPECT_TRUE(OptionsOf(task).Incremental) << "differential checks incremental";
    EXPECT_TRUE(OptionsOf(task).Differential);
    SetDifferential(task, false);
    EXPECT_EQ(task.FGeneral.ItemCollision, "version");
    SetIncremental(task, false);
    EXPECT_EQ(task.FGeneral.ItemCollision, "full");
    EXPECT_FALSE(task.FGeneral.Complementary);
}

// Each row starts from an uncompressed task and applies one change that needs a ZIP. The row's
// security value is what that change leaves: quality sets none, while a typed password picks
// "Zip".
TEST_F(BackupFormTest, EncryptionQualityAndPasswordsSelectAZip) {
    const struct {
        const char* what;
        void (*change)(KBT&);
        const char* security;
    } rows[] = {
        {"quality", [](KBT& t) { SetQuality(t, 3); }, ""},
        {"zip password", [](KBT& t) { ChooseSecurity(t, "Zip"); }, "Zip"},
        {"AES", [](KBT& t) { ChooseSecurity(t, "AES"); }, "AES"},
        {"a password typed", [](KBT& t) { PasswordTyped(t); }, "Zip"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ChooseCompression(task, false);
        row.change(task);
        EXPECT_TRUE(task.FDestination.archive);
        EXPECT_EQ(task.FDestination.Archive.FSecurity, row.security);
    }
    // Turning compression off clears the password, the security choice and self-extraction
    // together, so the summary reads "No".
    task.FDestination.Archive.FPassword = "secret";
    SetSelfExtracting(task, true);
    ChooseCompression(task, false);
    EXPECT_TRUE(task.FDestination.Archive.FPassword.empty());
    EXPECT_TRUE(task.FDestination.Archive.FSecurity.empty());
    EXPECT_FALSE(task.FDestination.Archive.FSelfExtracting);
    EXPECT_EQ(SummaryOf(task).Security, "No");
    EXPECT_EQ(PasswordProblem("a", "b"), "Passwords aren't identical!");
    EXPECT_EQ(PasswordProblem("a", "a"), std::nullopt);
}

// Self-extraction and split volumes exclude each other. Whichever is set last wins and clears the
// other, and the split size is reset to 0.
TEST_F(BackupFormTest, SelfExtractingAndSplitExcludeEachOther) {
    ChooseCompression(task, true);
    SetSplit(task, true, "100 MB");
    EXPECT_EQ(task.FDestination.Archive.FSplitSize, 104857600u);
    SetSelfExtracting(task, true);
    EXPECT_FALSE(task.FDestination.Archive.FSplit);
    EXPECT_EQ(task.FDestination.Archive.FSplitSize, 0u);
    SetSplit(task, true, "1 GB");
    EXPECT_FALSE(task.FDestination.Archive.FSelfExtracting);
    EXPECT_TRUE(OptionsOf(task).SplitList);
    // An encrypted container is built whole: choosing it ends the split,
    // which stays off (the box greyed) while it encrypts.
    ChooseSecurity(task, "AES");
    EXPECT_FALSE(task.FDestination.Archive.FSplit);
    EXPECT_FALSE(OptionsOf(task).SplitBox);
    SetSplit(task, true, "1 GB");
    EXPECT_FALSE(task.FDestination.Archive.FSplit);
    // A disc normally forces volumes, but not while AES is chosen.
    ChooseDestination(task, kOpticalDisc, true, "");
    EXPECT_FALSE(task.FDestination.Archive.FSplit) << "nor on a disc";
    ChooseSecurity(task, "Zip");
    EXPECT_TRUE(OptionsOf(task).SplitBox);
}

// With history stacking on, the keep-last box replaces the history boxes. The stored purge count
// is 0 when keep-last is off, and the view then shows 3.
TEST_F(BackupFormTest, StackingEnablesKeepTheLast) {
    ChooseHistory(task, true);
    OptionsView view = OptionsOf(task);
    EXPECT_TRUE(view.KeepLastBox);
    EXPECT_FALSE(view.HistoryBoxes);
    SetKeepLast(task, true, 5);
    EXPECT_EQ(task.FGeneral.purge, 5);
    EXPECT_TRUE(OptionsOf(task).PurgeNumber);
    SetKeepLast(task, false, 5);
    EXPECT_EQ(task.FGeneral.purge, 0);
    EXPECT_EQ(OptionsOf(task).Purge, 3) << "the number shows 3 when none is kept";
    ChooseHistory(task, false);
    EXPECT_FALSE(OptionsOf(task).KeepLastBox);
    EXPECT_EQ(SummaryOf(task).Type, "Replace");
}

// StartNotifications checks show and play for errors and warnings, and leaves the summary row off.
TEST_F(BackupFormTest, TheSummaryRowLocksTheOthersBoxes) {
    StartNotifications(task);
    EXPECT_TRUE(NotificationOf(task, kErrors).Show);
    EXPECT_TRUE(NotificationOf(task, kWarnings).Play);
    EXPECT_FALSE(NotificationOf(task, kSummary).On);

    // Checking email on the summary row also checks email for errors and warnings and locks those
    // boxes. Only the email column is locked, and the summary row's own box stays free.
    SetNotificationBox(task, kSummary, kEmail, true);
    EXPECT_TRUE(task.FGeneral.OnErrorEmail);
    EXPECT_TRUE(task.FGeneral.OnWarningEmail);
    EXPECT_TRUE(NotificationOf(task, kErrors).EmailLocked);
    EXPECT_FALSE(NotificationOf(task, kErrors).ShowLocked);
    EXPECT_FALSE(NotificationOf(task, kSummary).EmailLocked);
    SetNotificationBox(task, kSummary, kEmail, false);
    EXPECT_FALSE(NotificationOf(task, kErrors).EmailLocked);
    EXPECT_TRUE(task.FGeneral.OnErrorEmail) << "unlocked, still checked";

    // Turning off a whole row empties its show value and clears play and email.
    SetNotification(task, kErrors, false);
    EXPECT_EQ(task.FGeneral.OnErrorShow, "");
    EXPECT_FALSE(task.FGeneral.OnErrorPlay || task.FGeneral.OnErrorEmail);

    // Shut down and log off exclude each other, and the later call clears the earlier one.
    SetShutDown(task, true);
    SetLogOff(task, true);
    EXPECT_FALSE(task.FGeneral.ShutDown);
    SetShutDown(task, true);
    EXPECT_FALSE(task.FGeneral.LogOff);
}

// Each row switches to FTP first, so the destination kind really changes and the folder is reset
// to that kind's default. Only a local folder keeps the path passed in; LAN starts at "My Network
// Places", and drives start empty.
TEST_F(BackupFormTest, EachKindHasItsCaptionWordAndPanels) {
    const struct {
        int rb;
        const char* caption;
        const char* word;
        bool drives, credentials, removable, erase;
        const char* folder;
    } rows[] = {
        {kLocalFolder, "Backup to local Folder", "Local", false, false, false, false, "/b"},
        {kLanFolder, "Backup to Local Area Network (LAN Folder)", "LAN", false, true, false, false,
         "My Network Places"},
        {kRemovableDisk, "Backup to Removable Disk Device", "Removable", true, false, true, false,
         ""},
        {kOpticalDisc, "Backup to CD/DVD", "CD/DVD", true, false, false, true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        ChooseDestination(task, kFtpServer, false, "/b");
        ChooseDestination(task, row.rb, false, "/b");
        EXPECT_STREQ(KindOf(row.rb).Caption, row.caption);
        EXPECT_EQ(SummaryOf(task).Destination, row.word);
        const DestinationPanels panels = PanelsOf(row.rb);
        EXPECT_EQ(panels.Drives, row.drives);
        EXPECT_EQ(panels.Credentials, row.credentials);
        EXPECT_EQ(panels.RemovableBoxes, row.removable);
        EXPECT_EQ(panels.EraseBoxes, row.erase);
        EXPECT_EQ(task.FDestination.Folder.FullName(), row.folder);
        EXPECT_EQ(task.FDestination.Folder.Endpoint.Kind, row.rb);
    }
    // The same kind again keeps the folder the user chose.
    task.FDestination.Folder.SetPath("/chosen");
    ChooseDestination(task, kOpticalDisc, false, "/b");
    EXPECT_EQ(task.FDestination.Folder.FullName(), "/chosen");
}
