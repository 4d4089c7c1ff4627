/*
 * Exercises the TBackups registry of backup tasks against real files in a fresh temporary install
 * folder. Covered are reading and writing the project file that lists task files, and creating,
 * duplicating, deleting, editing, renaming and importing tasks. Also covered are resetting a
 * task's history, log limits, and following changes made by a second registry. Most tests save
 * task files with MakeTask, list them with Project, then build a registry with Registry() and call
 * LoadProject before acting. RecordingHost stands in for the user interface: it logs each
 * notification in order and lets a test decide what an edit or wizard does.
 */
#include "engine/Backups.h"
#include "platform/AutostartEntry.h"
#include "platform/Environment.h"
#include "support/TestEnvironment.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Records what the registry asks of the user interface; its editor is a
// function the test sets.
class RecordingHost : public TaskRegistryHost {
public:
    // Each notification appends a short text to calls, so tests can compare the exact sequence,
    // e.g. "show Docs" then "show Mail" after a load.
    void ShowEntry(TBackup& entry) override { calls.push_back("show " + entry.Name()); }
    void RemoveEntry(TBackup& entry) override { calls.push_back("remove " + entry.Name()); }
    // The request is kept so tests can check its flags by call order. The answer comes from
    // editor, which may change the task in place before accepting. With no editor set the answer
    // is false, so every wizard or edit counts as cancelled.
    bool EditTask(TBackup& entry, const TaskEditRequest& request) override {
        requests.push_back(request);
        return editor ? editor(entry.Task()) : false;
    }
    // fromEditor only chooses which text is recorded; the entry itself is not looked at.
    void ScheduleSaved(TBackup&, bool fromEditor) override {
        calls.push_back(fromEditor ? "schedule from editor" : "schedule");
    }
    void StartupTasksChanged() override { calls.push_back("logon rule"); }
    std::function<bool(KBT&)> editor;
    std::vector<std::string> calls;
    std::vector<TaskEditRequest> requests;
};

// Each test gets its own install folder, so the counter, project and task files never carry over
// between tests.
class BackupsTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so home exists before tasks is built from it;
    // the trailing slash lets file names be appended directly.
    std::string home = test::MakeTempFolder("install") + "/";
    std::string tasks = home + "Tasks/";
    RecordingHost host;

    // The Tasks folder must exist before MakeTask or a registry writes task files into it.
    void SetUp() override { CreateFolders(tasks); }

    // Every call builds a new, independent registry over the same folders, which lets one test use
    // two registries as two programs sharing the files. The user name given here prefixes the
    // per-user counter and project files checked below.
    std::unique_ptr<TBackups> Registry() {
        return std::make_unique<TBackups>(home, "ann", TaskEnvironment{tasks, {}}, host);
    }
    // A saved task with the given name and destination folder.
    void MakeTask(const std::string& name, const std::string& destination = "/backups") {
        // Type 0 is the type the tests see on tasks made by NewBackupTask.
        KBT task(tasks, name);
        task.FGeneral.Type = 0;
        task.FDestination.Folder.SetPath(destination);
        ASSERT_TRUE(task.Save(false));
    }
    // Each name becomes a full path to a .kbt file in the Tasks folder. The trailing lower-case
    // <backup> element is there so the loaded names show that only <Backup> elements become
    // entries.
    void Project(const std::string& file, const std::vector<std::string>& names) {
        std::string text = "<XML><backups>";
        for (const std::string& name : names)
            text += "<Backup>" + tasks + name + ".kbt</Backup>";
        test::WriteFile(home + file, text + "<backup>ignored</backup></backups></XML>");
    }
};

// Collects each entry's FGeneral.Name in the registry's own order, which is the order the tests
// compare against.
std::vector<std::string> Names(const TBackups& registry) {
    std::vector<std::string> names;
    for (const auto& entry : registry.Items())
        names.push_back(entry->Task().FGeneral.Name);
    return names;
}

} // namespace

