/*
 * Checks how TaskContents compares a task's sources with what its last backup holds. Each test
 * configures a task with Task(), runs a real backup with BackUp(), and often changes the source
 * with ChangeTheSource(). It then builds a TaskContents over the in-memory task and walks the
 * nodes through FindLocal, FindByNames and Expand, reading each node's state, sizes, times and
 * hints. The fixture gives every test fresh temporary folders for tasks, source, backup, a
 * file-backed registry and options. The last test checks the free helpers for size and time texts,
 * state colours and sort order on their own.
 */
#include "restore/TaskContents.h"

#include "app/Options.h"
#include "engine/Backup.h"
#include "log/MessageTable.h"
#include "platform/AutostartEntry.h"
#include "platform/posix/FileRegistryStore.h"
#include "sources/KelvoPlugin.h"
#include "support/FtpServer.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"
#include "util/TextReplace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;

namespace {

// Builds deterministic pseudo-random bytes from a linear congruential step with a fixed seed, so
// every run writes the same content. The split-archive case uses it to make the archive large
// enough to need volumes.
std::string Noise(size_t size) {
    std::string data(size, '\0');
    unsigned seed = 7;
    for (char& c : data) {
        seed = seed * 1103515245 + 12345;
        // Takes the bits from 16 up and truncates them to a char, because the low bits of such a
        // step repeat with a short period.
        c = static_cast<char>(seed >> 16);
    }
    return data;
}

// Keeps only the task status from the report sent at the end of a run, so BackUp can assert that
// the run succeeded.
struct ReportHost : test::QuietRunHost {
    std::string status;
    void RunEnded(TBackup&, const ReportOutcome& report) override { status = report.TaskStatus; }
};

// Sets both the access and the modification time to the same whole second. The zero flags follow a
// symlink, and a failure names the path in the test output.
void SetTime(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Each member makes its own temporary folder when the fixture is built. The tasks folder keeps a
// trailing slash, and the registry store keeps its user and system data as two files in one
// folder.
class TaskContentsTest : public ::testing::Test {
protected:
    std::string tasks = test::MakeTempFolder("tasks") + "/";
    std::string source = test::MakeTempFolder("source");
    std::string backup = test::MakeTempFolder("backup");
    std::string registryFolder = test::MakeTempFolder("registry");
    FileRegistryStore registry{registryFolder + "/user", registryFolder + "/system"};
    TOptions options{test::MakeTempFolder("options"), "ann", TheAutostartEntry()};
    // The environment holds a pointer to options, and members are built in declaration order, so
    // options must stay declared above it.
    TaskEnvironment environment{tasks, {}, &SystemClock(), &options};

    void SetUp() override {
        // The temporary path is set here, after the options object already exists.
        options.TemporaryPath = test::MakeTempFolder("temporary");
        MakeSource();
    }

    // Points source at a fresh folder on each call, so every loop pass starts from the same three
    // files. The byte counts matter to the tests: a.txt holds 5 bytes and gone.log holds 15.
    void MakeSource() {
        source = test::MakeTempFolder("source");
        ::mkdir((source + "/sub").c_str(), 0755);
        test::WriteFile(source + "/a.txt", "alpha");
        test::WriteFile(source + "/gone.log", "will be deleted");
        test::WriteFile(source + "/sub/c.txt", "gamma");
        // An odd second: a ZIP member's DOS time cannot hold it.
        SetTime(source + "/sub/c.txt", 1700000001);
    }

    // Makes a task that backs up the whole source folder into the backup folder under the name
    // "Set". A dtype of 0 gives plain copies, so the backup is a "Set" folder; any other dtype
    // also switches the archive flag on, and the archive forms in these tests write "Set.zip". The
    // "*.tmp" mask is what makes scratch.tmp count as excluded.
    std::unique_ptr<TBackup> Task(const std::string& name, int dtype) {
        auto entry = std::make_unique<TBackup>(tasks, name, environment);
        KBT& task = entry->Task();
        task.FGeneral.Type = 0;
        task.FGeneral.ArchiveFolderName = "Set";
        task.FDestination.Folder.SetPath(backup);
        task.FDestination.dtype = dtype;
        task.FDestination.archive = dtype != 0;
        task.FSource.ExclusionMask = "*.tmp";
        task.FSource.Folders.push_back(std::make_unique<TDir>(1));
        task.FSource.Folders.back()->SetPath(source);
        return entry;
    }

    // Saves the task file before the run, waits until the engine is idle, and fails unless the
    // reported status is the translated "_Successful" text.
    void BackUp(TBackup& entry) {
        ReportHost host;
        ASSERT_TRUE(entry.Task().Save(false));
        entry.Engine().SetHost(&host);
        entry.StartRun();
        entry.Engine().WaitIdle();
        // The host is local to this method, so the engine is detached from it before it is
        // destroyed.
        entry.Engine().SetHost(nullptr);
        ASSERT_EQ(host.status, Msg("_Successful"));
    }

    // After the backup: one file changed, one deleted, one new, one excluded.
    void ChangeTheSource() {
        // The new content is 17 bytes against the 5 that were backed up, so the sizes differ for
        // a.txt.
        test::WriteFile(source + "/a.txt", "alpha, longer now");
        ::unlink((source + "/gone.log").c_str());
        test::WriteFile(source + "/new.txt", "new");
        test::WriteFile(source + "/scratch.tmp", "temporary");
    }

    // Joins the child names with commas in their stored order, so a comparison also checks the
    // order.
    static std::string Names(const ContentsNode& node) {
        std::string names;
        for (const auto& child : node.Children)
            names += (names.empty() ? "" : ",") + child->Name;
        return names;
    }
};

} // namespace

TEST_F(TaskContentsTest, FilesAreComparedWithTheLastBackupAsPlainCopiesOrAnArchive) {
    // Plain copies, an archive, and an archive split in volumes.
    for (const int form : {0, 1, 2}) {
        SCOPED_TRACE(form);
        // A fresh backup folder and source for each form keeps one pass from seeing another pass's
        // output.
        backup = test::MakeTempFolder("backup");
        MakeSource();
        // Form 0 writes plain copies; forms 1 and 2 both use archive dtype 1, and form 2 adds
        // splitting below.
        auto entry = Task("Compared" + std::to_string(form), form == 0 ? 0 : 1);
        if (form == 2) {
            // 200000 bytes with a 65536-byte split size means the archive cannot fit in one
            // volume, so at least "Set.z01" must appear.
            test::WriteFile(source + "/noise.bin", Noise(200000));
            entry->Task().FDestination.Archive.FSplit = true;
            entry->Task().FDestination.Archive.FSplitSize = 65536;
        }
        BackUp(*entry);
        if (form == 2) {
            ASSERT_TRUE(test::Exists(backup + "/Set.z01")) << "volumes were made";
        }
        ChangeTheSource();
        // Built after the source changed, so it compares the current files with the stored ones.
        TaskContents contents(entry->Task(), environment, registry);
        EXPECT_EQ(Names(contents.Root()), "Files & Folders,Registry Keys,Mails,User Settings");
        ContentsNode* folder = contents.FindLocal(source);
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->Kind, ContentsKind::Folder);
        contents.Expand(*folder);
        // The folder comes first, then the files sorted by name, and noise.bin falls between
        // new.txt and scratch.tmp. The deleted gone.log is listed from the backup, and the
        // excluded scratch.tmp from the source.
        EXPECT_EQ(Names(*folder), std::string("sub,a.txt,gone.log,new.txt,") +
                                      (form == 2 ? "noise.bin," : "") + "scratch.tmp")
            << "folders first, each name once";
        // A size of -1 means the file is absent on that side. The changed a.txt has state 5 with
        // 17 local bytes against 5 stored. gone.log exists only in the backup with 15 bytes.
        // new.txt and the masked scratch.tmp exist only in the source, with states 1 and 14.
        const struct {
            const char* name;
            int state;
            int64_t localSize, storedSize;
            const char* hint;
        } expected[] = {{"a.txt", 5, 17, 5, ""},
                        {"gone.log", 2, -1, 15, "this file is missing in source"},
                        {"new.txt", 1, 3, -1, "this file is missing in destination"},
                        {"scratch.tmp", 14, 9, -1, ""}};
        for (const auto& row : expected) {
            SCOPED_TRACE(row.name);
            const ContentsNode* file = folder->Child(ContentsKind::File, row.name);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->State, row.state);
            EXPECT_EQ(file->LocalSize, row.localSize);
            EXPECT_EQ(file->StoredSize, row.storedSize);
            EXPECT_EQ(file->Hint, row.hint);
        }
        // c.txt was never changed, but its time is an odd second that an archive member can only
        // hold rounded, so the comparison must accept that rounding for forms 1 and 2.
        const ContentsNode* same = contents.FindLocal(source + "/sub/c.txt");
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(same->State, 78) << "same size and time, also through a DOS time";
        EXPECT_EQ(ContentsText(*same, kColStatus), "Identical");
        EXPECT_EQ(ContentsText(*same, kColLocalTime), ContentsTimeText(same->LocalTime));
        // The stored time is read from the backup itself, so a zero value would mean nothing was
        // read.
        EXPECT_NE(same->StoredTime, 0);
        EXPECT_TRUE(contents.Warnings().empty());
        // A path outside every source has no node.
        EXPECT_EQ(contents.FindLocal("/nowhere/else"), nullptr);
    }
}

