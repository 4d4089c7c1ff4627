#pragma once

#include <QDialog>

class QLabel;

namespace kelvo::ui {

// The end-of-run notification: the task's errors, warnings or summary
// lines under a caption such as "Daily Error Notification". It does not
// block, and closing it frees it.
class ReportWindow : public QDialog {
    Q_OBJECT
public:
    ReportWindow(const QString& caption, const QString& text, QWidget* parent = nullptr);
    QString Text() const;

    // Opens a window that frees itself when closed, in front of the others.
    static ReportWindow* Open(const QString& caption, const QString& text);

private:
    QLabel* label_;
};

} // namespace kelvo::ui
