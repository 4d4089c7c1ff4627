/*
 * Shows one check box per week day, Monday first, set from a day set through CheckedFromDaySet,
 * and turns the boxes back into a day set through DaySetFromChecked. OK is held back while
 * DaySelectionError reports a problem with the checked days, and that message is shown instead.
 */
#include "pickers/DaySelectDialog.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/MessageBox.h"
#include "program/QtText.h"
#include "schedule/ScheduleSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

DaySelectDialog::DaySelectDialog(int64_t days, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Day Select");
    setObjectName("TfrmDaySelect");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Please select the days to run the task:", this));
    const char* const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
    // Index 0 of the checked days is Monday, the same order as names, so box and day line up.
    const CheckedDays checked = CheckedFromDaySet(days);
    for (size_t day = 0; day < 7; ++day) {
        boxes_[day] = new QCheckBox(names[day], this);
        boxes_[day]->setObjectName(names[day]);
        boxes_[day]->setChecked(checked[day]);
        layout->addWidget(boxes_[day]);
    }
    QDialogButtonBox* buttons = OkCancel(*this);
    layout->addWidget(buttons);
}

CheckedDays DaySelectDialog::Checked() const {
    CheckedDays checked{};
    for (size_t day = 0; day < 7; ++day)
        checked[day] = boxes_[day]->isChecked();
    return checked;
}

int64_t DaySelectDialog::Days() const {
    return DaySetFromChecked(Checked());
}

// On an error the dialog stays open so the boxes can be changed; only a selection without an error
// closes it.
void DaySelectDialog::accept() {
    if (const std::optional<std::string> error = DaySelectionError(Checked())) {
        MessageBox::Inform(this, windowTitle(), Q(*error));
        return;
    }
    QDialog::accept();
}

} // namespace kelvo::ui