TEST_F(TaskContentsTest, LinksAreComparedAsTheLinksTheBackupHolds) {
    for (const int form : {0, 1}) {
        SCOPED_TRACE(form);
        backup = test::MakeTempFolder("backup");
        MakeSource();
        // One link points to an absolute path that does not exist, the other to a.txt relative to
        // its own folder. Both must show as files marked Identical, so the link itself is compared
        // rather than its target.
        ASSERT_EQ(::symlink("/nowhere/target", (source + "/dangling").c_str()), 0);
        ASSERT_EQ(::symlink("a.txt", (source + "/good").c_str()), 0);
        auto entry = Task("Links" + std::to_string(form), form);
        BackUp(*entry);
        TaskContents contents(entry->Task(), environment, registry);
        ContentsNode* folder = contents.FindLocal(source);
        ASSERT_NE(folder, nullptr);
        contents.Expand(*folder);
        for (const char* name : {"dangling", "good"}) {
            SCOPED_TRACE(name);
            const ContentsNode* link = folder->Child(ContentsKind::File, name);
            ASSERT_NE(link, nullptr) << "a link whose target is gone is still there";
            EXPECT_EQ(ContentsText(*link, kColStatus), "Identical");
        }
    }
}

TEST_F(TaskContentsTest, AnOlderStackedSetIsReadWhenTheNewestIsGoneAndADamagedOneIsSaid) {
    const struct {
        int dtype;
        const char* made; // what the run made, renamed to the older stack's name
        const char* older;
        bool damage;
    } cases[] = {{0, "Set", "Set Monday", false},
                 {1, "Set.zip", "Set Monday.zip", false},
                 {1, "Set.zip", "Set Monday.zip", true}};
    for (const auto& row : cases) {
        // The trace names the older set and whether it was damaged, so a failure shows which row
        // it came from.
        SCOPED_TRACE(row.older + std::string(row.damage ? " damaged" : ""));
        backup = test::MakeTempFolder("backup");
        // Every row reuses the name "Stacked" and saves over the same task file.
        auto entry = Task("Stacked", row.dtype);
        BackUp(*entry);
        // Renaming the output makes the only backup on disk look like the older "Monday" stack.
        ASSERT_EQ(::rename((backup + "/" + row.made).c_str(), (backup + "/" + row.older).c_str()),
                  0);
        if (row.damage)
            ::truncate((backup + "/" + row.older).c_str(), 40);
        // The stack settings change only in memory after the run, and TaskContents is given this
        // in-memory task.
        KBT& task = entry->Task();
        task.FGeneral.SetCollision = "stack";
        task.FDestination.Stacks = {"Monday", "Tuesday"};
        TaskContents contents(task, environment, registry);
        ContentsNode* same = contents.FindLocal(source + "/sub/c.txt");
        ASSERT_NE(same, nullptr);
        ASSERT_FALSE(contents.Warnings().empty());
        // A damaged older set leaves c.txt at state 1, the same as a file that was never backed
        // up, and the last warning says the set cannot be read. Otherwise the Monday set is read
        // and c.txt is Identical, and the single warning names Tuesday, which is the newest stack
        // but is missing.
        if (row.damage) {
            EXPECT_EQ(same->State, 1);
            EXPECT_NE(contents.Warnings().back().find("cannot be read"), std::string::npos)
                << contents.Warnings().back();
        } else {
            EXPECT_EQ(same->State, 78);
            EXPECT_EQ(contents.Warnings(), std::vector<std::string>{ReplaceAll(
                                               Msg("_LastStackNotFound"), "%s", "Tuesday")});
        }
    }
}

