#pragma once

#include "forms/EditorPage.h"

#include <array>

class QCheckBox;
class QLineEdit;

namespace kelvo::ui {

// Programs run around the task, the power action after it, and the three
// notification rows (errors, warnings, summary) with their window, sound
// and mail boxes.
class EventsPage : public EditorPage {
    Q_OBJECT
public:
    EventsPage(KBT& task, QWidget* parent);
    QString Id() const override { return "events"; }
    QString Caption() const override { return "Events"; }
    QWidget* WidgetFor(const std::string& field) override;

protected:
    void Show() override;

private:
    QWidget* ProgramsBox();
    QWidget* NotificationsBox();
    void Browse(QLineEdit* field);

    QLineEdit *startRun_, *endRun_;
    QCheckBox *startWait_, *endWait_, *shutDown_, *logOff_;
    struct NotificationRow {
        QCheckBox* On;
        std::array<QCheckBox*, 3> Boxes; // window, sound, mail
        bool Checked = false; // the user's main box, which the task keeps only with a box
    };
    std::array<NotificationRow, 3> rows_{};
};

} // namespace kelvo::ui
