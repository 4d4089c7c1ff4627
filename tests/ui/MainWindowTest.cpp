// "My Tasks" driven as a user drives it: commands that follow the selection,
// a real backup started and stopped from the window, questions answered
// through the seam, errors that are shown rather than dropped.
#include "UiTest.h"

#include "dialogs/BrowseForDirDialog.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "log/MessageTable.h"
#include "models/ContentsModel.h"
#include "restore/TaskContents.h"
#include "task/KBT.h"
#include "windows/LocalFilesPanel.h"
#include "windows/LogWindow.h"
#include "windows/MainActions.h"
#include "windows/MainWindow.h"
#include "windows/WelcomeWindow.h"

#include <QAction>
#include <QMimeData>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTreeView>
#include <cstring>
#include <filesystem>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

namespace {

// Drives the "My Tasks" window of a program built by StartProgram, with tasks added through
// AddTask. Registry changes and runs arrive asynchronously, so results are awaited with WaitFor
// rather than checked at once. Dialogs never show: MessageBox::SetNextAnswer,
// FileDialog::SetNextFileName, BrowseForDirDialog::SetNextChoice and similar seams are primed
// before the action that opens them. A backup can be held before its work with
// WaitingProgram(release), and it goes on once the test writes the release file. Contents rows are
// picked through the sort proxy the contents view shows, and commands that depend on the focused
// view are recomputed with UpdateCommands before they are checked.
QString Cell(MainWindow& window, const TBackup* entry, int column, int role = Qt::DisplayRole) {
    return window.Tasks().index(window.Tasks().RowOf(entry), column).data(role).toString();
}

bool Idle(MainWindow& window, TBackup* entry) {
    // Both conditions are awaited: the engine may be idle while the Start button still reads
    // "Stop" until the window catches up.
    return WaitFor([&] { return !entry->Busy(); }) &&
           WaitFor([&] { return window.Actions().ToolStart->iconText() != "Stop"; });
}

// Drops the paths onto the contents view as a file manager does.
bool DropOnto(MainWindow& window, const std::vector<std::string>& paths) {
    // The drop is sent straight to the viewport as an enter event followed by a drop event. It
    // counts as taken only if both events are accepted. Both events live on the stack and are
    // finished when sendEvent returns, so the mime data is deleted afterwards.
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data->setUrls(urls);
    QWidget* viewport = window.ContentsView()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    const bool accepted = enter.isAccepted() && drop.isAccepted();
    delete data;
    return accepted;
}

// Makes the contents row of a local path the only chosen one.
void Choose(MainWindow& window, const std::string& path) {
    // RevealLocal has to find the path before FindLocal can return its node.
    QVERIFY(window.RevealLocal(path));
    auto* proxy = static_cast<QSortFilterProxyModel*>(window.ContentsView()->model());
    // The view shows the sort proxy, so the model's index is mapped into the proxy before it is
    // selected.
    const QModelIndex row = proxy->mapFromSource(
        window.Contents().IndexOf(window.Contents().Contents()->FindLocal(path)));
    // ClearAndSelect together with Rows makes this whole row the current one and the only one
    // selected.
    window.ContentsView()->selectionModel()->setCurrentIndex(
        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// A file node's status text in the contents view.
QString StatusOf(MainWindow& window, const std::string& path) {
    ContentsNode* node = window.Contents().Contents()->FindLocal(path);
    // A missing node gives "(none)", so a failed comparison still prints a readable value.
    return node ? QString::fromStdString(ContentsText(*node, kColStatus)) : QString("(none)");
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void CommandsFollowTheSelection();
    void ABackupStartedHereSucceedsAndASecondIsStopped();
    void DeletingATaskAsksFirst();
    void AFailedCommandIsShownNotDropped();
    void ClosingTheWindowOnlyHidesIt();
    void DroppedFilesAndFoldersBecomeSources();
    void RemoveTakesChosenSourcesOut();
    void ChosenEntriesAreRestoredInPlaceOrBelowAFolder();
    void ExecuteSynchronizesTheFocusedEntryOnly();
    void TasksTheCommandLineChangesShowAtOnce();
};

void MainWindowTest::CommandsFollowTheSelection() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    MainActions& a = window.Actions();
    window.show();
    // No task: only what is always there.
    QVERIFY(!a.StartBackup->isEnabled() && !a.Delete->isEnabled() && !a.ViewLog->isEnabled());
    QVERIFY(a.Import->isEnabled() && a.About->isEnabled() && a.LocalFiles->isEnabled());
    const std::string release = MakeTempFolder() + "/release";
    // The start program waits for the release file, so a run of "Docs" stays busy until the file
    // is written.
    TBackup* backup = AddTask(*program, {.name = "Docs",
                                         .folders = {MakeSourceFolder({5})},
                                         .destination = MakeTempFolder(),
                                         .startProgram = WaitingProgram(release)});
    // type 1 makes this task a synchronization, which offers Execute instead of StartBackup.
    TBackup* sync = AddTask(*program, {.name = "Mirror",
                                       .folders = {MakeTempFolder()},
                                       .destination = MakeTempFolder(),
                                       .type = 1});
    QVERIFY(WaitFor([&] { return window.Tasks().rowCount() == 2; }));
    QVERIFY(window.LocalPanel()->isVisible());

    window.Select(backup);
    QVERIFY(a.StartBackup->isEnabled() && a.StartBackup->isVisible() && !a.Execute->isVisible());
    QVERIFY(a.Delete->isEnabled() && a.ViewLog->isEnabled() && !a.Stop->isEnabled());
    QVERIFY(a.Restore->isEnabled()); // an imported task may come with its backup
    QCOMPARE(program->Log().windowTitle(), QString("Log : Docs"));

    window.Select(sync);
    QVERIFY(a.Execute->isEnabled() && a.Execute->isVisible() && !a.StartBackup->isVisible());
    QVERIFY(!a.LocalFiles->isEnabled());
    QVERIFY(!window.LocalPanel()->isVisible()); // closed for the synchronization...
    window.Select(backup);
    QVERIFY(window.LocalPanel()->isVisible()); // ...and open again after it

    // The keyboard: Tab leaves the list; typing finds a task by its name from
    // any column.
    QTableView* list = window.TaskView();
    QVERIFY(!list->tabKeyNavigation());
    list->setFocus();
    // The view moves the current cell to the name column, even when another column was asked for.
    list->setCurrentIndex(list->model()->index(0, TaskListModel::kNextRun));
    QCOMPARE(list->currentIndex().column(), int(TaskListModel::kName));
    // Typing "Mir" selects "Mirror" even though the current cell started in another column.
    list->keyboardSearch("Mir");
    QCOMPARE(window.Selected(), sync);
    window.Select(backup);

    // A busy task: its row shows the bar; only Stop and the harmless commands.
    a.StartBackup->trigger();
    QVERIFY(WaitFor([&] { return a.Stop->isEnabled(); }));
    QVERIFY(!a.StartBackup->isEnabled() && !a.Delete->isEnabled() && !a.Refresh->isEnabled());
    QCOMPARE(a.ToolStart->iconText(), QString("Stop"));
    QVERIFY(
        window.Tasks().index(0, TaskListModel::kProgress).data(TaskListModel::BarRole).toBool());
    QCOMPARE(Cell(window, backup, TaskListModel::kProgress), QString("0 %"));
    // Writing the release file lets the waiting start program end, so the run can finish.
    WriteFile(release, "");
    QVERIFY(Idle(window, backup));
    QVERIFY(a.StartBackup->isEnabled() && a.Restore->isVisible());
}

void MainWindowTest::ABackupStartedHereSucceedsAndASecondIsStopped() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    window.show();
    // Makes a.bin, b.bin and c.bin. Before any run, b.bin shows "New".
    const std::string source = MakeSourceFolder({100, 200000, 3});
    const std::string release = MakeTempFolder() + "/release";
    TBackup* entry = AddTask(*program, {.folders = {source}, .destination = MakeTempFolder()});
    window.Select(entry);
    QCOMPARE(StatusOf(window, source + "/b.bin"), QString("New"));
    window.Actions().ToolStart->trigger();
    QVERIFY(Idle(window, entry));
    QCOMPARE(Cell(window, entry, TaskListModel::kProgress), QString("Successful"));
    QVERIFY(!Cell(window, entry, TaskListModel::kLastRun).isEmpty());
    // The window's status code after a successful run from the tool bar is 2.
    QCOMPARE(window.StatusCode(), 2);
    // A run the window did not start (the schedule's) ends its status line too.
    QSignalSpy ended(&window, &MainWindow::StatusLineEnded);
    // This run is started on the engine directly, as the schedule does, and is not started by the
    // window. The spy checks that StatusLineEnded still fires.
    entry->Engine().Start(kBackupOperation);
    QVERIFY(WaitFor([&] { return !entry->Busy() && !ended.isEmpty(); }));
    // The finish reloads the contents: the files are in the backup now.
    QVERIFY(WaitFor([&] { return StatusOf(window, source + "/b.bin") == "Identical"; }));
    // The log window shows the dashes that mark a run's bounds.
    QVERIFY(WaitFor([&] { return program->Log().Text().contains(QString(35, '-')); }));

    // The second run is held before its work and stopped from the tool bar;
    // a third by Esc. A stopped run's time is kept with the task.
    entry->Task().FGeneral.StartRunPath = WaitingProgram(release);
    // With StartRunWait set, every later run holds at the waiting program before its work, so
    // there is time to stop it.
    entry->Task().FGeneral.StartRunWait = true;
    for (const bool key : {false, true}) {
        // An old time is saved first, so the check after the stop shows whether the stopped run
        // wrote its own time.
        entry->Task().FGeneral.LastRunTime = "01/01/2000 - 00:00:00";
        entry->Task().Save(false);
        // The status before the trigger is kept so the wait below can notice when the run has
        // moved past it.
        const std::string before = entry->Engine().Snapshot().TaskStatus;
        window.Actions().ToolStart->trigger();
        // Stopped once it runs (not before its turn: then it never ran).
        QVERIFY(WaitFor([&] {
            const std::string status = entry->Engine().Snapshot().TaskStatus;
            return window.Actions().ToolStart->iconText() == "Stop" &&
                   window.Actions().ToolStart->isEnabled() && status != before &&
                   status != Msg("BACKUP_MESS_WAITING");
        }));
        // The first pass stops with the tool bar button and the second with Esc.
        if (key)
            QTest::keyClick(&window, Qt::Key_Escape);
        else
            window.Actions().ToolStart->trigger();
        QVERIFY(Idle(window, entry));
        QVERIFY2(Cell(window, entry, TaskListModel::kProgress) != "Successful",
                 qPrintable(Cell(window, entry, TaskListModel::kProgress)));
        // The status code after a stop is 3, not the 2 seen after the successful run.
        QCOMPARE(window.StatusCode(), 3);
        const std::string saved = ReadFile(entry->Task().FileName());
        QVERIFY2(saved.find("01/01/2000") == std::string::npos, "the stopped run's time is saved");
    }
    // Releases the waiting program so that nothing is left holding.
    WriteFile(release, "");
}

void MainWindowTest::DeletingATaskAsksFirst() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    TBackup* entry = AddTask(*program, {.name = "Old", .destination = MakeTempFolder()});
    const std::string file = entry->Task().FileName();
    window.Select(entry);
    // The answer is primed before the trigger. "No" keeps the task and its row.
    MessageBox::SetNextAnswer(QMessageBox::No);
    window.Actions().Delete->trigger();
    QCOMPARE(MessageBox::LastText(), QString("Are you sure you want to delete this backup task?"));
    QCOMPARE(window.Tasks().rowCount(), 1);
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    window.Actions().Delete->trigger();
    QVERIFY(WaitFor([&] { return window.Tasks().rowCount() == 0; }));
    // With "Yes" the row goes and the task file is deleted. With nothing left selected, Delete is
    // disabled.
    QVERIFY(!Exists(file));
    QVERIFY(!window.Actions().Delete->isEnabled());
}

