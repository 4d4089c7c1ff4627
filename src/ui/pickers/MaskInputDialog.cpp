/*
 * Edits a task source's inclusion and exclusion masks and its two flags. The fields start from the
 * source, held by reference, and only accept writes them back, so Cancel leaves the source
 * unchanged. Each ">>" button is registered with a MaskSideToggle together with its field, its
 * target and the list file. The toggle's EditLists forwards to this dialog's EditLists when one is
 * set, and accept also closes the side window.
 */
#include "pickers/MaskInputDialog.h"

#include "app/HelpTopics.h"
#include "desktop/Browser.h"
#include "desktop/HelpKey.h"
#include "dialogs/DialogButtons.h"
#include "program/QtText.h"
#include "task/TmSource.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// Puts a field and a 36-pixel-wide button side by side in one widget, so one form row can hold
// both.
QWidget* WithButton(QLineEdit* field, QPushButton* button, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(button);
    button->setFixedWidth(36);
    return row;
}

} // namespace

MaskInputDialog::MaskInputDialog(TmSource& source, std::string listFolder, QWidget* parent)
    : QDialog(parent), source_(source), listFolder_(std::move(listFolder)) {
    setWindowTitle("Set Mask");
    setObjectName("TMaskInputFrm");
    inclusion_ = new QLineEdit(Q(source.InclusionMask), this);
    inclusion_->setObjectName("edtInclusionMask");
    exclusion_ = new QLineEdit(Q(source.ExclusionMask), this);
    exclusion_->setObjectName("edtExclusionMask");
    auto* inclusionList = new QPushButton(">>", this);
    inclusionList->setObjectName("btnInclusionMasks");
    auto* exclusionList = new QPushButton(">>", this);
    exclusionList->setObjectName("btnExclusionMasks");
    subFolders_ = new QCheckBox("Apply also to sub folders", this);
    subFolders_->setObjectName("cbAlsoFolders");
    subFolders_->setChecked(source.AlsoFoldersMAsk);
    // The doubled "&&" shows a single "&" instead of marking a shortcut key.
    excludeTemp_ = new QCheckBox("Exclude temp && useless files", this);
    excludeTemp_->setObjectName("cbExcludeTemp");
    excludeTemp_->setChecked(source.ExcludeTemp);
    auto* form = new QFormLayout;
    form->addRow("Inclusion Mask:", WithButton(inclusion_, inclusionList, this));
    form->addRow("Exclusion Mask:", WithButton(exclusion_, exclusionList, this));
    form->addRow(subFolders_);
    form->addRow(excludeTemp_);
    // Both fields pick from the one list of inclusion and exclusion masks.
    side_ = new MaskSideToggle(this);
    // The file name is appended directly, so listFolder needs its trailing separator.
    side_->Add(inclusionList, inclusion_, MasksSideWindow::Target::Inclusion,
               listFolder_ + "minclusion.txt");
    side_->Add(exclusionList, exclusion_, MasksSideWindow::Target::Exclusion,
               listFolder_ + "minclusion.txt");
    // EditLists is read when the lambda runs, so a callback set after construction is still used.
    side_->EditLists = [this] {
        if (EditLists)
            EditLists();
    };
    QDialogButtonBox* buttons = OkCancel(*this);
    auto* clear = buttons->addButton("Clear masks", QDialogButtonBox::ResetRole);
    clear->setObjectName("btnClearMasks");
    // Clearing only empties the fields; the source changes only at OK.
    connect(clear, &QPushButton::clicked, this, [this] {
        inclusion_->clear();
        exclusion_->clear();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The help key and the link below open the same topic.
    AddHelpKey(*this, help::kMasks);
    auto* helpLink = new QLabel("<a href=\"help\">Help</a>", this);
    helpLink->setObjectName("lblHelp");
    connect(helpLink, &QLabel::linkActivated, this, [] { Browser::OpenHelp(Q(help::kMasks)); });
    // The link goes between the form and the buttons.
    layout->insertWidget(1, helpLink);
    resize(440, sizeHint().height());
}

void MaskInputDialog::accept() {
    source_.InclusionMask = S(inclusion_->text());
    source_.ExclusionMask = S(exclusion_->text());
    source_.AlsoFoldersMAsk = subFolders_->isChecked();
    source_.ExcludeTemp = excludeTemp_->isChecked();
    // The side window is closed along with the dialog, once the source holds the new values.
    side_->Close();
    QDialog::accept();
}

} // namespace kelvo::ui
