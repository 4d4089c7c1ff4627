// The restore window as a person works it: a task of the list or a task
// file from another disk, the set, to its places or elsewhere, the answers
// to the run's questions, Cancel, and the result it tells.
#include "UiTest.h"

#include "dialogs/BrowseForDirDialog.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "dialogs/PasswordPrompt.h"
#include "engine/Backup.h"
#include "engine/Backups.h"
#include "engine/RunHost.h"
#include "restore/DecryptTool.h"
#include "restoring/DecryptDialog.h"
#include "restoring/IdentitiesDialog.h"
#include "restoring/RestoreDialog.h"
#include "support/FtpServer.h"
#include "windows/MainActions.h"
#include "windows/MainWindow.h"
#include "windows/WelcomeWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <thread>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

// Each slot that needs the program starts its own through StartProgram, so the tasks a test makes
// never reach another test; initTestCase and init are the hooks QtTest calls itself.
class RestoreDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this once before the first test, so the setting holds for every test that
    // follows.
    void initTestCase() { MessageBox::AnswerUnexpected(true); }
    // QtTest calls this before each test, so the text a test reads through LastText comes from its
    // own boxes and never from a box of the test before.
    void init() { MessageBox::Forget(); }
    void EachFormComesBackToItsPlacesAndElsewhere();
    void RestoreWithNothingChosenWarns();
    void ATaskFileFromAnotherDiskIsKeptOnlyWhenRestoredAndWanted();
    void AnOlderSetCanBeChosen();
    void TheOverwriteAnswersDecideWhatIsReplaced();
    void CancelStopsARestoreAtOnceAndLeavesNoHalfFile();
    void TheWindowsOpenItOnTheirTask();
    void TheDecryptionToolChecksDecryptsAndStops();
    void TheIdentitiesViewKeepsTwoRowsOffOneIdentity();
    void ARunAsksItsIdentitiesOnTheWindowThread();
};

namespace {

// Written into the password files for the command line and handed to PasswordPrompt; every case
// marked as having a password relies on this one value.
const char* const kPassword = "s3cret";

// The restore window over the program's registry, shown as a person sees it.
struct Window {
    // Held by reference: each Window lives inside a block of a test, and the program outlives it.
    DesktopProgram& program;
    // Owned here, so the dialog is destroyed when the Window leaves its block; each block works a
    // fresh window.
    std::unique_ptr<RestoreDialog> dialog;

    // focused goes straight to RestoreDialog and is null unless a caller passes a task.
    Window(DesktopProgram& p, TBackup* focused = nullptr) : program(p) {
        // Must come before the dialog is built, since the dialog fills its list from the registry
        // as it stands then.
        program.Registry().FollowChanges(); // tasks the command line made
        dialog =
            std::make_unique<RestoreDialog>(program.Registry(), program.Host(), focused, nullptr);
        dialog->show();
    }
    // Looks the child up by object name and type; when none matches it warns with the name and
    // returns null, so the failure shows which input was asked for.
    template <typename Widget> Widget* Input(const char* name) {
        auto* widget = dialog->findChild<Widget*>(name);
        if (!widget)
            qWarning("no input %s", name);
        return widget;
    }
    // Chooses the task's entry in the list.
    void Choose(const std::string& task) {
        // The list of tasks; each entry's text is the task name followed by " [", as in "Docs [
        // Created on: …".
        auto* tree = Input<QTreeWidget>("tvTasks");
        // The " [" after the name keeps "Docs" from matching a task such as "DocsOld"; when
        // several match the last one wins, and when none matches the current item stays as it was.
        for (int row = 0; row < tree->topLevelItemCount(); ++row)
            if (tree->topLevelItem(row)->text(0).startsWith(QString::fromStdString(task) + " ["))
                tree->setCurrentItem(tree->topLevelItem(row));
    }
    // Presses the button and waits for the run's end: the result told.
    QString Press(const char* button) {
        // The click starts the run; Press then waits up to 60 s for the dialog to hide, which is
        // how the run's end shows here.
        Input<QPushButton>(button)->click();
        // A string that no success check accepts, so a hung run fails the caller's QVERIFY2 with a
        // readable text.
        if (!WaitFor([&] { return !dialog->isVisible(); }, 60000))
            return "(still open)";
        // The last box shown is the result report the window gives once the run is over.
        return MessageBox::LastText();
    }
};

// A folder that was never made reads as an empty list rather than being passed to Tree, so
// emptiness checks pass and comparisons fail plainly.
std::vector<std::string> TreeOf(const std::string& folder) {
    return std::filesystem::exists(folder) ? Tree(folder) : std::vector<std::string>{};
}

} // namespace

