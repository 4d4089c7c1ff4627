/*
 * Asks for the program's password and compares the typed text with the one given, closing with OK
 * only on a match. OK stays disabled while the field is empty. A hint link appears only when a
 * hint was given, and following it shows the hint in a message box.
 */
#include "dialogs/AskPasswordDialog.h"

#include "app/HelpTopics.h"
#include "desktop/HelpKey.h"
#include "dialogs/MessageBox.h"
#include "log/MessageTable.h"
#include "program/QtText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

AskPasswordDialog::AskPasswordDialog(std::string password, std::string hint, QWidget* parent)
    : QDialog(parent), password_(std::move(password)), hint_(std::move(hint)) {
    setWindowTitle("Password Required");
    field_ = new QLineEdit(this);
    field_->setObjectName("password");
    field_->setEchoMode(QLineEdit::Password);
    forgot_ = new QLabel("<a href=\"hint\">I Forgot my password ..</a>", this);
    forgot_->setObjectName("forgot");
    connect(forgot_, &QLabel::linkActivated, this, &AskPasswordDialog::ShowHint);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    // OK is wired to Check rather than to the box's accepted signal, so only a match can accept.
    connect(ok_, &QPushButton::clicked, this, &AskPasswordDialog::Check);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(field_, &QLineEdit::textChanged, this, &AskPasswordDialog::Changed);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Please enter a valid password:", this));
    layout->addWidget(field_);
    layout->addWidget(forgot_);
    layout->addWidget(buttons);
    // Sets the starting state of OK and of the hint link before the dialog is shown.
    Changed();
    AddHelpKey(*this, help::kPasswords);
}

void AskPasswordDialog::Changed() {
    ok_->setEnabled(!field_->text().isEmpty());
    forgot_->setVisible(!hint_.empty());
}

void AskPasswordDialog::Check() {
    if (S(field_->text()) == password_)
        accept();
}

void AskPasswordDialog::ShowHint() {
    // The hint sits on its own line, in quotes, after the table's message.
    MessageBox::Inform(this, Q(Msg("_PwdHint")), Q(Msg("_PwdHintMsg") + "\r\n\" " + hint_ + " \""));
}

} // namespace kelvo::ui
