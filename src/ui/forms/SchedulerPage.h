#pragma once

#include "forms/EditorPage.h"
#include "schedule/ScheduleSettings.h"

#include <cstdint>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace kelvo::ui {

// When the task runs, for either editor (the backup's has "Not scheduled"
// and a one-time run, the synchronization's folder changes and its own
// switch). The choices go into the task when the editor saves (the
// schedule's rules compute the next run then); the missed-runs box and the
// switch at once.
class SchedulerPage : public EditorPage {
    Q_OBJECT
public:
    SchedulerPage(KBT& task, bool wizard, QWidget* parent,
                  ScheduleEditor editor = ScheduleEditor::Backup);
    QString Id() const override { return "scheduler"; }
    QString Caption() const override { return "Scheduler"; }
    std::optional<PageProblem> CheckInputs() override;
    QWidget* WidgetFor(const std::string& field) override;
    void Commit() override;

protected:
    void Show() override;

private:
    struct When {
        QRadioButton *Time, *Startup, *Shutdown;
        QTimeEdit* Hour;
    };
    When WhenChoices(QWidget* parent, const char* prefix);
    void Choices();
    void Place();
    void Enable();
    void PickDays(int64_t& days);
    ScheduleSettings Settings() const;

    bool wizard_;
    ScheduleEditor editor_;
    bool shown_ = false; // the page keeps its choices until the editor saves
    // The backup's own choices, and the synchronization's; the others are
    // none.
    QRadioButton *notScheduled_ = nullptr, *oneTime_ = nullptr, *folderChange_ = nullptr;
    QRadioButton *startup_, *shutdown_, *weeks_, *days_;
    QDateEdit* oneTimeDate_ = nullptr;
    QTimeEdit* oneTimeTime_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    When weekWhen_{}, dayWhen_{};
    QLineEdit* dayCount_;
    QPushButton *setDays_, *setWorkDays_;
    QCheckBox* runMissed_;
    int64_t weekDays_ = 0, workDays_ = 0;
};

} // namespace kelvo::ui