// For each form, the backup is made through the command line, then restored twice by the window:
// once elsewhere, and once to its places after the source is deleted.
void RestoreDialogTest::EachFormComesBackToItsPlacesAndElsewhere() {
    auto program = StartProgram();
    QVERIFY(program);
    // Serves a temporary folder; only the Ftp case points at it, through its port.
    FtpServer server(MakeTempFolder("ftp"));
    const std::string media = MakeTempFolder("media");
    WriteFile(media + "/password", std::string(kPassword) + "\n");
    WriteFile(media + "/ftp-password", "pw\n");
    // The settings are appended to the "new" command; password both adds --password-file and has
    // PasswordPrompt answer each restore with kPassword.
    const struct Case {
        const char* name;
        std::vector<std::string> settings;
        bool password;
    } cases[] = {
        {"Plain", {}, false},
        {"Zip", {"archive=true"}, false},
        {"ZipPassword", {"archive.security=Zip"}, true},
        {"Split", {"archive.split=65536"}, false},
        {"Aes", {"archive.security=AES"}, true},
        {"Ftp",
         {"root.rb=3", "ftp.Host=127.0.0.1", "ftp.Port=" + std::to_string(server.Port()),
          "ftp.UserName=u", "ftp.InitDir=/", "ftp.PsvMode=true", "--ftp-password-file",
          media + "/ftp-password"},
         false},
    };
    for (const Case& c : cases) {
        // Three files of 1000, 300000 and 70000 bytes; the last two are larger than the 65536 that
        // the Split case sets.
        const std::string source = MakeSourceFolder({1000, 300000, 70000});
        const std::vector<std::string> original = Tree(source);
        std::vector<std::string> made = {"new", c.name, "--source", source};
        // The Ftp case gets no --dest, since its destination comes from its ftp settings.
        if (std::string(c.name) != "Ftp")
            made.insert(made.end(), {"--dest", MakeTempFolder("dest")});
        made.insert(made.end(), c.settings.begin(), c.settings.end());
        if (c.password)
            made.insert(made.end(), {"--password-file", media + "/password"});
        // The task exists only in the files the command line writes; the program sees it when
        // Window's constructor follows the changes.
        Cli(made);
        Cli({"run", c.name, "--password-file", media + "/password"});

        // Elsewhere, below the whole original path.
        const std::string elsewhere = MakeTempFolder("elsewhere");
        {
            Window w(*program);
            w.Choose(c.name);
            // The second argument true keeps the whole original path below the chosen folder;
            // false, as in later tests, puts the source folder there by its own name.
            BrowseForDirDialog::SetNextChoice(QString::fromStdString(elsewhere), true);
            if (c.password)
                PasswordPrompt::SetNextAnswer(kPassword);
            const QString result = w.Press("btnRestoreTo");
            QVERIFY2(result.startsWith("Restore operation finished - Successful"),
                     qPrintable(QString(c.name) + ": " + result));
        }
        // source is absolute, so plain concatenation gives its full path below elsewhere, e.g.
        // elsewhere "/tmp/e" and source "/tmp/s" give "/tmp/e/tmp/s".
        QCOMPARE(TreeOf(elsewhere + source), original);
        // Its places, after the source was lost.
        std::filesystem::remove_all(source);
        {
            Window w(*program);
            w.Choose(c.name);
            // A single run was made, so exactly one set is listed.
            QCOMPARE(w.Input<QComboBox>("cmbSet")->count(), 1);
            if (c.password)
                PasswordPrompt::SetNextAnswer(kPassword);
            // btnRestore writes back to the paths the files came from, which the remove_all above
            // has emptied.
            const QString result = w.Press("btnRestore");
            QVERIFY2(result.startsWith("Restore operation finished - Successful"),
                     qPrintable(QString(c.name) + ": " + result));
        }
        QCOMPARE(TreeOf(source), original);
    }
    // A file lost from the backup: the result says so and names it.
    const std::string plain =
        program->Registry().Find("Plain")->Task().FDestination.Folder.FullName();
    std::string lost;
    // If no b.bin is found, lost stays empty and the remove check after the loop fails.
    for (const auto& file : std::filesystem::recursive_directory_iterator(plain))
        if (file.path().filename() == "b.bin")
            lost = file.path().string();
    // std::filesystem::remove returns false when nothing was removed, so this proves a file went.
    QVERIFY(std::filesystem::remove(lost));
    const std::string elsewhere = MakeTempFolder("lost");
    Window w(*program);
    w.Choose("Plain");
    // false: no original path; the report is all this part checks.
    BrowseForDirDialog::SetNextChoice(QString::fromStdString(elsewhere), false);
    const QString result = w.Press("btnRestoreTo");
    // The run still ends with a report: it counts an error in lower case and lists each one in
    // capitals with the file's name.
    QVERIFY2(result.contains("error"), qPrintable(result));
    QVERIFY2(result.contains("ERROR") && result.contains("b.bin"),
             qPrintable("the errors are listed: " + result));
}

