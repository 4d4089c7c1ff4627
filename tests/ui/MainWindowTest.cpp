// "My Tasks" driven as a user drives it: commands that follow the selection,
// a real backup started and stopped from the window, questions answered
// through the seam, errors that are shown rather than dropped.
#include "UiTest.h"

#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "models/ContentsModel.h"
#include "restore/TaskContents.h"
#include "windows/LocalFilesPanel.h"
#include "windows/LogWindow.h"
#include "windows/MainActions.h"
#include "windows/MainWindow.h"
#include "windows/WelcomeWindow.h"

#include <QAction>
#include <QTableView>
#include <QTreeView>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

namespace {

QString Cell(MainWindow& window, const TBackup* entry, int column, int role = Qt::DisplayRole) {
    return window.Tasks().index(window.Tasks().RowOf(entry), column).data(role).toString();
}

bool Idle(MainWindow& window, TBackup* entry) {
    return WaitFor([&] { return !entry->Busy(); }) &&
           WaitFor([&] { return window.Actions().ToolStart->iconText() != "Stop"; });
}

// A file node's status text in the contents view.
QString StatusOf(MainWindow& window, const std::string& path) {
    ContentsNode* node = window.Contents().Contents()->FindLocal(path);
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
    TBackup* backup = AddTask(*program, {.name = "Docs",
                                         .folders = {MakeSourceFolder({5})},
                                         .destination = MakeTempFolder(),
                                         .startProgram = WaitingProgram(release)});
    TBackup* sync = AddTask(*program, {.name = "Mirror",
                                       .folders = {MakeTempFolder()},
                                       .destination = MakeTempFolder(),
                                       .type = 1});
    QVERIFY(WaitFor([&] { return window.Tasks().rowCount() == 2; }));
    QVERIFY(window.LocalPanel()->isVisible());

    window.Select(backup);
    QVERIFY(a.StartBackup->isEnabled() && a.StartBackup->isVisible() && !a.Execute->isVisible());
    QVERIFY(a.Delete->isEnabled() && a.ViewLog->isEnabled() && !a.Stop->isEnabled());
    QVERIFY(!a.Restore->isEnabled()); // never backed up
    QCOMPARE(program->Log().windowTitle(), QString("Log : Docs"));

    window.Select(sync);
    QVERIFY(a.Execute->isEnabled() && a.Execute->isVisible() && !a.StartBackup->isVisible());
    QVERIFY(!a.LocalFiles->isEnabled());
    QVERIFY(!window.LocalPanel()->isVisible()); // closed for the synchronization...
    window.Select(backup);
    QVERIFY(window.LocalPanel()->isVisible()); // ...and open again after it

    // A busy task: its row shows the bar; only Stop and the harmless commands.
    a.StartBackup->trigger();
    QVERIFY(WaitFor([&] { return a.Stop->isEnabled(); }));
    QVERIFY(!a.StartBackup->isEnabled() && !a.Delete->isEnabled() && !a.Refresh->isEnabled());
    QCOMPARE(a.ToolStart->iconText(), QString("Stop"));
    QVERIFY(
        window.Tasks().index(0, TaskListModel::kProgress).data(TaskListModel::BarRole).toBool());
    QCOMPARE(Cell(window, backup, TaskListModel::kProgress), QString("0 %"));
    WriteFile(release, "");
    QVERIFY(Idle(window, backup));
    QVERIFY(a.StartBackup->isEnabled() && a.Restore->isVisible());
}

void MainWindowTest::ABackupStartedHereSucceedsAndASecondIsStopped() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    window.show();
    const std::string source = MakeSourceFolder({100, 200000, 3});
    const std::string release = MakeTempFolder() + "/release";
    TBackup* entry = AddTask(*program, {.folders = {source}, .destination = MakeTempFolder()});
    window.Select(entry);
    QCOMPARE(StatusOf(window, source + "/b.bin"), QString("New"));
    window.Actions().ToolStart->trigger();
    QVERIFY(Idle(window, entry));
    QCOMPARE(Cell(window, entry, TaskListModel::kProgress), QString("Successful"));
    QVERIFY(!Cell(window, entry, TaskListModel::kLastRun).isEmpty());
    QCOMPARE(window.StatusCode(), 2);
    // The finish reloads the contents: the files are in the backup now.
    QVERIFY(WaitFor([&] { return StatusOf(window, source + "/b.bin") == "Identical"; }));
    QVERIFY(WaitFor([&] { return program->Log().Text().contains(QString(35, '-')); }));

    // The second run is held before its work and stopped from the tool bar.
    entry->Task().FGeneral.StartRunPath = WaitingProgram(release);
    entry->Task().FGeneral.StartRunWait = true;
    window.Actions().ToolStart->trigger();
    QVERIFY(WaitFor([&] {
        return window.Actions().ToolStart->iconText() == "Stop" &&
               window.Actions().ToolStart->isEnabled();
    }));
    window.Actions().ToolStart->trigger();
    QVERIFY(Idle(window, entry));
    QVERIFY2(Cell(window, entry, TaskListModel::kProgress) != "Successful",
             qPrintable(Cell(window, entry, TaskListModel::kProgress)));
    QCOMPARE(window.StatusCode(), 3);
    WriteFile(release, "");
}

void MainWindowTest::DeletingATaskAsksFirst() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    TBackup* entry = AddTask(*program, {.name = "Old", .destination = MakeTempFolder()});
    const std::string file = entry->Task().FileName();
    window.Select(entry);
    MessageBox::SetNextAnswer(QMessageBox::No);
    window.Actions().Delete->trigger();
    QCOMPARE(MessageBox::LastText(), QString("Are you sure you want to delete this backup task?"));
    QCOMPARE(window.Tasks().rowCount(), 1);
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    window.Actions().Delete->trigger();
    QVERIFY(WaitFor([&] { return window.Tasks().rowCount() == 0; }));
    QVERIFY(!Exists(file));
    QVERIFY(!window.Actions().Delete->isEnabled());
}

namespace {

// An object whose handling of an event fails, as a command's may.
class Failing : public QObject {
public:
    bool event(QEvent*) override { throw std::runtime_error("The disk went away."); }
};

} // namespace

void MainWindowTest::AFailedCommandIsShownNotDropped() {
    auto program = StartProgram();
    // A file that is no task: refused with its reason, nothing registered.
    const std::string bad = MakeTempFolder() + "/broken.kbt";
    WriteFile(bad, "this is no task");
    FileDialog::SetNextFileName(QString::fromStdString(bad));
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    program->Main().Actions().Import->trigger();
    QVERIFY2(MessageBox::LastText().contains("broken"), qPrintable(MessageBox::LastText()));
    QCOMPARE(program->Main().Tasks().rowCount(), 0);
    // An error that escapes the handling of an event opens the error window.
    Failing failing;
    failing.setObjectName("failing");
    QEvent event(QEvent::User);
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
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    window.show();
    window.Actions().WelcomeScreen->trigger();
    QVERIFY(!window.isVisible());
    QVERIFY(program->Welcome().isVisible());
}

KELVO_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