TEST_F(BackupsTest, TheSharedProjectFileIsReadUntilThePerUserOneIsWritten) {
    // The project lists three files but only two exist, so the load must skip the missing one and
    // keep the listed order of the rest.
    MakeTask("Docs");
    MakeTask("Mail");
    Project("KelvoBackup.prj", {"Docs", "Vanished", "Mail"});
    auto registry = Registry();
    registry->LoadProject(true);
    EXPECT_EQ(Names(*registry),
              (std::vector<std::string>{"Docs", "Mail"})); // a missing file is skipped
    EXPECT_EQ(host.calls, (std::vector<std::string>{"show Docs", "show Mail"}));
    // Saving writes the per-user project file, which from then on wins over the shared one.
    ASSERT_TRUE(registry->SaveProject());
    const std::string saved = test::ReadFile(home + "ann_KelvoBackup.prj");
    EXPECT_NE(saved.find("<Backup>" + tasks + "Docs.kbt</Backup>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Vanished"), std::string::npos);

    // The shared file now lists Docs alone, yet the new registry still finds Docs and Mail, which
    // can only have come from the per-user file written above.
    Project("KelvoBackup.prj", {"Docs"});
    auto later = Registry();
    later->LoadProject(false);
    EXPECT_EQ(Names(*later), (std::vector<std::string>{"Docs", "Mail"}));
}

TEST_F(BackupsTest, EveryEntryGetsAFreshGuidAndAReloadKeepsTheStoredOne) {
    MakeTask("Docs");
    Project("ann_KelvoBackup.prj", {"Docs"});
    // Two loads of the same task file give two different GUIDs, so the GUID is not yet stored in
    // the file that MakeTask wrote.
    auto first = Registry();
    first->LoadProject(false);
    auto second = Registry();
    second->LoadProject(false);
    const std::string guid = first->Items()[0]->Task().FGeneral.TaskGUID;
    EXPECT_EQ(guid.size(), 38u);
    EXPECT_NE(guid, second->Items()[0]->Task().FGeneral.TaskGUID);
    // Once the task is saved, Reload reads the GUID back from the file instead of making a new
    // one.
    ASSERT_TRUE(first->Items()[0]->Task().Save(false));
    first->Items()[0]->Reload();
    EXPECT_EQ(first->Items()[0]->Task().FGeneral.TaskGUID, guid);
}

TEST_F(BackupsTest, NewTasksProposeNamesFromOneCounter) {
    auto registry = Registry();
    std::vector<std::string> proposals;
    // The editor records each proposed name and destination and accepts it, so every call below
    // creates a task.
    host.editor = [&](KBT& task) {
        proposals.push_back(task.FGeneral.Name + " -> " + task.FDestination.Folder.FullName());
        return true;
    };
    ASSERT_TRUE(registry->NewBackupTask());
    ASSERT_TRUE(registry->NewBackupTask());
    TBackup* sync = registry->NewSyncTask();
    ASSERT_TRUE(sync);
    // Backup and sync tasks draw from one counter: 1 and 2 for the backups, 3 for the sync task.
    // The destination proposed is the Backup folder under home.
    EXPECT_EQ(proposals, (std::vector<std::string>{"MyBackup 1 -> " + home + "Backup",
                                                   "MyBackup 2 -> " + home + "Backup",
                                                   "MySync 3 -> " + home + "Backup"}));
    EXPECT_EQ(sync->Task().FGeneral.Type, 1);
    EXPECT_EQ(registry->Items()[0]->Task().FGeneral.Type, 0);
    // A creation date is set on a new backup task, while the sync task keeps 0.
    EXPECT_GT(registry->Items()[0]->Task().FGeneral.CreateDate, 40000);
    EXPECT_EQ(sync->Task().FGeneral.CreateDate, 0);
    EXPECT_TRUE(host.requests[0].NoCompression);
    EXPECT_TRUE(host.requests[2].Synchronization);
    // After three tasks, the counter file holds the next number, 4, followed by CRLF.
    EXPECT_EQ(test::ReadFile(home + "annCounter.txt"), "4\r\n");
    EXPECT_TRUE(test::Exists(tasks + "MySync 3.kbt"));
    EXPECT_NE(test::ReadFile(home + "ann_KelvoBackup.prj").find("MySync 3.kbt"), std::string::npos);
}