// Each Restore click with nothing chosen must warn and leave the window open with no run started,
// first in list mode and then in task-file mode.
void RestoreDialogTest::RestoreWithNothingChosenWarns() {
    auto program = StartProgram();
    QVERIFY(program);
    // AddTask leaves the list with no current item, so the first click finds no task.
    AddTask(*program, {.folders = {MakeSourceFolder({10})}, .destination = MakeTempFolder("d")});
    Window w(*program);
    // Answers the warning so that click() returns.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    w.Input<QPushButton>("btnRestore")->click();
    QCOMPARE(MessageBox::LastText(), QString("Please select a backup task for Restore operation!"));
    // Task-file mode: the list is disabled and the file is picked with Browse.
    w.Input<QRadioButton>("rbExternal")->click();
    QVERIFY(!w.Input<QTreeWidget>("tvTasks")->isEnabled());
    QVERIFY(w.Input<QPushButton>("btnBrowse")->isEnabled());
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    w.Input<QPushButton>("btnRestore")->click();
    QCOMPARE(MessageBox::LastText(),
             QString("Please select an external Backup File (.KBT) for Restore operation!"));
    // After both warnings the window is still open and no run was started.
    QVERIFY(w.dialog->isVisible());
    QVERIFY(!w.dialog->Restoring());
}