TEST_F(TaskContentsTest, AnFtpTaskIsComparedWithTheListingSavedByItsLastRun) {
    const std::string served = test::MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    test::FtpServer server(served);
    auto entry = Task("Remote", 1);
    KBT& task = entry->Task();
    // The chained assignment sets both the destination's rb field and the endpoint kind to the FTP
    // server.
    task.FDestination.rb = task.FDestination.Folder.Endpoint.Kind = kFtpServer;
    task.FDestination.Folder.Endpoint.Ftp = server.Connection("base");
    task.FDestination.Folder.SetPath("/base");
    BackUp(*entry);
    // The archive lands in the served folder, so the run really went through the server.
    ASSERT_TRUE(test::Exists(served + "/base/Set.zip"));
    ChangeTheSource();
    TaskContents contents(task, environment, registry);
    ContentsNode* folder = contents.FindLocal(source);
    ASSERT_NE(folder, nullptr);
    contents.Expand(*folder);
    // The states match those of the local archive case, although the comparison uses the listing
    // saved by the run.
    EXPECT_EQ(folder->Child(ContentsKind::File, "a.txt")->State, 5);
    EXPECT_EQ(folder->Child(ContentsKind::File, "gone.log")->State, 2);
    EXPECT_EQ(folder->Child(ContentsKind::File, "new.txt")->State, 1);
    EXPECT_EQ(contents.FindLocal(source + "/sub/c.txt")->State, 78);
    EXPECT_NE(contents.StoredSource().find("the FTP server is not asked"), std::string::npos)
        << "a listing that may be out of date says so";
}