TEST_F(BackupsTest, ACounterThatIsNoNumberIsProposedAndKept) {
    // A counter that is not a number is put into the proposed name as it stands and written back
    // unchanged instead of being increased.
    test::WriteFile(home + "annCounter.txt", "abc\r\n");
    auto registry = Registry();
    host.editor = [](KBT&) { return true; };
    ASSERT_TRUE(registry->NewBackupTask());
    EXPECT_EQ(registry->Items()[0]->Task().FGeneral.Name, "MyBackup abc");
    EXPECT_EQ(test::ReadFile(home + "annCounter.txt"), "abc\r\n");
}

TEST_F(BackupsTest, ACancelledWizardWritesNothing) {
    auto registry = Registry();
    // No editor is set, so the wizard is cancelled: NewBackupTask returns null, and none of the
    // counter, project or task files may appear.
    EXPECT_EQ(registry->NewBackupTask(), nullptr);
    EXPECT_TRUE(registry->Items().empty());
    EXPECT_FALSE(test::Exists(home + "annCounter.txt"));
    EXPECT_FALSE(test::Exists(home + "ann_KelvoBackup.prj"));
    EXPECT_FALSE(test::Exists(tasks + "MyBackup 1.kbt"));
}

TEST_F(BackupsTest, DuplicateAppendsOnesUntilTheNameIsFree) {
    // Daily1 exists on disk without being registered, so the duplicate cannot take it either:
    // Daily becomes Daily1 (taken) and then Daily11 (free).
    MakeTask("Daily");
    MakeTask("Daily1");
    Project("ann_KelvoBackup.prj", {"Daily"});
    auto registry = Registry();
    registry->LoadProject(false);
    TBackup& original = *registry->Items()[0];
    TBackup* copy = registry->Duplicate(original);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Task().FGeneral.Name, "Daily11");
    // The copy gets its own archive folder named after it, while the original keeps "default", so
    // the two never mix their backups.
    EXPECT_EQ(copy->Task().FGeneral.ArchiveFolderName, "Daily11");
    EXPECT_EQ(original.Task().FGeneral.Name, "Daily");
    EXPECT_EQ(original.Task().FGeneral.ArchiveFolderName, "default"); // its backups stay put
    EXPECT_NE(copy->Task().FGeneral.TaskGUID, original.Task().FGeneral.TaskGUID);
    EXPECT_NE(test::ReadFile(home + "ann_KelvoBackup.prj").find("Daily11.kbt"), std::string::npos);
}

TEST_F(BackupsTest, DeleteRemovesTheTaskFilesButNothingElse) {
    MakeTask("Docs");
    // The .bdl, .log and .kbt.lock files share the task's name and are removed with it; the
    // .kbt.bak file must survive.
    test::WriteFile(tasks + "Docs.bdl", "x");
    test::WriteFile(tasks + "Docs.log", "x");
    test::WriteFile(tasks + "Docs.kbt.lock", "");
    test::WriteFile(tasks + "Docs.kbt.bak", "kept");
    Project("ann_KelvoBackup.prj", {"Docs"});
    auto registry = Registry();
    registry->LoadProject(false);
    EXPECT_TRUE(registry->Delete(registry->Items()[0].get()));
    // Deleting a null entry fails and changes nothing.
    EXPECT_FALSE(registry->Delete(nullptr));
    EXPECT_EQ(test::ListFolder(tasks), std::vector<std::string>{"Docs.kbt.bak"});
    EXPECT_EQ(test::ReadFile(home + "ann_KelvoBackup.prj").find("Docs"), std::string::npos);
}

