/*
 * Shows one task's log in a tool window and keeps it current. ShowLog fills the text from the
 * log's file and records that file's name under the lock; EntryWritten, which may be called on any
 * thread, queues only entries written to that file. A 100 ms timer calls Flush, which takes the
 * whole queue and hands it to Add in one batch. The queue and the recorded file name are the only
 * state shared with writers, and lock_ guards both. The tool bar clears the view and truncates the
 * log, saves the text, keeps the window on top or closes it.
 */
#include "windows/LogWindow.h"

#include "app/HelpTopics.h"
#include "desktop/HelpKey.h"
#include "desktop/Icons.h"

#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "log/LogEntry.h"
#include "program/QtText.h"

#include <QCloseEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::ui {

LogWindow::LogWindow(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setWindowTitle("Log : ");
    resize(640, 420);
    setSizeGripEnabled(true);
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->addAction(ActionIcon("edit-clear"), "Clear", this, &LogWindow::Clear);
    tools->addAction(ActionIcon("document-save"), "Save", this, &LogWindow::Save);
    // "On Top" has no slot of its own: its toggled signal drives SetOnTop, and OnTop reads its
    // check mark.
    onTop_ = tools->addAction(ActionIcon("go-top"), "On Top");
    onTop_->setCheckable(true);
    connect(onTop_, &QAction::toggled, this, &LogWindow::SetOnTop);
    tools->addAction(ActionIcon("window-close"), "Close", this, &QDialog::close);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("logText");
    text_->setReadOnly(true);
    // Long lines wrap: a log is read, not scrolled sideways.
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setFont(QFont("DejaVu Sans Mono", 9));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(text_);
    // Queued entries reach the text at most once every 100 ms, however many were written in
    // between.
    flush_.setInterval(100);
    connect(&flush_, &QTimer::timeout, this, &LogWindow::Flush);
    flush_.start();
    // From here on every entry written is reported to this window; the destructor unregisters it.
    TDebug::SetObserver(this);
    AddHelpKey(*this, help::kTaskLog);
}

LogWindow::~LogWindow() {
    TDebug::SetObserver(nullptr);
}

void LogWindow::ShowLog(TDebug& log) {
    {
        // The file switch and the emptied queue happen under one lock, so an entry queued for the
        // previous log can never be flushed into the new one.
        std::lock_guard guard(lock_);
        shownFile_ = log.FileName();
        queued_.clear();
    }
    shown_ = &log;
    setWindowTitle("Log : " + Q(log.TaskName()));
    text_->clear();
    // Updates stay off while the whole file is added, so the text is laid out once rather than
    // once per entry.
    text_->setUpdatesEnabled(false);
    Add(ReadLogFile(log.FileName()));
    text_->setUpdatesEnabled(true);
}

void LogWindow::ShowNothing() {
    {
        std::lock_guard guard(lock_);
        shownFile_.clear();
        queued_.clear();
    }
    shown_ = nullptr;
    setWindowTitle("Log : ");
    text_->clear();
}

void LogWindow::EntryWritten(const TDebug& log, const TDMessage& entry) {
    std::lock_guard guard(lock_);
    // Matching is by file name: an entry from any log writing the shown file is queued, and all
    // other entries are dropped.
    if (log.FileName() == shownFile_)
        queued_.push_back(entry);
}

void LogWindow::Flush() {
    std::vector<TDMessage> entries;
    {
        std::lock_guard guard(lock_);
        // The swap leaves the queue empty and holds the lock only for that moment, never while the
        // text is being built.
        entries.swap(queued_);
    }
    if (!entries.empty())
        Add(entries);
}

void LogWindow::Add(const std::vector<TDMessage>& entries) {
    QTextCursor cursor(text_->document());
    cursor.movePosition(QTextCursor::End);
    // One edit block for the whole batch turns it into a single change of the document.
    cursor.beginEditBlock();
    QTextCharFormat format;
    for (const TDMessage& entry : entries) {
        const LogViewLine line = ViewLine(entry, showTimeStamp_);
        format.setForeground(QColor::fromRgb(line.Colour));
        // A new block is opened only after existing text, so the first entry does not leave an
        // empty first line.
        if (!text_->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(Q(line.Text), format);
    }
    cursor.endEditBlock();
    // The view jumps to the bottom after each batch, so the newest entries stay in sight.
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

QString LogWindow::Text() const {
    return text_->toPlainText();
}
bool LogWindow::OnTop() const {
    return onTop_->isChecked();
}

void LogWindow::Clear() {
    // The view is emptied even with no log shown; the log itself is truncated only when one is.
    text_->clear();
    if (!shown_)
        return;
    try {
        // A failed truncation is reported as a warning; the view stays empty anyway.
        shown_->Truncate();
    } catch (const std::exception& error) {
        MessageBox::Warn(this, windowTitle(), Q(error.what()));
    }
}

void LogWindow::Save() {
    const QString name =
        FileDialog::SaveFileName(this, "Save log", "Backup.log", "Log file (*.log)", "log");
    if (name.isEmpty())
        return;
    QFile file(name);
    QByteArray lines = text_->toPlainText().toUtf8();
    // Lines get CRLF ends plus one at the end: the text "a\nb" is written as "a\r\nb\r\n".
    lines.replace("\n", "\r\n");
    // A failure to open, write or flush ends in one warning that names the file and gives the
    // device's error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(lines + "\r\n") < 0 ||
        !file.flush())
        MessageBox::Warn(this, windowTitle(),
                         QString("Cannot write %1: %2").arg(name, file.errorString()));
}

void LogWindow::SetOnTop(bool onTop) {
    // Changing a window flag hides a shown window, so one that was visible is shown again
    // afterwards.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        show();
}

void LogWindow::closeEvent(QCloseEvent* event) {
    // The close always goes through; Closed lets the owner follow it however the window was
    // closed.
    event->accept();
    Q_EMIT Closed();
}

} // namespace kelvo::ui