namespace {

// An object whose handling of an event fails, as a command's may.
class Failing : public QObject {
public:
    // Every event sent to this object throws, whatever its type.
    bool event(QEvent*) override { throw std::runtime_error("The disk went away."); }
};

} // namespace

void MainWindowTest::AFailedCommandIsShownNotDropped() {
    auto program = StartProgram();
    // A file that is no task: refused with its reason, nothing registered.
    const std::string bad = MakeTempFolder() + "/broken.kbt";
    // The file has a task extension but no task content, so Import must refuse it.
    WriteFile(bad, "this is no task");
    FileDialog::SetNextFileName(QString::fromStdString(bad));
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    program->Main().Actions().Import->trigger();
    // The refusal message names the file.
    QVERIFY2(MessageBox::LastText().contains("broken"), qPrintable(MessageBox::LastText()));
    QCOMPARE(program->Main().Tasks().rowCount(), 0);
    // An error that escapes the handling of an event opens the error window.
    Failing failing;
    failing.setObjectName("failing");
    QEvent event(QEvent::User);
    // The exception leaves event(). The test expects the recorded error text to name the sender by
    // its objectName and to carry the exception's message.
    QCoreApplication::sendEvent(&failing, &event);
    QVERIFY(LastApplicationError().startsWith(
        "Somewhere in the application there was an untreated exception."));
    QVERIFY(LastApplicationError().contains("Exception Sender Name:failing"));
    QVERIFY(LastApplicationError().contains("Exception text:The disk went away."));
}

