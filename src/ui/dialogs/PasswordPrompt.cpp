/*
 * Prompts for a password that a run needs; Ask is the entry point, and a preset from SetNextAnswer
 * answers its next call without a window. The Ok button refuses an empty field with a notice,
 * while Enter in the field accepts whatever it holds. Ask returns the field's text however the
 * prompt ended.
 */
#include "dialogs/PasswordPrompt.h"

#include "app/HelpTopics.h"
#include "desktop/HelpKey.h"
#include "dialogs/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace kelvo::ui {

namespace {
std::optional<QString> nextAnswer;
} // namespace

PasswordPrompt::PasswordPrompt(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(caption);
    field_ = new QLineEdit(this);
    field_->setObjectName("password");
    field_->setEchoMode(QLineEdit::Password);
    // Enter in the field closes the prompt whatever it holds.
    connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
    auto* ok = new QPushButton("Ok", this);
    // Not auto-default, so Enter in the field is left to returnPressed and never runs the empty
    // check.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &PasswordPrompt::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Please type the password:", this));
    layout->addWidget(field_);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // Wide enough for its title ("Password Required").
    setMinimumWidth(320);
    AddHelpKey(*this, help::kPasswords);
}

QString PasswordPrompt::Password() const {
    return field_->text();
}

void PasswordPrompt::Ok() {
    if (field_->text().isEmpty()) {
        MessageBox::Inform(this, windowTitle(), "Please type a valid password!");
        // Focus goes back to the field so the user can type again at once.
        field_->setFocus();
        return;
    }
    accept();
}

void PasswordPrompt::SetNextAnswer(const QString& answer) {
    nextAnswer = answer;
}

QString PasswordPrompt::Ask(const QString& caption, QWidget* parent) {
    if (nextAnswer) {
        const QString answer = *nextAnswer;
        // One preset answers one prompt.
        nextAnswer.reset();
        return answer;
    }
    PasswordPrompt prompt(caption, parent);
    prompt.exec();
    return prompt.Password();
}

} // namespace kelvo::ui
