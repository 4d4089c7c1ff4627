// The log window: what each kind of entry looks like, entries from a
// worker thread, a flood of them, Clear and Save.
#include "UiTest.h"

#include "dialogs/FileDialog.h"
#include "log/Debug.h"
#include "windows/LogWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <thread>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

namespace {

// Checks the log window against TDebug logs filled in by the test itself: ShowLog loads one log,
// and the window's Text and line colours are compared with what each kind of entry should produce.
// A second test has a worker thread add entries while the main thread pumps events and records the
// longest pause; Flush then takes in whatever is still pending. The last test drives the tool bar
// by caption, answers the save dialog beforehand through FileDialog::SetNextFileName, and spies on
// the Closed signal.
QColor ColourOfLine(LogWindow& window, int line) {
    auto* text = window.findChild<QPlainTextEdit*>("logText");
    const QTextBlock block = text->document()->findBlockByNumber(line);
    return block.begin().fragment().charFormat().foreground().color();
}

// Presses the window's tool bar button.
void Press(LogWindow& window, const QString& caption) {
    // Triggers the first action whose text matches and returns. If no action matches, QFAIL
    // records a failure that names the caption.
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == caption)
            return action->trigger();
    QFAIL(qPrintable("no button " + caption));
}

} // namespace

class LogWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void EachKindHasItsPrefixAndColour();
    void EntriesOfAWorkerArriveInBatches();
    void ClearEmptiesTheFileAndSaveWritesTheLines();
};

void LogWindowTest::EachKindHasItsPrefixAndColour() {
    const std::string folder = MakeTempFolder();
    TDebug log("Docs", folder + "/Docs.log", {});
    log.BeginRun();
    log.AddEntry(2, kLogInfo, "Load backup");
    log.AddEntry(2, kLogWarning, "Skipped a locked file");
    // The "\r\n" inside the message is dropped in the window, so the entry stays on one line as
    // "Cannot writethe copy".
    log.AddEntry(2, kLogError, "Cannot write\r\nthe copy");
    log.AddEntry(2, kLogCrash, "Out of memory");
    log.AddEntry(2, kLogStatus, "Backup operation started");
    log.AddEntry(2, kLogSummary, "Files processed: 4");
    log.EndRun();
    LogWindow window;
    window.ShowLog(log);
    QCOMPARE(window.windowTitle(), QString("Log : Docs"));
    // BeginRun and EndRun each show as a line of 35 dashes around the six entries.
    const QString dashes(35, '-');
    QCOMPARE(window.Text(), dashes +
                                "\nLoad backup\nWARNING: Skipped a locked file\n"
                                "ERROR: Cannot writethe copy\nCRASH: Out of memory\n"
                                "STATUS: Backup operation started\nFiles processed: 4\n" +
                                dashes);
    const QColor expected[] = {QColor(128, 128, 128), QColor(128, 128, 128), QColor(0, 0, 255),
                               QColor(255, 0, 0),     QColor(255, 0, 0),     QColor(0, 128, 0),
                               QColor(0, 0, 0)};
    for (int line = 0; line < 7; ++line)
        QCOMPARE(ColourOfLine(window, line), expected[line]);
    // With time stamps, each line begins with its time.
    window.SetShowTimeStamp(true);
    window.ShowLog(log);
    QVERIFY(window.Text().split('\n').at(2).contains(
        QRegularExpression("^\\d\\d:\\d\\d:\\d\\d WARNING: Skipped")));
}

void LogWindowTest::EntriesOfAWorkerArriveInBatches() {
    const std::string folder = MakeTempFolder();
    TDebug shown("Docs", folder + "/Docs.log", {});
    TDebug other("Other", folder + "/Other.log", {});
    LogWindow window;
    window.show();
    window.ShowLog(shown);
    constexpr int kLines = 100000;
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i)
            shown.AddEntry(2, kLogInfo, "copied file " + std::to_string(i));
        // This entry goes to a different log, so it must never reach the window that shows "Docs".
        other.AddEntry(2, kLogError, "not this task's");
    });
    // The window keeps answering while the worker writes.
    QElapsedTimer longest;
    qint64 worst = 0;
    // Each pass pumps events for up to 50 ms and keeps the longest pass in worst. The loop stops
    // once the window holds kLines lines, counted as newlines plus one because Text has no
    // trailing newline.
    while (!worker.joinable() || window.Text().count('\n') + 1 < kLines) {
        longest.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        worst = std::max(worst, longest.elapsed());
        if (window.Text().count('\n') + 1 >= kLines)
            break;
        QTest::qWait(5);
    }
    worker.join();
    // After join, Flush takes in the entries still pending, so the exact count of 100000 can be
    // checked.
    window.Flush();
    const QStringList lines = window.Text().split('\n');
    QCOMPARE(lines.size(), kLines);
    QCOMPARE(lines.last(), QString("copied file %1").arg(kLines - 1));
    QVERIFY(!window.Text().contains("not this task's"));
    QVERIFY2(worst < 2000, qPrintable(QString("the window stood still for %1 ms").arg(worst)));
}

void LogWindowTest::ClearEmptiesTheFileAndSaveWritesTheLines() {
    const std::string folder = MakeTempFolder();
    TDebug log("Docs", folder + "/Docs.log", {});
    log.AddEntry(2, kLogWarning, "first");
    log.AddEntry(2, kLogInfo, "second");
    LogWindow window;
    window.ShowLog(log);
    // Answered before Press, so the save dialog returns this path without being shown.
    FileDialog::SetNextFileName(QString::fromStdString(folder + "/saved.log"));
    Press(window, "Save");
    // No run was begun, so the saved file has no dashes. Every line ends in "\r\n", and the
    // warning keeps its prefix.
    QCOMPARE(ReadFile(folder + "/saved.log"), std::string("WARNING: first\r\nsecond\r\n"));
    Press(window, "Clear");
    QCOMPARE(window.Text(), QString());
    // Clear empties the log file on disk as well as the window.
    QCOMPARE(ReadFile(folder + "/Docs.log"), std::string());
    // Closing records that the window is off.
    QSignalSpy closed(&window, &LogWindow::Closed);
    window.show();
    window.close();
    QCOMPARE(closed.count(), 1);
}

KELVO_UI_TEST_MAIN(LogWindowTest)
#include "LogWindowTest.moc"
