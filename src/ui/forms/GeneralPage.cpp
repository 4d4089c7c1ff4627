/*
 * Shows the task's general settings and writes each user edit straight into task_.FGeneral,
 * calling Stored after every change. Show copies the stored values back into the fields, and
 * WidgetFor maps field names to their inputs.
 */
#include "forms/GeneralPage.h"

#include "editors/BackupForm.h"
#include "program/QtText.h"
#include "task/KBT.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kelvo::ui {

GeneralPage::GeneralPage(KBT& task, QWidget* parent) : EditorPage(task, parent) {
    name_ = new QLineEdit(this);
    name_->setObjectName("edtName");
    set_ = new QLineEdit(this);
    set_->setObjectName("edtArchiveFolderName");
    description_ = new QPlainTextEdit(this);
    description_->setTabChangesFocus(true); // Tab leaves it, as every other field
    description_->setObjectName("edtDescription");
    email_ = new QLineEdit(this);
    email_->setObjectName("edtEmail");
    auto* form = new QFormLayout(this);
    form->addRow("Task Name:", name_);
    form->addRow("Archive File / Folder Name:", set_);
    form->addRow("Description:", description_);
    form->addRow("Notification Email:", email_);
    // The name goes through BackupForm::SetName rather than being stored directly into FGeneral.
    connect(name_, &QLineEdit::textEdited, this, &GeneralPage::NameEdited);
    connect(set_, &QLineEdit::textEdited, this, [this](const QString& text) {
        task_.FGeneral.ArchiveFolderName = S(text);
        Stored();
    });
    // textChanged, unlike textEdited, also fires when Show calls setPlainText. Loads are therefore
    // skipped through Loading(), so the shown value is not written back.
    connect(description_, &QPlainTextEdit::textChanged, this, [this] {
        if (Loading())
            return;
        task_.FGeneral.Description = S(description_->toPlainText());
        Stored();
    });
    connect(email_, &QLineEdit::textEdited, this, [this](const QString& text) {
        task_.FGeneral.Email = S(text);
        Stored();
    });
}

void GeneralPage::NameEdited(const QString& text) {
    BackupForm::SetName(task_, S(text));
    Stored();
}

void GeneralPage::Show() {
    const TmGeneral& general = task_.FGeneral;
    // Each field is set only when its text differs, so a field the user is editing keeps its
    // cursor and undo history.
    if (name_->text() != Q(general.Name))
        name_->setText(Q(general.Name));
    if (set_->text() != Q(general.ArchiveFolderName))
        set_->setText(Q(general.ArchiveFolderName));
    if (description_->toPlainText() != Q(general.Description))
        description_->setPlainText(Q(general.Description));
    if (email_->text() != Q(general.Email))
        email_->setText(Q(general.Email));
}

// The description has no entry here, so it yields nullptr, as does any unknown name.
QWidget* GeneralPage::WidgetFor(const std::string& field) {
    if (field == "Name")
        return name_;
    if (field == "ArchiveFolderName")
        return set_;
    if (field == "Email")
        return email_;
    return nullptr;
}

} // namespace kelvo::ui