TEST_F(TaskContentsTest, ABackupThatIsGoneIsSaidAndPathsAreTakenAsTheyLead) {
    auto entry = Task("Vanished", 0);
    BackUp(*entry);
    {
        TaskContents contents(entry->Task(), environment, registry);
        // The ".." is resolved first, so the node found is source/a.txt itself.
        ContentsNode* file = contents.FindLocal(source + "/sub/../a.txt");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Path, source + "/a.txt");
        // With plain copies, the stored source is the "Set" folder in the backup.
        EXPECT_EQ(contents.StoredSource(), backup + "/Set");
        EXPECT_TRUE(contents.Warnings().empty());
    }
    // The first TaskContents ends with its block before the backup is moved. After the move, a new
    // one finds no backup and shows every file as New (state 1), with an empty stored source and
    // one warning naming the expected path.
    ASSERT_EQ(::rename((backup + "/Set").c_str(), (backup + "/Moved").c_str()), 0);
    TaskContents contents(entry->Task(), environment, registry);
    EXPECT_EQ(contents.FindLocal(source + "/a.txt")->State, 1);
    EXPECT_EQ(contents.StoredSource(), "");
    EXPECT_EQ(contents.Warnings(),
              std::vector<std::string>{"No backup was found at " + backup +
                                       "/Set: what the task takes shows as New."});
}