void MainWindowTest::ClosingTheWindowOnlyHidesIt() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    window.show();
    // close returns false, yet the window is hidden: the program keeps running without it.
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    window.show();
    // Switching to the welcome screen hides this window and shows the welcome window.
    window.Actions().WelcomeScreen->trigger();
    QVERIFY(!window.isVisible());
    QVERIFY(program->Welcome().isVisible());
}

void MainWindowTest::DroppedFilesAndFoldersBecomeSources() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    window.show();
    TBackup* entry = AddTask(*program, {.destination = MakeTempFolder()});
    TBackup* sync = AddTask(*program, {.name = "Mirror",
                                       .folders = {MakeTempFolder()},
                                       .destination = MakeTempFolder(),
                                       .type = 1});
    const std::string photos = MakeSourceFolder({10, 20});
    const std::string letter = MakeTempFolder() + "/letter.txt";
    WriteFile(letter, "Dear Ann");
    window.Select(sync);
    // The synchronization is selected, so the drop is refused outright.
    QVERIFY(!DropOnto(window, {photos})); // a synchronization takes no drops
    window.Select(entry);
    // One folder and one file are dropped together. Each goes to its own list in the task's
    // sources.
    QVERIFY(DropOnto(window, {photos, letter}));
    QCOMPARE(entry->Task().FSource.Folders.size(), size_t(1));
    QCOMPARE(entry->Task().FSource.Files.size(), size_t(1));
    // Saved: the task file read again holds both.
    KBT saved(entry->Task().Folder(), entry->Name());
    QCOMPARE(saved.FSource.Folders.at(0)->FullName(), photos);
    QCOMPARE(saved.FSource.Files.at(0)->FullName(), letter);
    QCOMPARE(StatusOf(window, photos + "/a.bin"), QString("New"));
    QCOMPARE(StatusOf(window, letter), QString("New"));
}

