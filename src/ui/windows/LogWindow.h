#pragma once

#include "log/Debug.h"

#include <QDialog>
#include <QTimer>
#include <deque>
#include <mutex>

class QPlainTextEdit;
class QAction;

namespace kelvo::ui {

// "Log : <task>": the shown task's log, live. Entries written on any thread
// are queued and added in batches, so a run logging many lines a second
// never floods the window.
class LogWindow : public QDialog, public LogObserver {
    Q_OBJECT
public:
    explicit LogWindow(QWidget* parent = nullptr);
    ~LogWindow() override;

    // Fills the window with the log's file and follows its new entries.
    void ShowLog(TDebug& log);
    // Shows no task (its entry went away).
    void ShowNothing();
    void SetShowTimeStamp(bool show) { showTimeStamp_ = show; }
    QString Text() const;
    bool OnTop() const;

    void EntryWritten(const TDebug& log, const TDMessage& entry) override;
    // Adds what was queued; the timer calls it, tests may too.
    void Flush();

Q_SIGNALS:
    // Closed by any means: the task window records viewLog.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Clear();
    void Save();
    void SetOnTop(bool onTop);
    void Add(const std::vector<TDMessage>& entries);

    QPlainTextEdit* text_;
    QAction* onTop_;
    QTimer flush_;
    TDebug* shown_ = nullptr;
    bool showTimeStamp_ = false;
    std::mutex lock_;
    std::string shownFile_; // the file whose entries are queued
    std::vector<TDMessage> queued_;
};

} // namespace kelvo::ui