// A task file whose task this machine no longer knows is used for one restore; it enters the list
// only when cbImport is checked.
void RestoreDialogTest::ATaskFileFromAnotherDiskIsKeptOnlyWhenRestoredAndWanted() {
    auto program = StartProgram();
    QVERIFY(program);
    const std::string source = MakeSourceFolder({100, 200});
    const std::vector<std::string> original = Tree(source);
    const std::string disk = MakeTempFolder("disk");
    Cli({"new", "Away", "--source", source, "--dest", disk});
    Cli({"run", "Away"});
    Cli({"remove", "Away", "--yes"}); // this machine knows it no more; the disk keeps its file
    // Without this the registry still holds Away from before the remove.
    program->Registry().FollowChanges();
    QVERIFY(!program->Registry().Find("Away"));
    // The disk comes back at another place; a copy of the task file alone
    // has no backup beside it, nor where it was made.
    const std::string bare = MakeTempFolder("bare");
    // The copy sits alone, with no backup beside it, and is the file the window must refuse.
    std::filesystem::copy_file(disk + "/Away/Away.kbt", bare + "/Away.kbt");
    const std::string moved = disk + "-elsewhere";
    // After the rename, the task's destination no longer exists at the place recorded when the
    // task was made.
    std::filesystem::rename(disk, moved);
    const QString taskFile = QString::fromStdString(moved + "/Away/Away.kbt");
    // Two passes, first without keeping the task and then with it; the bare copy is offered and
    // refused in both, but its message is checked only in the first.
    for (const bool keep : {false, true}) {
        Window w(*program);
        w.Input<QRadioButton>("rbExternal")->click();
        FileDialog::SetNextFileName(QString::fromStdString(bare + "/Away.kbt"));
        // Answers the box that refuses the bare copy, so the click returns.
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        w.Input<QPushButton>("btnBrowse")->click();
        if (!keep) {
            QVERIFY2(MessageBox::LastText().contains("There is no source in the .KBT file"),
                     qPrintable(MessageBox::LastText()));
            QVERIFY(w.Input<QLineEdit>("edtTaskFile")->text().isEmpty());
            QVERIFY(!program->Registry().Find("Away"));
        }
        // The task file in the moved folder; it has its backup beside it.
        FileDialog::SetNextFileName(taskFile);
        w.Input<QPushButton>("btnBrowse")->click();
        QCOMPARE(w.Input<QLineEdit>("edtTaskFile")->text(), taskFile);
        QCOMPARE(w.Input<QLabel>("lblLocation")->text(), QString::fromStdString(moved));
        // Whether the task enters the list once the restore is done.
        w.Input<QCheckBox>("cbImport")->setChecked(keep);
        const std::string elsewhere = MakeTempFolder("elsewhere");
        BrowseForDirDialog::SetNextChoice(QString::fromStdString(elsewhere), true);
        const QString result = w.Press("btnRestoreTo");
        QVERIFY2(result.startsWith("Restore operation finished - Successful"), qPrintable(result));
        QCOMPARE(TreeOf(elsewhere + source), original);
        // Away is found exactly when cbImport was checked: absent after the first pass, present
        // after the second.
        QCOMPARE(program->Registry().Find("Away") != nullptr, keep);
    }
    // Not to be kept, while a task of its name is there: used for this
    // restore alone, nothing asked, the task in the list left as it is.
    const std::string registered = program->Registry().Find("Away")->Task().FileName();
    // Its file is read now, so the comparison after the restore shows it was not touched.
    const std::string before = ReadFile(registered);
    {
        Window w(*program);
        w.Input<QRadioButton>("rbExternal")->click();
        // Unchecked before Browse, so picking a file whose task is listed asks nothing.
        w.Input<QCheckBox>("cbImport")->setChecked(false);
        // Clears LastText, so the emptiness check covers only boxes shown by this Browse.
        MessageBox::Forget();
        FileDialog::SetNextFileName(taskFile);
        w.Input<QPushButton>("btnBrowse")->click();
        QVERIFY2(MessageBox::LastText().isEmpty(), qPrintable(MessageBox::LastText()));
        const std::string elsewhere = MakeTempFolder("alone");
        BrowseForDirDialog::SetNextChoice(QString::fromStdString(elsewhere), true);
        const QString result = w.Press("btnRestoreTo");
        QVERIFY2(result.startsWith("Restore operation finished - Successful"), qPrintable(result));
        QCOMPARE(TreeOf(elsewhere + source), original);
    }
    QCOMPARE(ReadFile(registered), before);
    // Taken in, then the window closed without a restore: it leaves again.
    Cli({"remove", "Away", "--yes"});
    // Away is gone again, so the next Browse brings it in anew.
    program->Registry().FollowChanges();
    {
        Window w(*program);
        w.Input<QRadioButton>("rbExternal")->click();
        FileDialog::SetNextFileName(taskFile);
        // With cbImport left as it is, browsing takes the task into the list at once, before any
        // restore.
        w.Input<QPushButton>("btnBrowse")->click();
        QVERIFY(program->Registry().Find("Away"));
        // Closing without a restore takes the task out again, as the Find after the block shows.
        w.Input<QPushButton>("btnCancel")->click();
    }
    // The registry is asked directly, with no FollowChanges, so the dialog itself removed the
    // task.
    QVERIFY(!program->Registry().Find("Away"));
}

// SetCollision=stack keeps each run's set, so three runs with a.bin holding "first", "second" and
// "third" leave three sets.
void RestoreDialogTest::AnOlderSetCanBeChosen() {
    auto program = StartProgram();
    QVERIFY(program);
    const std::string source = MakeSourceFolder({100});
    Cli({"new", "Stacked", "--source", source, "--dest", MakeTempFolder("dest"),
         "SetCollision=stack"});
    WriteFile(source + "/a.bin", "first");
    Cli({"run", "Stacked"});
    WriteFile(source + "/a.bin", "second");
    Cli({"run", "Stacked"});
    WriteFile(source + "/a.bin", "third");
    Cli({"run", "Stacked"});
    Window w(*program);
    w.Choose("Stacked");
    auto* sets = w.Input<QComboBox>("cmbSet");
    // One entry per run, enabled because there is a choice to make.
    QCOMPARE(sets->count(), 3);
    QVERIFY(sets->isEnabled());
    QVERIFY(sets->itemText(0).startsWith("Newest: "));
    // Entry 0 is the newest set, so entry 2 of three is the oldest, the one holding "first".
    sets->setCurrentIndex(2); // the first one
    const std::string elsewhere = MakeTempFolder("elsewhere");
    BrowseForDirDialog::SetNextChoice(QString::fromStdString(elsewhere), false);
    const QString result = w.Press("btnRestoreTo");
    QVERIFY2(result.startsWith("Restore operation finished - Successful"), qPrintable(result));
    // Without the original path, the source folder keeps its own name.
    QCOMPARE(
        ReadFile(elsewhere + "/" + std::filesystem::path(source).filename().string() + "/a.bin"),
        std::string("first"));
}