TEST_F(TaskContentsTest, SourcesRegistryKeysAndPlugInsMakeTheBranches) {
    auto entry = Task("Everything", 0);
    KBT& task = entry->Task();
    task.FSource.Folders.push_back(std::make_unique<TDir>(1));
    // The second source folder lies below the first, so it joins the first folder's tree instead
    // of adding a node of its own.
    task.FSource.Folders.back()->SetPath(source + "/sub"); // below the other: no second node
    task.FSource.Files.push_back(std::make_unique<TFis>(1));
    task.FSource.Files.back()->SetPath(test::TestRoot() + "/single.txt");
    // The single file is written only after the task is configured, and it is never backed up.
    test::WriteFile(test::TestRoot() + "/single.txt", "one");
    ASSERT_TRUE(registry.CreateKey(RegRoot::CurrentUser, "Software\\Maker\\Beta"));
    ASSERT_TRUE(registry.CreateKey(RegRoot::CurrentUser, "Software\\Maker\\Alpha\\Deep"));
    // The created keys Beta and Alpha\Deep sit below the key this registry source names.
    task.FSource.Registry.Add({"Maker", "", "HKEY_CURRENT_USER\\Software\\Maker"});
    TKelvoPluginsCollection plugins;
    auto mail = std::make_unique<TKelvoPlugin>();
    // The plug-in text gives the id "{mail}", the item name "Mails", the hint, the author "Mailer"
    // and the category "Email". The node text "Mailer - Mails" below is built from the author and
    // the item name.
    mail->LoadFromString(
        "<plugin><g>{mail}</g><u/><i>Mails</i><u/><h>Letters and folders</h><a>Mailer</a>"
        "<o>5</o><c>Email</c></plugin>",
        registry);
    plugins.Add(std::move(mail));
    environment.Plugins = &plugins;
    // The "{mail}" entry has one item and one id/name pair. The "{gone}" id matches no plug-in in
    // the collection.
    task.FSource.Plugins = {{"{mail}", {"Personal?/home/ann/mail.pst"}, {{"id1", "Ann"}}},
                            {"{gone}", {}, {}}};

    TaskContents contents(task, environment, registry);
    // The root's children are, in order, Files & Folders, Registry Keys, Mails and User Settings.
    ContentsNode& files = *contents.Root().Children[0];
    const ContentsNode* single = contents.FindLocal(test::TestRoot() + "/single.txt");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->State, 1) << "never backed up";
    EXPECT_EQ(contents.FindLocal(source + "/sub")->Kind, ContentsKind::Folder);
    // Finding the sub folder expanded its parent on the way down.
    EXPECT_FALSE(contents.FindLocal(source)->Children.empty()) << "expanded on the way";
    EXPECT_EQ(files.Children.size(), 1u) << "one tree from the top of every path";

    // The path is made of display names joined with '/', starting below the root.
    ContentsNode* key = contents.FindByNames("Registry Keys/HKEY_CURRENT_USER/Software/Maker");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Kind, ContentsKind::RegistryKey);
    EXPECT_TRUE(key->Children.empty()) << "live sub-keys only when expanded";
    contents.Expand(*key);
    // The live sub-keys come sorted, although Beta was created first.
    EXPECT_EQ(Names(*key), "Alpha,Beta");
    ContentsNode* deep =
        contents.FindByNames("Registry Keys/HKEY_CURRENT_USER/Software/Maker/Alpha");
    ASSERT_NE(deep, nullptr);
    // A key's Path is the full registry path with backslashes, starting at the root key name.
    EXPECT_EQ(deep->Path, "HKEY_CURRENT_USER\\Software\\Maker\\Alpha");
    contents.Expand(*deep);
    EXPECT_EQ(Names(*deep), "Deep");

    const ContentsNode& mails = *contents.Root().Children[2];
    ASSERT_EQ(mails.Children.size(), 1u);
    EXPECT_EQ(mails.Children[0]->Name, "Mailer - Mails");
    EXPECT_EQ(mails.Children[0]->Hint, "Letters and folders");
    // The names are sorted. "Personal" is the part of the item before its '?', and "Ann" comes
    // from the id/name pair.
    EXPECT_EQ(Names(*mails.Children[0]), "Ann,Personal");
    const ContentsNode& settings = *contents.Root().Children[3];
    ASSERT_EQ(settings.Children.size(), 1u);
    // The "{gone}" entry still gets a node, but that node is disabled.
    EXPECT_TRUE(settings.Children[0]->Disabled) << "a plug-in this program does not have";
}

