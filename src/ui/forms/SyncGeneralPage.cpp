/*
 * Builds the synchronization's General page: name, description, priority, an enabled switch and a
 * notification email, laid out as one form. Each edit writes its TmGeneral field at once and calls
 * Stored(), and Show() copies the fields back into the widgets. Only the task name can be pointed
 * at through WidgetFor.
 */
#include "forms/SyncGeneralPage.h"

#include "program/QtText.h"
#include "sync/SyncEditor.h"
#include "task/KBT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace kelvo::ui {

SyncGeneralPage::SyncGeneralPage(KBT& task, QWidget* parent) : EditorPage(task, parent) {
    name_ = new QLineEdit(this);
    name_->setObjectName("edtName");
    description_ = new QLineEdit(this);
    description_->setObjectName("edtDescription");
    priority_ = new QComboBox(this);
    priority_->setObjectName("cbPriority");
    // Combo entries follow Priorities() order; the activated handler indexes into the same list,
    // and Show() maps back through PriorityEntryOf.
    for (const std::string& entry : SyncEditor::Priorities())
        priority_->addItem(Q(entry));
    enabled_ = new QCheckBox("Task is enabled", this);
    enabled_->setObjectName("chkEnabled");
    email_ = new QLineEdit(this);
    email_->setObjectName("edtEmail");
    auto* form = new QFormLayout(this);
    form->addRow("Task Name:", name_);
    form->addRow("Description :", description_);
    form->addRow("Priority :", priority_);
    form->addRow(enabled_);
    form->addRow("Notification email :", email_);
    // A synchronization keeps no set: its name has no set to follow.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The archive folder name is cleared on every change to the name.
        task_.FGeneral.Name = S(text);
        task_.FGeneral.ArchiveFolderName.clear();
        Stored();
    });
    connect(description_, &QLineEdit::textEdited, this, [this](const QString& text) {
        task_.FGeneral.Description = S(text);
        Stored();
    });
    connect(priority_, &QComboBox::activated, this, [this](int entry) {
        // activated only gives the index of an existing entry, which stays within Priorities()
        // because the combo was filled from it.
        task_.FGeneral.Priority = SyncEditor::Priorities()[static_cast<size_t>(entry)];
        Stored();
    });
    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) {
        task_.FGeneral.Enabled = on;
        Stored();
    });
    connect(email_, &QLineEdit::textEdited, this, [this](const QString& text) {
        task_.FGeneral.Email = S(text);
        Stored();
    });
}

void SyncGeneralPage::Show() {
    const TmGeneral& general = task_.FGeneral;
    // Text is set only when it differs, so refreshing the page keeps the cursor in a field being
    // typed in.
    if (name_->text() != Q(general.Name))
        name_->setText(Q(general.Name));
    if (description_->text() != Q(general.Description))
        description_->setText(Q(general.Description));
    priority_->setCurrentIndex(SyncEditor::PriorityEntryOf(general.Priority));
    enabled_->setChecked(general.Enabled);
    if (email_->text() != Q(general.Email))
        email_->setText(Q(general.Email));
}

// Only "name" has a widget here; every other field gets nullptr.
QWidget* SyncGeneralPage::WidgetFor(const std::string& field) {
    return field == "name" ? name_ : nullptr;
}

} // namespace kelvo::ui