// Each case changes all three source files, then restores to their places; only the first
// overwrite question gets the case's answer.
void RestoreDialogTest::TheOverwriteAnswersDecideWhatIsReplaced() {
    auto program = StartProgram();
    QVERIFY(program);
    const std::string source = MakeSourceFolder({10, 20, 30});
    Cli({"new", "Docs", "--source", source, "--dest", MakeTempFolder("dest")});
    Cli({"run", "Docs"});
    const std::string names[] = {"a.bin", "b.bin", "c.bin"};
    const struct Case {
        QMessageBox::StandardButton answer;
        // How many of the three files must be back from the backup: YesToAll 3, Yes 1 (the first
        // file alone), No and NoToAll 0.
        int replaced;
    } cases[] = {{QMessageBox::YesToAll, 3},
                 {QMessageBox::NoToAll, 0},
                 {QMessageBox::Yes, 1},
                 {QMessageBox::No, 0}};
    // Each pass rewrites the files first, so every case starts with three changed files.
    for (const Case& c : cases) {
        for (const std::string& name : names)
            WriteFile(source + "/" + name, "changed since");
        Window w(*program);
        w.Choose("Docs");
        MessageBox::SetNextAnswer(c.answer); // the first question; the rest keep theirs
        w.Press("btnRestore");
        int replaced = 0;
        // A file counts as replaced when its content is no longer "changed since".
        for (const std::string& name : names)
            replaced += ReadFile(source + "/" + name) != "changed since";
        QCOMPARE(replaced, c.replaced);
    }
}

// A restore from a throttled FTP server is cancelled partway through one large file; the window
// must close within two seconds and leave nothing behind.
void RestoreDialogTest::CancelStopsARestoreAtOnceAndLeavesNoHalfFile() {
    auto program = StartProgram();
    QVERIFY(program);
    // 6 MB that no compression makes smaller.
    const std::string source = MakeTempFolder("source");
    // 6 MiB, 6291456 bytes.
    std::string noise(6 * 1024 * 1024, '\0');
    uint32_t state = 12345;
    // A linear congruential step per byte; the top eight bits of the state are kept because the
    // low bits of such a generator repeat on short cycles.
    for (char& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    WriteFile(source + "/film.bin", noise);
    // Created outside the block, so the files the fast server received stay for the slow server to
    // serve.
    const std::string home = MakeTempFolder("ftp");
    {
        // This server stops at the end of the block, once the backup is made.
        FtpServer fast(home);
        const std::string media = MakeTempFolder("media");
        WriteFile(media + "/ftp-password", "pw\n");
        Cli({"new", "Slow", "--source", source, "root.rb=3", "ftp.Host=127.0.0.1",
             "ftp.Port=" + std::to_string(fast.Port()), "ftp.UserName=u", "ftp.InitDir=/",
             "ftp.PsvMode=true", "--ftp-password-file", media + "/ftp-password"});
        Cli({"run", "Slow"});
    }
    // The same files served at 1 MB/s, on the port the task knows.
    FtpServer slow(home, true, 0, "", 1024 * 1024);
    program->Registry().FollowChanges();
    // The entry is taken before the port change, and Busy is watched on it during the run.
    TBackup* entry = program->Registry().Find("Slow");
    QVERIFY(entry);
    // The task knows the fast server's port; this points it at the slow server, and Window's
    // constructor picks up the change.
    Cli({"set", "Slow", "ftp.Port=" + std::to_string(slow.Port())});
    const std::string elsewhere = MakeTempFolder("elsewhere");
    Window w(*program);
    w.Choose("Slow");
    BrowseForDirDialog::SetNextChoice(QString::fromStdString(elsewhere), false);
    w.Input<QPushButton>("btnRestoreTo")->click();
    // Well inside the file (6 s at this speed), Cancel.
    QVERIFY(WaitFor([&] { return entry->Busy(); }, 10000));
    // About 1.5 MiB of the 6 MiB are through after 1.5 s, so the run is well inside the file; the
    // check after this prints the last box if the run has already ended.
    QTest::qWait(1500);
    QVERIFY2(entry->Busy(), qPrintable(MessageBox::LastText()));
    // Timed from the Cancel click, and the limit is 2 s, while the rest of the file would take
    // about 4.5 s more.
    QElapsedTimer clock;
    clock.start();
    w.Input<QPushButton>("btnCancel")->click();
    QVERIFY(WaitFor([&] { return !w.dialog->isVisible(); }, 5000));
    // Showing the time in milliseconds on failure tells how late the stop was.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed()) + " ms"));
    QVERIFY2(MessageBox::LastText().contains("stopped by user") &&
                 !MessageBox::LastText().contains("ERROR"),
             qPrintable(MessageBox::LastText()));
    // Nothing half-written where the file would have gone.
    for (const std::string& file : TreeOf(elsewhere))
        QVERIFY2(false, file.substr(0, 40).c_str());
}

// The main window's Restore command and the welcome window's signal must both open the restore
// window, the first one on the selected task.
void RestoreDialogTest::TheWindowsOpenItOnTheirTask() {
    auto program = StartProgram();
    QVERIFY(program);
    Cli({"new", "Docs", "--source", MakeSourceFolder({10}), "--dest", MakeTempFolder("d")});
    Cli({"new", "Other", "--source", MakeSourceFolder({10}), "--dest", MakeTempFolder("d")});
    program->Registry().FollowChanges();
    TBackup* docs = program->Registry().Find("Docs");
    QVERIFY(docs);
    MainWindow& main = program->Main();
    // Selecting Docs does not by itself change the commands; UpdateCommands refreshes their
    // enabled state.
    main.Select(docs);
    main.UpdateCommands();
    QVERIFY2(!main.Actions().Restore->isEnabled(), "no backup to restore yet");
    // Runs Docs from the window; the wait ends once the run is over and its count is above zero.
    main.StartTask(*docs);
    QVERIFY(WaitFor([&] { return !docs->Busy() && docs->Task().FGeneral.bCount > 0; }));
    main.UpdateCommands();
    QVERIFY(main.Actions().Restore->isEnabled());
    // The window opens with the task chosen and open.
    QString chosen;
    bool expanded = false;
    // The handler gets the next modal dialog instead of a person; returning false closes it as
    // Cancel does, true as an accepted answer.
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>("tvTasks");
        // A null current item gives an empty string, which then fails the startsWith check.
        chosen = tree->currentItem() ? tree->currentItem()->text(0) : QString();
        expanded = tree->currentItem() && tree->currentItem()->isExpanded();
        return false;
    });
    main.Actions().Restore->trigger();
    QVERIFY2(chosen.startsWith("Docs [ Created on: "), qPrintable(chosen));
    QVERIFY(expanded);
    // The welcome window's Restore is there, and opens it too.
    auto& welcome = program->Welcome();
    bool opened = false;
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        opened = dialog.windowTitle() == "Restore";
        return false;
    });
    // Emitted by hand, as the welcome window's Restore does; the handler only records the title.
    Q_EMIT welcome.RestoreRequested();
    QVERIFY(opened);
}