void MainWindowTest::RemoveTakesChosenSourcesOut() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    window.show();
    const std::string kept = MakeSourceFolder({1}), dropped = MakeSourceFolder({2});
    TBackup* entry =
        AddTask(*program, {.folders = {kept, dropped}, .destination = MakeTempFolder()});
    window.Select(entry);
    Choose(window, dropped);
    // The contents view gets focus and commands are recomputed, because EntryRemove depends on the
    // focused view and the chosen row.
    window.ContentsView()->setFocus();
    window.UpdateCommands();
    QVERIFY(window.Actions().EntryRemove->isEnabled());
    window.Actions().EntryRemove->trigger();
    QCOMPARE(entry->Task().FSource.Folders.size(), size_t(1));
    QCOMPARE(entry->Task().FSource.Folders.at(0)->FullName(), kept);
    KBT saved(entry->Task().Folder(), entry->Name());
    QCOMPARE(saved.FSource.Folders.size(), size_t(1));
    // After removal, the folder is gone from the task, from its saved file and from the contents
    // tree.
    QVERIFY(window.Contents().Contents()->FindLocal(dropped) == nullptr);
}

void MainWindowTest::ChosenEntriesAreRestoredInPlaceOrBelowAFolder() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    window.show();
    const std::string source = MakeSourceFolder({1000, 20});
    TBackup* entry = AddTask(*program, {.folders = {source}, .destination = MakeTempFolder()});
    window.Select(entry);
    // A first backup is made so that a.bin exists in the backup and can be restored from there.
    window.StartTask(*entry);
    QVERIFY(Idle(window, entry));
    const std::string original = ReadFile(source + "/a.bin");
    std::filesystem::remove(source + "/a.bin");
    // Contents are read again after the delete, so the file shows "Missing Source".
    window.LoadContents();
    QCOMPARE(StatusOf(window, source + "/a.bin"), QString("Missing Source"));
    Choose(window, source + "/a.bin");
    window.UpdateCommands();
    QVERIFY(window.Actions().EntryRestore->isEnabled());
    window.Actions().EntryRestore->trigger();
    // Restore runs as a task run: the test waits for both the file and the end of the run.
    QVERIFY(WaitFor([&] { return Exists(source + "/a.bin") && !entry->Busy(); }));
    QCOMPARE(ReadFile(source + "/a.bin"), original);
    QVERIFY(WaitFor([&] { return StatusOf(window, source + "/a.bin") == "Identical"; }));
    // Read again after the restore, the folder the user had open stays open.
    auto* proxy = static_cast<QSortFilterProxyModel*>(window.ContentsView()->model());
    // The source folder's row in the proxy must still be expanded after the contents are reloaded.
    QVERIFY(window.ContentsView()->isExpanded(proxy->mapFromSource(
        window.Contents().IndexOf(window.Contents().Contents()->FindLocal(source)))));
    // Below a folder, without the original path.
    const std::string target = MakeTempFolder("target");
    Choose(window, source + "/b.bin");
    // The false answer makes b.bin go straight into target, without its original path below it.
    BrowseForDirDialog::SetNextChoice(QString::fromStdString(target), false);
    window.Actions().EntryRestoreTo->trigger();
    QVERIFY(WaitFor([&] { return Exists(target + "/b.bin") && !entry->Busy(); }));
    QCOMPARE(ReadFile(target + "/b.bin"), ReadFile(source + "/b.bin"));
}

