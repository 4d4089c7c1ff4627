#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace kelvo::ui {

// A dialog's OK and Cancel ("btnOk", "btnCancel"): OK asks the dialog's own
// accept (where its checks are), Cancel its reject.
QDialogButtonBox* OkCancel(QDialog& dialog, const QString& ok = "OK",
                           const QString& cancel = "Cancel");
QPushButton* OkButton(QDialogButtonBox& buttons);

} // namespace kelvo::ui