// The Decrypt command fills in the task's newest container; each wrong input keeps the window open
// with its message, and only a correct password yields a ZIP.
void RestoreDialogTest::TheDecryptionToolChecksDecryptsAndStops() {
    auto program = StartProgram();
    QVERIFY(program);
    const std::string source = MakeTempFolder("source");
    // 24 MiB, 25165824 bytes, made by the same generator from another seed.
    std::string noise(24 * 1024 * 1024, '\0');
    uint32_t state = 99;
    for (char& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    WriteFile(source + "/film.bin", noise);
    const std::string media = MakeTempFolder("media");
    WriteFile(media + "/password", std::string(kPassword) + "\n");
    Cli({"new", "Secret", "--source", source, "--dest", MakeTempFolder("dest"),
         "archive.security=AES", "--password-file", media + "/password"});
    Cli({"run", "Secret", "--password-file", media + "/password"});
    program->Registry().FollowChanges();
    TBackup* secret = program->Registry().Find("Secret");
    QVERIFY(secret);
    // The main window's command opens it with the task's newest container.
    const QString container = QString::fromStdString(DecryptInputFor(secret->Task()));
    QVERIFY(std::filesystem::exists(container.toStdString()));
    MainWindow& main = program->Main();
    main.Select(secret);
    main.UpdateCommands();
    QString prefilled;
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        prefilled = dialog.findChild<QLineEdit*>("edtInput")->text();
        return false;
    });
    // The handler records the input field and returns false, so the window closes without
    // decrypting.
    main.Actions().Decrypt->trigger();
    QCOMPARE(prefilled, container);

    const std::string out = MakeTempFolder("out");
    // The ZIP takes the container's name without its extension, e.g. ".../X.kbc" gives out +
    // "/X.zip".
    const std::string zip =
        out + "/" + std::filesystem::path(container.toStdString()).stem().string() + ".zip";
    // Each call uses a fresh window, clears LastText so the text returned comes from this attempt,
    // and waits up to 60 s for the decryption to end.
    const auto run = [&](const QString& input, const QString& folder, const QString& password) {
        auto dialog = std::make_unique<DecryptDialog>(input, nullptr);
        dialog->show();
        dialog->findChild<QLineEdit*>("edtOutput")->setText(folder);
        dialog->findChild<QLineEdit*>("edtPassword")->setText(password);
        MessageBox::Forget();
        dialog->findChild<QPushButton*>("btnDecrypt")->click();
        WaitFor([&] { return !dialog->Decrypting(); }, 60000);
        return std::make_pair(MessageBox::LastText(), dialog->isVisible());
    };
    const QString damaged = QString::fromStdString(media + "/damaged.kbc");
    std::string bytes = ReadFile(container.toStdString());
    // Flips one bit of the middle byte, so the copy no longer decrypts as it was.
    bytes[bytes.size() / 2] ^= 0x20;
    WriteFile(damaged.toStdString(), bytes);
    // told is a part the message must contain, not the whole text.
    const struct Case {
        QString input, folder, password;
        const char* told;
        bool open; // the window stays for another try
    } cases[] = {
        {"", QString::fromStdString(out), kPassword, "Please select a valid input file!", true},
        {container, "", kPassword, "Output folder required!", true},
        {container, QString::fromStdString(out), "", "Password required!", true},
        {container, QString::fromStdString(out), "wrong", "Invalid Password!", true},
        {damaged, QString::fromStdString(out), kPassword, "damaged", true},
        {container, QString::fromStdString(out), kPassword, "File decrypted!", false},
    };
    // Run in order: the five failing cases come first, so the ZIP does not exist until the last,
    // successful case makes it and closes the window.
    for (const Case& c : cases) {
        const auto [told, open] = run(c.input, c.folder, c.password);
        QVERIFY2(told.contains(c.told), qPrintable(QString(c.told) + " / " + told));
        QCOMPARE(open, c.open);
        QCOMPARE(std::filesystem::exists(zip), !c.open);
    }
    // An existing ZIP: No keeps it as it is.
    WriteFile(zip, "mine");
    // The ZIP now exists, so the next run asks about overwriting it; No must leave "mine" in
    // place.
    MessageBox::SetNextAnswer(QMessageBox::No);
    run(container, QString::fromStdString(out), kPassword);
    QCOMPARE(ReadFile(zip), std::string("mine"));
    // Cancel at once: it stops, the window closes, no ZIP is made.
    std::filesystem::remove(zip);
    {
        // On the stack, so it is destroyed at the end of the block, after the wait.
        DecryptDialog dialog(container, nullptr);
        dialog.show();
        dialog.findChild<QLineEdit*>("edtOutput")->setText(QString::fromStdString(out));
        dialog.findChild<QLineEdit*>("edtPassword")->setText(kPassword);
        dialog.findChild<QPushButton*>("btnDecrypt")->click();
        // Clicked right after Decrypt, while the decryption runs.
        dialog.findChild<QPushButton*>("btnCancel")->click();
        QVERIFY(WaitFor([&] { return !dialog.isVisible(); }, 5000));
    }
    // The ZIP was removed before this part, so an empty folder means the cancelled run left no
    // file, not even a partial one.
    QVERIFY(TreeOf(out).empty());
}

