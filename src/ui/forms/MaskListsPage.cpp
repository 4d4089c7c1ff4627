/*
 * Keeps the masks of one list in memory, loaded from the file chosen in the combo box. Each add,
 * edit or delete changes masks_ and writes the whole list back to that file before the base page
 * redraws it.
 */
#include "forms/MaskListsPage.h"

#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "editors/OptionsForm.h"
#include "log/MessageTable.h"
#include "pickers/MaskDialog.h"
#include "program/QtText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace kelvo::ui {

MaskListsPage::MaskListsPage(std::string folder, QWidget* parent)
    : ListEditPage("You can create lists of filename masks, and use them to exclude or include "
                   "specific files in a backup task:",
                   {"Description", "Mask"}, parent),
      folder_(std::move(folder)) {
    setObjectName("pageMasks");
    choice_ = new QComboBox(this);
    choice_->setObjectName("cmbMaskList");
    for (const auto& list : OptionsForm::MaskLists())
        choice_->addItem(list.Caption);
    auto* row = new QFormLayout;
    row->addRow("Mask List:", choice_);
    // Inserted at index 1, between the about label and the list.
    Layout()->insertLayout(1, row);
    connect(choice_, &QComboBox::currentIndexChanged, this, &MaskListsPage::Choose);
    // The items were added before the signal was connected, so this explicit call loads the first
    // list.
    Choose(0);
}

void MaskListsPage::Choose(int list) {
    // folder_ is joined to the file name as it is, so it must already end with a path separator.
    file_ = folder_ + OptionsForm::MaskLists()[list].File;
    masks_ = LoadMaskList(file_);
    Redraw(std::nullopt);
}

std::vector<QStringList> MaskListsPage::Rows() const {
    std::vector<QStringList> rows;
    for (const SavedMask& mask : masks_)
        rows.push_back({Q(mask.Description), Q(mask.Mask)});
    return rows;
}

bool MaskListsPage::Write() {
    // The list has changed in memory either way. A failed write therefore warns and still answers
    // true, and the page shows the masks that were not saved.
    if (!SaveMaskList(file_, masks_))
        MessageBox::Warn(this, window()->windowTitle(),
                         Q("The masks cannot be written to " + file_ + "."));
    return true;
}

bool MaskListsPage::Add() {
    MaskDialog dialog({}, this);
    if (!ModalRun::Exec(dialog))
        return false;
    masks_.push_back(dialog.Mask());
    return Write();
}

bool MaskListsPage::Edit(size_t row) {
    MaskDialog dialog(masks_[row], this);
    if (!ModalRun::Exec(dialog))
        return false;
    masks_[row] = dialog.Mask();
    return Write();
}

bool MaskListsPage::Delete(size_t row) {
    // Nothing is removed unless the user answers Yes.
    if (!MessageBox::YesNo(this, window()->windowTitle(), Q(Msg("_RemoveThisMask"))))
        return false;
    masks_.erase(masks_.begin() + static_cast<std::ptrdiff_t>(row));
    return Write();
}

} // namespace kelvo::ui
