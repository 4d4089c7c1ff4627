#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;

namespace kelvo::ui {

// "Day Select": the week days of a day set, Monday first; OK needs one.
class DaySelectDialog : public QDialog {
    Q_OBJECT
public:
    DaySelectDialog(int64_t days, QWidget* parent);
    // The checked days as a day set.
    int64_t Days() const;

    void accept() override;

private:
    std::array<bool, 7> Checked() const;

    std::array<QCheckBox*, 7> boxes_{};
};

} // namespace kelvo::ui