TEST_F(BackupsTest, EditingStartsTheHistoryOverOnlyForTheSettingsThatMoveBackups) {
    MakeTask("Docs");
    Project("ann_KelvoBackup.prj", {"Docs"});
    auto registry = Registry();
    registry->LoadProject(false);
    TBackup& entry = *registry->Items()[0];
    // These counters are saved to the file so that the first edit, which changes only the
    // description, can be shown not to reset them.
    entry.Task().FGeneral.bCount = 3;
    entry.Task().FDestination.Stacks = {"Docs 1", "Docs 2"};
    ASSERT_TRUE(entry.Task().Save(false));

    host.editor = [](KBT& task) {
        task.FGeneral.Description = "only the text";
        return true;
    };
    ASSERT_TRUE(registry->EditProperties(entry));
    EXPECT_EQ(entry.Task().FGeneral.bCount, 3);
    EXPECT_EQ(entry.Task().FDestination.Stacks.size(), 2u);
    EXPECT_EQ(entry.Task().FGeneral.Description, "only the text");

    host.editor = [](KBT& task) {
        task.FDestination.Folder.SetPath("/elsewhere");
        return true;
    };
    // Moving the destination folder resets bCount to 0 and empties Stacks, because the earlier
    // backups are no longer where the task looks.
    ASSERT_TRUE(registry->EditProperties(entry));
    EXPECT_EQ(entry.Task().FGeneral.bCount, 0);
    EXPECT_TRUE(entry.Task().FDestination.Stacks.empty());
    // The message is the second-to-last log entry, not the last one.
    EXPECT_EQ(ReadLogFile(tasks + "Docs.log").at(ReadLogFile(tasks + "Docs.log").size() - 2).Text,
              "Item properties have been changed. All Items in destination will be ignored");
}

TEST_F(BackupsTest, ACancelledEditIsDiscardedAndARenameMovesTheFile) {
    MakeTask("Docs");
    Project("ann_KelvoBackup.prj", {"Docs"});
    auto registry = Registry();
    registry->LoadProject(false);
    TBackup& entry = *registry->Items()[0];
    // The editor changes the description but declines, so EditProperties returns false and the
    // entry must be back to its saved text.
    host.editor = [](KBT& task) {
        task.FGeneral.Description = "discarded";
        return false;
    };
    EXPECT_FALSE(registry->EditProperties(entry));
    EXPECT_EQ(entry.Task().FGeneral.Description, "");

    host.editor = [](KBT& task) {
        task.FGeneral.Name = "Documents";
        return true;
    };
    // A rename saves under the new name, removes the old file and rewrites the project to point at
    // the new file only.
    ASSERT_TRUE(registry->EditProperties(entry));
    EXPECT_EQ(entry.Name(), "Documents");
    EXPECT_TRUE(test::Exists(tasks + "Documents.kbt"));
    // Its files go with it: a new task of the old name starts without them.
    EXPECT_FALSE(test::Exists(tasks + "Docs.kbt"));
    const std::string project = test::ReadFile(home + "ann_KelvoBackup.prj");
    EXPECT_NE(project.find("Documents.kbt"), std::string::npos);
    EXPECT_EQ(project.find("Docs.kbt"), std::string::npos);
}

