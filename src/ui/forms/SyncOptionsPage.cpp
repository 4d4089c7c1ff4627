/*
 * Builds the page where the user picks a synchronization's direction and, when it applies, what
 * happens to files of the same name. Each combo box writes its choice straight into the task's
 * general settings through SyncEditor's value lists, then calls Stored(). Show() reads the same
 * settings back, selects the matching entries and hides the collision choice when SyncEditor says
 * the type has none. The box entries must stay in the same order as those value lists, because a
 * row number is used directly as an index into them.
 */
#include "forms/SyncOptionsPage.h"

#include "sync/SyncEditor.h"
#include "task/KBT.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo::ui {

SyncOptionsPage::SyncOptionsPage(KBT& task, QWidget* parent) : EditorPage(task, parent) {
    type_ = new QComboBox(this);
    type_->setObjectName("cbSyncType");
    type_->addItems({"Copy from First Folder to the Second Folder",
                     "Copy from Second Folder to the First Folder", "Mirror both Folders"});
    collision_ = new QComboBox(this);
    collision_->setObjectName("cbSyncCollision");
    collision_->addItems({"Skip", "Version Control"});
    collisionLabel_ = new QLabel("For files with the same name: ", this);
    auto* group = new QGroupBox("Synchronization Type", this);
    auto* form = new QFormLayout(group);
    auto* about =
        new QLabel("Select a synchronization type for your data (single direction or mirroring)");
    about->setWordWrap(true);
    form->addRow(about);
    form->addRow(type_);
    form->addRow(collisionLabel_, collision_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
    // QComboBox::activated fires only on a user's choice, not on the setCurrentIndex calls in
    // Show(), so loading the page writes nothing back into the task.
    connect(type_, &QComboBox::activated, this, [this](int entry) {
        task_.FGeneral.SyncType = SyncEditor::SyncTypeValues()[static_cast<size_t>(entry)];
        Stored();
    });
    connect(collision_, &QComboBox::activated, this, [this](int entry) {
        task_.FGeneral.SyncCollision =
            SyncEditor::SyncCollisionValues()[static_cast<size_t>(entry)];
        Stored();
    });
}

void SyncOptionsPage::Show() {
    const TmGeneral& general = task_.FGeneral;
    // A stored value the list does not hold selects row 0 rather than leaving the box empty.
    const auto entryOf = [](const std::vector<std::string>& values, const std::string& value) {
        for (size_t entry = 0; entry < values.size(); ++entry)
            if (values[entry] == value)
                return static_cast<int>(entry);
        return 0;
    };
    type_->setCurrentIndex(entryOf(SyncEditor::SyncTypeValues(), general.SyncType));
    collision_->setCurrentIndex(entryOf(SyncEditor::SyncCollisionValues(), general.SyncCollision));
    // The collision label and box are shown or hidden together, so the form row never shows one
    // half.
    const bool shown = SyncEditor::ShowsCollision(general.SyncType);
    collisionLabel_->setVisible(shown);
    collision_->setVisible(shown);
}

} // namespace kelvo::ui