void RestoreDialogTest::TheIdentitiesViewKeepsTwoRowsOffOneIdentity() {
    // The first list is the backup's identities and the second the current ones; the table has one
    // row per backup identity, with its name shown and its id as tooltip.
    IdentitiesDialog dialog(
        IdentityView({{"{A1}", "Ann"}, {"{B1}", "Bob"}}, {{"{A2}", "Ann"}, {"{C2}", "Carol"}}),
        nullptr);
    dialog.show();
    auto* table = dialog.findChild<QTableWidget*>("twIdentities");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 0)->text(), QString("Bob"));
    QCOMPARE(table->item(1, 0)->toolTip(), QString("{B1}"));
    const auto box = [&](const char* name) { return dialog.findChild<QComboBox*>(name); };
    auto* ok = dialog.findChild<QPushButton*>("btnOk");
    // Ann finds Ann here; Bob, no one: a new identity.
    QCOMPARE(box("cmbCurrent0")->currentText(), QString("Ann"));
    // Ann in the backup is matched by name to the current Ann; Bob has no match, so his row shows
    // "-" and a new identity.
    QCOMPARE(box("cmbAction0")->currentText(), QString("Replace from backup"));
    QCOMPARE(box("cmbCurrent1")->currentText(), QString("-"));
    QCOMPARE(box("cmbAction1")->currentText(), QString("Create new identity"));
    QVERIFY(ok->isEnabled());
    // Both onto Ann: OK waits until one of them goes elsewhere.
    box("cmbCurrent1")->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so the
    // signal is sent by hand for the dialog to react.
    Q_EMIT box("cmbCurrent1")->activated(1);
    // Choosing a current identity switches the row's action to Replace, and with two rows on Ann,
    // OK is disabled.
    QCOMPARE(box("cmbAction1")->currentText(), QString("Replace from backup"));
    QVERIFY(!ok->isEnabled());
    // Action index 1 is the new identity, which clears the row's current choice, as the next check
    // shows.
    box("cmbAction1")->setCurrentIndex(1);
    Q_EMIT box("cmbAction1")->activated(1);
    QCOMPARE(box("cmbCurrent1")->currentText(), QString("-"));
    QVERIFY(ok->isEnabled());
    // One entry per table row in each list.
    const IdentityMapping mapping = dialog.Mapping();
    // The old ids stay in the backup's order.
    QCOMPARE(mapping.OldIds, (std::vector<std::string>{"{A1}", "{B1}"}));
    QCOMPARE(mapping.NewIds[0], std::string("{A2}"));
    // The new identity is generated; a braced GUID is 36 characters plus two braces, 38 in all.
    QVERIFY2(mapping.NewIds[1].size() == 38 && mapping.NewIds[1].front() == '{',
             mapping.NewIds[1].c_str());
    QCOMPARE(mapping.NewNames, (std::vector<std::string>{"Ann", "Bob"}));
}

