#pragma once

#include "app/MaskList.h"

#include <QDialog>

class QLineEdit;

namespace kelvo::ui {

// "Mask": one saved mask, its text and description; the caller keeps it.
class MaskDialog : public QDialog {
    Q_OBJECT
public:
    MaskDialog(const SavedMask& mask, QWidget* parent);
    SavedMask Mask() const;

    void accept() override;

private:
    QLineEdit *mask_, *description_;
};

} // namespace kelvo::ui
