// The welcome window and the ways the program ends: dragging by the top
// band, the status line, closing, exit with and without scheduled tasks,
// the tray's shut-down and the end of the desktop session.
#include "UiTest.h"

#include "dialogs/MessageBox.h"
#include "windows/MainWindow.h"
#include "windows/WelcomeWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <cstdlib>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

namespace {

// Presses at the height given, moves by (30, 20) and lets go.
QPoint Drag(WelcomeWindow& window, int y) {
    // The move carries the left button as held and goes straight to the window. The answer is the
    // window's total displacement, (0, 0) when it stayed.
    const QPoint before = window.pos();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(200, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(230, y + 20),
                     QPointF(window.mapToGlobal(QPoint(230, y + 20))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(230, y + 20));
    return window.pos() - before;
}

} // namespace

class WelcomeWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void OnlyTheTopBandDragsTheWindow();
    void EnterOnAFocusedCommandRunsIt();
    void TheStatusLineGoesFiveSecondsAfterTheRun();
    void TheSystemCloseMinimizesAndTheCloseButtonExits();
    void ExitEndsOnlyWithoutScheduledOrBusyTasks();
    void ShutdownAsksAboutABusyTaskAndStopsIt();
    void ExitAndShutdownEndTheRunningProgram();
    void TheSessionEndIsRefusedUnlessABusyTaskMayStop();
};

void WelcomeWindowTest::OnlyTheTopBandDragsTheWindow() {
    WelcomeWindow window;
    window.move(100, 100);
    window.show();
    // Heights 50 and exactly kDragBand drag, but kDragBand + 1 does not, so the band's lower edge
    // counts as inside.
    QCOMPARE(Drag(window, 50), QPoint(30, 20));
    QCOMPARE(Drag(window, WelcomeWindow::kDragBand), QPoint(30, 20));
    QCOMPARE(Drag(window, WelcomeWindow::kDragBand + 1), QPoint(0, 0));
}

void WelcomeWindowTest::EnterOnAFocusedCommandRunsIt() {
    WelcomeWindow window;
    QSignalSpy tasks(&window, &WelcomeWindow::TasksRequested);
    window.show();
    auto* command = window.findChild<QPushButton*>("tasks");
    QVERIFY(command);
    command->setFocus();
    // Return goes to the window while the tasks button holds focus. Exactly one TasksRequested
    // emission is expected.
    QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(tasks.count(), 1);
}

void WelcomeWindowTest::TheStatusLineGoesFiveSecondsAfterTheRun() {
    WelcomeWindow window;
    window.SetStatus("Running \"Docs\" - Copying");
    window.StatusEnded();
    // StatusEnded starts the hide delay. One second before kStatusHideMs the text must still show,
    // and it must be gone within three seconds after that.
    QTest::qWait(WelcomeWindow::kStatusHideMs - 1000);
    QCOMPARE(window.Status(), QString("Running \"Docs\" - Copying"));
    QTRY_COMPARE_WITH_TIMEOUT(window.Status(), QString(), 3000);
}

void WelcomeWindowTest::TheSystemCloseMinimizesAndTheCloseButtonExits() {
    WelcomeWindow window;
    QSignalSpy exit(&window, &WelcomeWindow::ExitRequested);
    window.show();
    // close() answers false because the window refuses and minimizes instead. ExitRequested comes
    // only from the close command.
    QVERIFY(!window.close());
    QVERIFY(window.isMinimized());
    QCOMPARE(exit.count(), 0);
    window.Command("close")->click();
    QCOMPARE(exit.count(), 1);
}

