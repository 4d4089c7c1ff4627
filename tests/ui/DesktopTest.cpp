// The program on a real X server: a second start wakes the first, and the
// tray icon with its menu under a real tray host.
#include "UiTest.h"

#include "desktop/TrayIcon.h"
#include "support/ChildProcess.h"
#include "windows/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

namespace {

// What xwininfo says of the program's welcome window (its title and size
// tell it from the tray icon's window): its map state, or nothing when it
// has none.
std::string WelcomeState() {
    // Lists every window under the root with its title and geometry, so the welcome window is
    // found by its quoted title together with its 620x430 size.
    const ProcessResult tree = RunProcess({"/usr/bin/xwininfo", "-root", "-tree"});
    std::istringstream lines(tree.out);
    for (std::string line; std::getline(lines, line);) {
        // Both the title and the size must be on the line; a window with the same title but
        // another size is passed over.
        if (line.find("\"Kelvo Backup\"") == std::string::npos ||
            line.find(" 620x430+") == std::string::npos)
            continue;
        // Takes the window id from the first "0x" up to the next space, so a line such as
        // `0x1e00003 "Kelvo Backup": ... 620x430+0+0` gives "0x1e00003".
        const std::string id =
            line.substr(line.find("0x"), line.find(' ', line.find("0x")) - line.find("0x"));
        const ProcessResult info = RunProcess({"/usr/bin/xwininfo", "-id", id});
        // Skips "Map State: " (11 characters) and returns the rest of that line, for example
        // "IsViewable" or "IsUnMapped".
        const size_t at = info.out.find("Map State: ");
        if (at != std::string::npos)
            return info.out.substr(at + 11, info.out.find('\n', at) - at - 11);
    }
    // No matching window gives an empty string, so a test asking for "not IsViewable" also passes
    // when the window does not exist yet.
    return "";
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void ASecondStartWakesTheFirstAndEnds();
    void TheTrayMenuRunsTasks();
};

void DesktopTest::initTestCase() {
    // Every test here needs an X display; without xcb the whole class is skipped, not failed.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        QSKIP("no X server: the display fixture did not start one");
}

void DesktopTest::ASecondStartWakesTheFirstAndEnds() {
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    ::setenv("KELVOBACKUP_HOME", MakeTempFolder("install").c_str(), 1);
    // Snapshot of the runtime folder, so a new entry in it marks the first start's guard.
    const auto before = ListFolder(runtime);
    ChildProcess first({KELVO_GUI_PROGRAM, "/STARTUP"});
    // Resident once its guard is in the runtime folder, and its windows made.
    QVERIFY(WaitFor([&] { return ListFolder(runtime).size() > before.size(); }, 20000));
    QTest::qWait(1500);
    QVERIFY(!first.Ended());
    // A /STARTUP start keeps its welcome window hidden, which is what the later check for
    // IsViewable tells apart.
    QVERIFY(WelcomeState() != "IsViewable");
    const auto started = std::chrono::steady_clock::now();
    // The second start must end on its own, with code 0 and within 5 seconds, and not stay
    // resident beside the first.
    const ProcessResult second = RunProcess({KELVO_GUI_PROGRAM});
    QCOMPARE(second.exitCode, 0);
    QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(5));
    // On failure, the message carries the map state seen last.
    QVERIFY2(WaitFor([] { return WelcomeState() == "IsViewable"; }, 10000), WelcomeState().c_str());
    QVERIFY(!first.Ended());
    // Ends the first start and waits for it, so no program outlives the test.
    first.Signal(SIGTERM);
    first.Wait();
}

void DesktopTest::TheTrayMenuRunsTasks() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("no tray host runs on the test display (trayer is missing)");
    auto program = StartProgram();
    TrayIcon& tray = program->Tray();
    QVERIFY(tray.Available());
    // The Run Task submenu stays disabled while there is no task.
    QVERIFY(!tray.RunMenu()->isEnabled()); // no task yet
    const QList<QAction*> items = tray.Menu()->actions();
    QStringList captions;
    // Separators become "-", so one joined string checks order, captions, separators and the &
    // accelerators together.
    for (QAction* item : items)
        captions << (item->isSeparator() ? "-" : item->text());
    QCOMPARE(captions.join('|'), QString("Open Kelvo &Backup|Run &Task ...|Run &All Tasks|-|"
                                         "&Options ...|&Help|-|&Shutdown"));
    TBackup* entry = AddTask(
        *program,
        {.name = "Docs", .folders = {MakeSourceFolder({10})}, .destination = MakeTempFolder()});
    // The submenu is filled after the task is added, so the test waits for its single entry.
    QVERIFY(WaitFor([&] { return tray.RunMenu()->actions().size() == 1; }));
    QAction* run = tray.RunMenu()->actions().first();
    QCOMPARE(run->text(), QString("Docs"));
    QVERIFY(!run->icon().isNull());
    run->trigger();
    // The run is done once a last run time is recorded and the entry is no longer busy; a set time
    // alone could still be mid-run.
    QVERIFY(WaitFor([&] { return !entry->Task().FGeneral.LastRunTime.empty() && !entry->Busy(); }));
    QCOMPARE(program->Main().Tasks().index(0, TaskListModel::kProgress).data().toString(),
             QString("Successful"));
}

KELVO_UI_TEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