TEST_F(BackupsTest, AnEditThatCannotBeSavedIsToldAndKeptForAnotherTry) {
    MakeTask("Docs");
    Project("ann_KelvoBackup.prj", {"Docs"});
    auto registry = Registry();
    registry->LoadProject(false);
    TBackup& entry = *registry->Items()[0];
    const std::string before = test::ReadFile(tasks + "Docs.kbt");
    // The new name's file cannot be written (a folder stands there).
    ASSERT_TRUE(CreateFolders(tasks + "Documents.kbt/in the way"));
    host.editor = [](KBT& task) {
        task.FGeneral.Name = "Documents";
        task.FGeneral.Description = "kept";
        return true;
    };
    try {
        registry->EditProperties(entry);
        ADD_FAILURE() << "saved";
    } catch (const TaskNotSaved& error) {
        EXPECT_NE(std::string(error.what()).find("cannot be saved to " + tasks + "Documents.kbt: "),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(entry.Task().FGeneral.Description, "kept") << "the edits wait for another try";
    EXPECT_EQ(test::ReadFile(tasks + "Docs.kbt"), before);
    // Room again: the same edits are saved, and the files follow the rename.
    std::filesystem::remove_all(tasks + "Documents.kbt");
    // This editor accepts only if the description is still "kept", so a passing edit proves the
    // failed edits were held in the entry rather than reloaded from disk.
    host.editor = [](KBT& task) { return task.FGeneral.Description == "kept"; };
    ASSERT_TRUE(registry->EditProperties(entry));
    EXPECT_EQ(entry.Name(), "Documents");
    EXPECT_FALSE(test::Exists(tasks + "Docs.kbt"));
    EXPECT_NE(test::ReadFile(tasks + "Documents.kbt").find("kept"), std::string::npos);
}

TEST_F(BackupsTest, ImportCopiesTheFileAndRefusesAKnownName) {
    const std::string outside = test::MakeTempFolder("media");
    {
        KBT task(outside, "Laptop");
        task.FGeneral.Type = 0;
        task.FDestination.Folder.SetPath(outside + "/backups");
        // A daily run, and no next run written down.
        task.FGeneral.SNotScheduled = false;
        // A daily schedule with NextRunTime cleared, so the import itself must work out the next
        // run.
        task.FGeneral.SDays = true;
        task.FGeneral.SDays_days = 1;
        task.FGeneral.SDays_when = 2;
        task.FGeneral.SWork_days = 1234567;
        task.FGeneral.NextRunTime.clear();
        task.FGeneral.CreateDate = 45000;
        ASSERT_TRUE(task.Save(false));
    }
    auto registry = Registry();
    TBackup* imported = registry->ImportTaskFile(outside + "/Laptop.kbt");
    ASSERT_TRUE(imported);
    // An imported task starts with bCount 1 and is copied into the Tasks folder, leaving the file
    // outside in place.
    EXPECT_EQ(imported->Task().FGeneral.bCount, 1);
    EXPECT_TRUE(test::Exists(tasks + "Laptop.kbt"));
    // Its next run is known at once, in the list and in the file.
    const std::string next = imported->Task().FGeneral.NextRunTime;
    EXPECT_NE(next.find("o'clock"), std::string::npos) << next;
    // The next run text is also written into the copy on disk, as a fresh KBT loaded from it
    // shows.
    EXPECT_EQ(KBT(tasks, "Laptop").FGeneral.NextRunTime, next);
    EXPECT_EQ(imported->Task().FGeneral.CreateDate, 45000) << "the date it was made stays";
    try {
        // With default ImportRules, a second import of a registered name throws and the registry
        // keeps a single entry.
        registry->ImportTaskFile(outside + "/Laptop.kbt");
        FAIL() << "a second import of the same name must be refused";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "There is allready a backup task with the same name (Laptop)!");
    }
    EXPECT_EQ(registry->Items().size(), 1u);

    // Replaced when the user says so; a replacement that is refused on the
    // way leaves the registered task and its file as they were.
    {
        KBT task(outside, "Laptop");
        task.FGeneral.ArchiveFolderName = "Moved";
        ASSERT_TRUE(task.Save(false));
    }
    const std::string before = test::ReadFile(tasks + "Laptop.kbt");
    // MayReplace allows the replacement, but Adopt throws part way through; neither the copied
    // file nor the registered entry may show the new archive folder name.
    ImportRules refusing;
    refusing.MayReplace = [](const std::string&) { return true; };
    refusing.Adopt = [](KBT&) { throw std::runtime_error("no backup beside it"); };
    EXPECT_THROW(registry->ImportTaskFile(outside + "/Laptop.kbt", refusing), std::runtime_error);
    EXPECT_EQ(test::ReadFile(tasks + "Laptop.kbt"), before);
    ASSERT_EQ(registry->Items().size(), 1u);
    EXPECT_NE(registry->Items()[0]->Task().FGeneral.ArchiveFolderName, "Moved");
    // With no Adopt step the replacement succeeds and takes the old entry's place: the count stays
    // 1 and the returned pointer is the entry in the list.
    ImportRules replacing;
    replacing.MayReplace = [](const std::string&) { return true; };
    TBackup* replaced = registry->ImportTaskFile(outside + "/Laptop.kbt", replacing);
    ASSERT_EQ(registry->Items().size(), 1u);
    EXPECT_EQ(registry->Items()[0].get(), replaced);
    EXPECT_EQ(replaced->Task().FGeneral.ArchiveFolderName, "Moved");
}

TEST_F(BackupsTest, NamesThatLeaveTheTasksFolderAreRefused) {
    const std::string outside = test::MakeTempFolder("media");
    // A task file whose stored name climbs out of the Tasks folder.
    test::WriteFile(outside + "/Evil.kbt", "<XML><GENERAL><Type>0</Type><a/><b/>"
                                           "<Name>../../escaped</Name></GENERAL></XML>");
    auto registry = Registry();
    // Import refuses it by throwing, and no copy is written.
    EXPECT_THROW(registry->ImportTaskFile(outside + "/Evil.kbt"), std::runtime_error);
    EXPECT_FALSE(test::Exists(tasks + "Evil.kbt"));
    // A hostile name loaded by other ways keeps the name of its file.
    test::WriteFile(tasks + "Evil.kbt", test::ReadFile(outside + "/Evil.kbt"));
    // Loaded directly from the Tasks folder, the task takes its name from the file name rather
    // than the stored one.
    KBT loaded(tasks, "Evil");
    EXPECT_EQ(loaded.FGeneral.Name, "Evil");
    host.editor = [](KBT& task) {
        // A name with a slash is also refused by the new-task wizard, and the counter is not
        // written, because nothing was created.
        task.FGeneral.Name = "a/b";
        return true;
    };
    EXPECT_THROW(registry->NewBackupTask(), std::runtime_error);
    EXPECT_FALSE(test::Exists(home + "annCounter.txt"));
}

TEST_F(BackupsTest, EachOfTheFiveHistorySettingsResetsTheHistory) {
    // The first five changes each move where backups go and must reset the history. The last one
    // changes only the schedule and must not; its label starting with "none" selects that
    // expectation.
    const std::vector<std::pair<const char*, std::function<void(KBT&)>>> changes = {
        {"SetCollision", [](KBT& t) { t.FGeneral.SetCollision = "stack"; }},
        {"archive password", [](KBT& t) { t.FDestination.Archive.FPassword = "new"; }},
        {"storage form", [](KBT& t) { t.FDestination.archive = true; }},
        {"destination folder", [](KBT& t) { t.FDestination.Folder.SetPath("/other"); }},
        {"ArchiveFolderName", [](KBT& t) { t.FGeneral.ArchiveFolderName = "renamed"; }},
        {"none: the schedule", [](KBT& t) { t.FGeneral.SRunMissed = true; }},
    };
    for (const auto& item : changes) {
        const char* what = item.first;
        const std::function<void(KBT&)>& change = item.second;
        // Each pass rewrites Docs and its project and builds a new registry, so no pass sees the
        // edits of the one before.
        MakeTask("Docs");
        Project("ann_KelvoBackup.prj", {"Docs"});
        auto registry = Registry();
        registry->LoadProject(false);
        TBackup& entry = *registry->Items()[0];
        // These values are set only in memory; the edit works on the loaded entry, so they need
        // not be saved.
        entry.Task().FGeneral.bCount = 2;
        entry.Task().FDestination.Stacks = {"Docs 1"};
        host.editor = [&](KBT& task) {
            change(task);
            return true;
        };
        ASSERT_TRUE(registry->EditProperties(entry));
        // rfind with start 0 tests for a prefix: the result is 0 only for the label beginning
        // "none".
        const bool reset = std::string(what).rfind("none", 0) != 0;
        EXPECT_EQ(entry.Task().FGeneral.bCount, reset ? 0 : 2) << what;
        EXPECT_EQ(entry.Task().FDestination.Stacks.empty(), reset) << what;
    }
}

TEST_F(BackupsTest, AStartupTaskKeepsTheProgramResident) {
    // The registry is given these options, so a new startup task can switch WindowsStartup on.
    TOptions options(home, "ann", TheAutostartEntry());
    options.WindowsStartup = false;
    TBackups registry(home, "ann", TaskEnvironment{tasks, {}}, host, &options);
    host.editor = [](KBT& task) {
        task.FGeneral.StartRunPath = "/usr/bin/true"; // a pre-run program alone changes nothing
        return true;
    };
    // A sync task with only a pre-run program leaves the option off; a backup task with
    // SWindowsStartup set turns it on.
    ASSERT_TRUE(registry.NewSyncTask());
    EXPECT_FALSE(options.WindowsStartup);
    host.editor = [](KBT& task) {
        task.FGeneral.SWindowsStartup = true;
        return true;
    };
    ASSERT_TRUE(registry.NewBackupTask());
    EXPECT_TRUE(options.WindowsStartup);
}

TEST_F(BackupsTest, AChangedLogLimitHoldsForTheLoadedTasksAtOnce) {
    MakeTask("Chatty");
    auto registry = Registry();
    TBackup* entry = registry->Add(tasks + "Chatty.kbt");
    ASSERT_TRUE(entry);
    TDebug& log = entry->Task().Log();
    // Forty entries of 100 characters give more than 4000 bytes before any limit is set.
    const std::string line(100, 'x');
    for (int i = 0; i < 40; ++i)
        log.AddEntry(2, kLogInfo, line);
    EXPECT_GT(test::ReadFile(log.FileName()).size(), 4000u) << "no limit yet";
    // The new limit applies to a task already loaded: its next entry shrinks the file below 1500
    // bytes.
    registry->SetLogLimit({true, 1});
    log.AddEntry(2, kLogInfo, line);
    EXPECT_LT(test::ReadFile(log.FileName()).size(), 1500u);
    // A task loaded afterwards starts with it as well.
    MakeTask("Later");
    // A task added after the limit was set is held to it from its first entries.
    TBackup* later = registry->Add(tasks + "Later.kbt");
    for (int i = 0; i < 40; ++i)
        later->Task().Log().AddEntry(2, kLogInfo, line);
    EXPECT_LT(test::ReadFile(later->Task().Log().FileName()).size(), 1500u);
}

// The desktop program keeps its registry while the command line registers,
// changes and removes tasks beside it.
TEST_F(BackupsTest, ARegistryFollowsWhatAnotherProgramChanged) {
    MakeTask("Docs");
    Project("KelvoBackup.prj", {"Docs"});
    // The window registry and the other registry share the install folder and the host, as two
    // programs would share the files.
    auto window = Registry();
    window->LoadProject(true);
    EXPECT_FALSE(window->FollowChanges()) << "nothing changed yet";

    auto other = Registry();
    other->LoadProject(false);
    MakeTask("Mail");
    // The other registry adds Mail and saves the project, then moves Docs's destination and saves
    // only the task file; FollowChanges must notice both.
    other->Add(tasks + "Mail.kbt");
    ASSERT_TRUE(other->SaveProject());
    other->Find("Docs")->Task().FDestination.Folder.SetPath("/elsewhere");
    ASSERT_TRUE(other->Find("Docs")->Task().Save(false));
    ASSERT_TRUE(window->FollowChanges());
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"Docs", "Mail"}));
    EXPECT_EQ(window->Find("Docs")->Task().FDestination.Folder.FullName(), "/elsewhere");
    // A second call right after following finds nothing new, because the registry's own state is
    // not a change.
    EXPECT_FALSE(window->FollowChanges()) << "its own state is no change";

    host.calls.clear();
    ASSERT_TRUE(other->Delete(other->Find("Mail")));
    ASSERT_TRUE(window->FollowChanges());
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"Docs"}));
    // host is shared, so "remove Mail" is recorded twice: once by the other registry's Delete and
    // once when the window follows the removal.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"remove Mail", "remove Mail"}));
}

// A project file caught while it is replaced, or damaged, unregisters
// nothing: a later save would make that for good.
TEST_F(BackupsTest, ADamagedProjectFileChangesNothingWhenFollowed) {
    MakeTask("Docs");
    Project("KelvoBackup.prj", {"Docs"});
    auto window = Registry();
    window->LoadProject(false);
    // The project file is cut off mid-path, as if read while being replaced; following must fail
    // and keep Docs.
    test::WriteFile(home + "KelvoBackup.prj", "<XML><backups><Backup>" + tasks + "Do");
    EXPECT_FALSE(window->FollowChanges());
    // A project file that has vanished is treated the same: nothing is unregistered.
    std::remove((home + "KelvoBackup.prj").c_str());
    EXPECT_FALSE(window->FollowChanges());
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"Docs"}));
}
