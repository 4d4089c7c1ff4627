#pragma once

#include "forms/EditorPage.h"

#include <cstdint>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace kelvo::ui {

// When the task runs. Its choices go into the task when the editor saves
// (the schedule's rules compute the next run then); "Reschedule backup if
// missed" at once.
class SchedulerPage : public EditorPage {
    Q_OBJECT
public:
    SchedulerPage(KBT& task, bool wizard, QWidget* parent);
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
    void Enable();
    void PickDays(int64_t& days);

    bool wizard_;
    bool shown_ = false; // the page keeps its choices until the editor saves
    QRadioButton *notScheduled_, *oneTime_, *startup_, *shutdown_, *weeks_, *days_;
    QDateEdit* oneTimeDate_;
    QTimeEdit* oneTimeTime_;
    When weekWhen_{}, dayWhen_{};
    QLineEdit* dayCount_;
    QPushButton *setDays_, *setWorkDays_;
    QCheckBox* runMissed_;
    int64_t weekDays_ = 0, workDays_ = 0;
};

} // namespace kelvo::ui
