/*
 * Edits one saved mask, its text and its description, in two fields. OK checks the pair with
 * FindMaskProblem and, on a problem, shows its message and keeps the dialog open, focusing the
 * mask field when the problem names "mask" and the description otherwise.
 */
#include "pickers/MaskDialog.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/MessageBox.h"
#include "program/QtText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

MaskDialog::MaskDialog(const SavedMask& mask, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Mask");
    setObjectName("TfrmMaskSettings");
    mask_ = new QLineEdit(Q(mask.Mask), this);
    mask_->setObjectName("edtMask");
    description_ = new QLineEdit(Q(mask.Description), this);
    description_->setObjectName("edtDescription");
    auto* form = new QFormLayout;
    form->addRow("Enter Mask:", mask_);
    form->addRow("Description:", description_);
    QDialogButtonBox* buttons = OkCancel(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(360, sizeHint().height());
}

// A "|" or a line break would break the list file's line: refused here.
void MaskDialog::accept() {
    if (const auto problem = FindMaskProblem(Mask())) {
        MessageBox::Inform(this, windowTitle(), Q(problem->Message));
        (problem->Field == "mask" ? mask_ : description_)->setFocus();
        return;
    }
    QDialog::accept();
}

// Reads the fields as they stand, so after OK it is the value that passed the check.
SavedMask MaskDialog::Mask() const {
    return {S(mask_->text()), S(description_->text())};
}

} // namespace kelvo::ui