void MainWindowTest::ExecuteSynchronizesTheFocusedEntryOnly() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    window.show();
    const std::string first = MakeTempFolder("first"), second = MakeTempFolder("second");
    WriteFile(first + "/sub/a.txt", "a");
    WriteFile(first + "/other/b.txt", "b");
    TBackup* sync =
        AddTask(*program, {.name = "Mirror", .folders = {first}, .destination = second, .type = 1});
    window.Select(sync);
    QVERIFY(window.Actions().EntryExecute->isVisible());
    // Execute waits for an entry of the contents to be focused.
    QVERIFY2(!window.Actions().EntryExecute->isEnabled(), "no entry focused yet");
    QCOMPARE(StatusOf(window, first + "/sub/a.txt"), QString("New"));
    // Only the "sub" folder is chosen, so the run copies a.txt and leaves other/b.txt behind.
    Choose(window, first + "/sub");
    window.UpdateCommands();
    QVERIFY(window.Actions().EntryExecute->isEnabled());
    window.Actions().EntryExecute->trigger();
    QVERIFY(Idle(window, sync));
    QCOMPARE(Cell(window, sync, TaskListModel::kProgress), QString("Successful"));
    QCOMPARE(ReadFile(second + "/sub/a.txt"), std::string("a"));
    QVERIFY2(!Exists(second + "/other"), "outside the focused entry");
    // The contents are read again after the run, the open folder kept.
    QVERIFY(WaitFor([&] { return StatusOf(window, first + "/sub/a.txt") == "Identical"; }));
    // b.txt stayed outside the run, so it still shows "New".
    QCOMPARE(StatusOf(window, first + "/other/b.txt"), QString("New"));
}

// The command line registers, changes and removes tasks with a registry of
// its own, in another process; here a second registry in this one.
void MainWindowTest::TasksTheCommandLineChangesShowAtOnce() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    TBackups& shown = program->Registry();
    // The project file's path gives the folder and user for a second registry. For
    // "/x/ann_KelvoBackup.prj", folder is "/x/" (up to and including the last '/') and user is
    // "ann" (the rest without the suffix).
    const std::string project = shown.PerUserProjectFile();
    const std::string folder = project.substr(0, project.rfind('/') + 1);
    const std::string user =
        project.substr(folder.size(), project.size() - folder.size() - strlen("_KelvoBackup.prj"));
    TaskEnvironment environment = shown.Environment();
    // The second registry gets no host of the window's and only a TaskRegistryHost of its own, so
    // any change the window sees has to come through the shared files.
    environment.Host = nullptr;
    TaskRegistryHost quiet;
    TBackups cli(folder, user, environment, quiet);
    cli.LoadProject(false);
    const std::string destination = MakeTempFolder("dest");
    cli.ImportTaskFile(TaskFileFor({.name = "FromCli", .destination = destination}));
    // Import, change and delete are each made through the second registry and awaited in the
    // first, which the window shows.
    QVERIFY(WaitFor([&] { return window.Tasks().RowOf(shown.Find("FromCli")) >= 0; }));
    const std::string moved = MakeTempFolder("moved");
    cli.Find("FromCli")->Task().FDestination.Folder.SetPath(moved);
    QVERIFY(cli.Find("FromCli")->Task().Save(false));
    QVERIFY(WaitFor(
        [&] { return shown.Find("FromCli")->Task().FDestination.Folder.FullName() == moved; }));
    QVERIFY(cli.Delete(cli.Find("FromCli")));
    QVERIFY(WaitFor([&] { return shown.Find("FromCli") == nullptr; }));
    QCOMPARE(window.Tasks().rowCount(), 0);
}

KELVO_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
