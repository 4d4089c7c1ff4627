/*
 * Adds a dialog's OK and Cancel buttons, with OK as the default for Enter, and finds the OK button
 * again later by its object name.
 */
#include "dialogs/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace kelvo::ui {

QDialogButtonBox* OkCancel(QDialog& dialog, const QString& ok, const QString& cancel) {
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* okButton = buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    okButton->setObjectName("btnOk");
    okButton->setDefault(true);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

QPushButton* OkButton(QDialogButtonBox& buttons) {
    // Returns null for a box with no button named btnOk.
    return buttons.findChild<QPushButton*>("btnOk");
}

} // namespace kelvo::ui
