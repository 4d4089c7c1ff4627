#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kelvo::ui {

// The first window: the four ways in (new backup, restore, the task list,
// the quick tour), small commands, and the status of a running task. It has
// no title bar: its top band drags it.
class WelcomeWindow : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeWindow(QWidget* parent = nullptr);

    static constexpr int kDragBand = 113;
    static constexpr int kStatusHideMs = 5000;

    void SetStatus(const QString& text);
    // The run ended: the status line goes after its delay.
    void StatusEnded();
    QString Status() const;
    // Commands whose windows are not there yet are shown disabled.
    void SetAvailable(const char* command, bool available);
    QPushButton* Command(const char* name) const;

Q_SIGNALS:
    void BackupRequested();
    void RestoreRequested();
    void TasksRequested();
    void OptionsRequested();
    void HelpRequested(const QString& topic);
    void AboutRequested();
    void UrlFileRequested(const QString& name);
    void TellAFriendRequested();
    void NewsRequested();
    void ExitRequested();
    void FirstShown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* EntryPoint(const char* name, const QString& caption, const QString& hint);
    QPushButton* Small(const char* name, const QString& caption);
    void BuildLayout();

    QLabel* status_;
    QTimer hideStatus_;
    bool exit_ = false;
    bool dragging_ = false;
    bool shownOnce_ = false;
    QPoint pressed_;
};

} // namespace kelvo::ui