void WelcomeWindowTest::ExitEndsOnlyWithoutScheduledOrBusyTasks() {
    // Empty arguments replace the default /STARTUP, so the welcome window is shown.
    auto program = StartProgram({});
    QSignalSpy ending(program.get(), &DesktopProgram::Ending);
    QVERIFY(program->Welcome().isVisible());
    // Shown once: the uninstall shortcut is written beside the data.
    const std::string uninstall = std::string(std::getenv("KELVOBACKUP_HOME")) + "/uninstall.url";
    QVERIFY(ReadFile(uninstall).find("&Ver=1.0.3") != std::string::npos);
    TBackup* task = AddTask(*program, {.destination = MakeTempFolder(), .scheduled = true});
    program->Welcome().Command("exit")->click();
    // With a scheduled task, exit hides both windows and emits no Ending.
    QCOMPARE(ending.count(), 0); // kept in the background for its schedule
    QVERIFY(!program->Welcome().isVisible() && !program->Main().isVisible());
    // The task is made unscheduled in place, with no window involved, so the same exit command
    // must now emit Ending once.
    task->Task().FGeneral.SNotScheduled = true;
    program->ShowWelcome();
    program->Welcome().Command("exit")->click();
    QCOMPARE(ending.count(), 1);
}

void WelcomeWindowTest::ShutdownAsksAboutABusyTaskAndStopsIt() {
    auto program = StartProgram();
    QSignalSpy ending(program.get(), &DesktopProgram::Ending);
    const std::string release = MakeTempFolder() + "/release";
    TBackup* task = AddTask(*program, {.folders = {MakeSourceFolder({1})},
                                       .destination = MakeTempFolder(),
                                       .startProgram = WaitingProgram(release)});
    program->Main().StartTask(*task);
    QVERIFY(WaitFor([&] { return task->Busy(); }));
    // MessageBox takes the prepared answer in place of the user. No must leave the task busy, and
    // the final count of one shows it did not end the program.
    MessageBox::SetNextAnswer(QMessageBox::No);
    program->Shutdown();
    QCOMPARE(MessageBox::LastText(), QString::fromStdString(Scheduler::ShutdownQuestion()));
    QVERIFY(task->Busy());
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    program->Shutdown();
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    program->Shutdown(); // asked again while it stops: still one ending
    QVERIFY(WaitFor([&] { return ending.count() == 1; }));
    // A second Ending would arrive late, so 300 ms more pass before the count is checked again.
    QTest::qWait(300);
    QCOMPARE(ending.count(), 1);
    QVERIFY(!task->Busy());
    // Lets the stopped run's script end now rather than after its time limit.
    WriteFile(release, "");
}

void WelcomeWindowTest::TheSessionEndIsRefusedUnlessABusyTaskMayStop() {
    auto program = StartProgram();
    // Nothing runs and nothing is due: the session ends as the user asked.
    QVERIFY(program->SessionEnding());
    const std::string release = MakeTempFolder() + "/release";
    TBackup* task = AddTask(*program, {.name = "Busy",
                                       .folders = {MakeSourceFolder({1})},
                                       .destination = MakeTempFolder(),
                                       .startProgram = WaitingProgram(release)});
    program->Main().StartTask(*task);
    QVERIFY(WaitFor([&] { return task->Busy(); }));
    MessageBox::SetNextAnswer(QMessageBox::No);
    // No refuses the session end and keeps the task busy. Yes accepts it, and the task is already
    // idle when SessionEnding returns.
    QVERIFY(!program->SessionEnding());
    QCOMPARE(MessageBox::LastText(), QString::fromStdString(Scheduler::SessionEndQuestion()));
    QVERIFY(task->Busy());
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    QVERIFY(program->SessionEnding());
    QVERIFY(!task->Busy());
    WriteFile(release, "");
}

void WelcomeWindowTest::ExitAndShutdownEndTheRunningProgram() {
    // The message loop really ends, though every window refuses to close.
    const std::function<void(DesktopProgram&)> ways[] = {
        [](DesktopProgram& program) { program.Welcome().Command("exit")->click(); },
        [](DesktopProgram& program) { program.Shutdown(); }};
    for (const auto& way : ways) {
        auto program = StartProgram({});
        program->ShowTasks();
        // The action is queued so it runs inside exec and must stop the loop that is actually
        // running. program is captured by reference and outlives that loop.
        QTimer::singleShot(0, [&] { way(*program); });
        QTimer guard; // a loop that does not end fails instead of hanging
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        // exec answers 0 when the program ended the loop, and 99 when the guard did.
        QCOMPARE(QApplication::exec(), 0);
    }
}

// Expands to main: environment, news off, display, application, the test run, then cleanup.
KELVO_UI_TEST_MAIN(WelcomeWindowTest)
#include "WelcomeWindowTest.moc"