TEST_F(TaskContentsTest, AnEncryptedTaskShowsOneLineAndFoldersOpenOnlyWhenAsked) {
    // No backup is run for this task: an encrypted archive setting alone makes the root show one
    // message line.
    auto encrypted = Task("Secret", 3);
    encrypted->Task().FDestination.Archive.FSecurity = "AES";
    TaskContents hidden(encrypted->Task(), environment, registry);
    ASSERT_EQ(hidden.Root().Children.size(), 1u);
    EXPECT_EQ(hidden.Root().Children[0]->Name,
              "Archive is encrypted. Items in backup are not visible.");

    // Many folders below the source: nothing below it is read until it is opened.
    for (int index = 0; index < 200; ++index)
        ::mkdir((source + "/sub/f" + std::to_string(index)).c_str(), 0755);
    // The plain task is made after the 200 folders exist, so they are part of its source.
    auto plain = Task("Plain", 0);
    TaskContents contents(plain->Task(), environment, registry);
    ContentsNode* folder = contents.FindLocal(source);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->Children.empty());
    EXPECT_TRUE(folder->Expandable);
    contents.Expand(*folder);
    ContentsNode* sub = folder->Child(ContentsKind::Folder, "sub");
    ASSERT_NE(sub, nullptr);
    // Each level is read only when it is expanded, so sub stays empty although it holds many
    // entries.
    EXPECT_TRUE(sub->Children.empty()) << "not listed before it is opened";
    contents.Expand(*sub);
    // 200 folders plus c.txt make 201 entries. The folders come first, with f0 at the front.
    EXPECT_EQ(sub->Children.size(), 201u);
    EXPECT_EQ(sub->Children.front()->Name, "f0");
}

TEST(ContentsNodeTest, TextsColoursAndOrder) {
    const struct {
        int64_t size;
        const char* text;
    } sizes[] = {{-1, ""},       {0, "0 KB"},    {1, "1 KB"},
                 {1023, "1 KB"}, {1024, "2 KB"}, {5 * 1024 * 1024, "5121 KB"}};
    for (const auto& row : sizes)
        EXPECT_EQ(ContentsSizeText(row.size), row.text) << row.size;
    // A zero time shows as empty text.
    EXPECT_EQ(ContentsTimeText(0), "");
    EXPECT_EQ(ColourOfState(1), ContentsColour::Red);
    EXPECT_EQ(ColourOfState(56), ContentsColour::Fuchsia);
    EXPECT_EQ(ColourOfState(14), ContentsColour::InactiveCaption);
    EXPECT_EQ(ColourOfState(78), ContentsColour::Normal);

    ContentsNode folder, small, large;
    folder.Kind = ContentsKind::Folder;
    folder.Name = "zeta";
    small.Kind = large.Kind = ContentsKind::File;
    small.Name = "b.txt";
    small.LocalSize = 10;
    large.Name = "a.txt";
    large.LocalSize = 20;
    for (bool ascending : {true, false}) {
        // A descending sort orders by the reverse answer; the folder stays first.
        const auto first = [&](const ContentsNode& a, const ContentsNode& b, int column) {
            return ascending ? ContentsLess(a, b, column, true) : ContentsLess(b, a, column, false);
        };
        EXPECT_TRUE(first(folder, small, kColName)) << ascending;
        EXPECT_FALSE(first(small, folder, kColName)) << ascending;
    }
    // By name, a.txt comes before b.txt, but by local size, 10 comes before 20. The two orders
    // disagree, so each result proves which column was used.
    EXPECT_TRUE(ContentsLess(large, small, kColName, true));
    EXPECT_TRUE(ContentsLess(small, large, kColLocalSize, true));
}
