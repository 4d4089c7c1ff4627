#pragma once

#include <QString>

class QWidget;

namespace kelvo {
class TBackup;
struct RunNotification;
} // namespace kelvo

namespace kelvo::ui {

// What a run shows in the desktop's task window: the bridge reaches the
// window through this alone.
class RunWindow {
public:
    virtual ~RunWindow() = default;
    // The window the run's questions are asked over.
    virtual QWidget* QuestionParent() = 0;
    virtual void ShowStatus(TBackup* entry, const QString& text, int code) = 0;
    virtual void MarkRow(const TBackup& entry) = 0;
    virtual void RunEnded(TBackup& entry) = 0;
    virtual void Notify(const RunNotification& notification) = 0;
    virtual void UpdateCommands() = 0;
};

} // namespace kelvo::ui