// MapIdentities is called from a plain thread as a restore's worker would call it; the question
// must be shown on the thread of qApp, and a cancel must give an empty mapping.
void RestoreDialogTest::ARunAsksItsIdentitiesOnTheWindowThread() {
    auto program = StartProgram();
    QVERIFY(program);
    Cli({"new", "Mail", "--source", MakeSourceFolder({10}), "--dest", MakeTempFolder("d")});
    program->Registry().FollowChanges();
    TBackup* mail = program->Registry().Find("Mail");
    QVERIFY(mail);
    bool onWindowThread = false;
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        // The handler runs where the dialog runs, so this tells which thread showed it.
        onWindowThread = QThread::currentThread() == qApp->thread();
        auto* action = dialog.findChild<QComboBox*>("cmbAction0");
        action->setCurrentIndex(1); // a new identity
        Q_EMIT action->activated(1);
        return true;
    });
    IdentityMapping mapping;
    // Atomic because the worker writes it and the main thread reads it.
    std::atomic<bool> done{false};
    // As a restore's worker asks: it waits while the window answers.
    std::thread worker([&] {
        // The main thread sits in WaitFor meanwhile, which has to let its events run for the
        // dialog to appear on that thread.
        mapping = program->Host().MapIdentities(*mail, {{"{A1}", "Ann"}}, {{"{A2}", "Ann"}});
        done = true;
    });
    QVERIFY(WaitFor([&] { return done.load(); }));
    // Joined before it leaves scope; a std::thread destroyed while still joinable calls
    // std::terminate.
    worker.join();
    QVERIFY(onWindowThread);
    QCOMPARE(mapping.OldIds, std::vector<std::string>{"{A1}"});
    // The new identity was chosen, so the id differs from the current Ann's.
    QVERIFY(mapping.NewIds.at(0) != "{A2}");
    // Cancel hands nothing over.
    ModalRun::SetNextHandler([](QDialog&) { return false; });
    // Reset, so the wait sees the second worker finish and not the first.
    done = false;
    std::thread refused([&] {
        mapping = program->Host().MapIdentities(*mail, {{"{A1}", "Ann"}}, {{"{A2}", "Ann"}});
        done = true;
    });
    QVERIFY(WaitFor([&] { return done.load(); }));
    refused.join();
    // A cancelled dialog returns an empty mapping, which overwrites the first result.
    QVERIFY(mapping.OldIds.empty());
}

KELVO_UI_TEST_MAIN(RestoreDialogTest)
#include "RestoreDialogTest.moc"
