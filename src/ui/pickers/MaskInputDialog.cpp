#include "pickers/MaskInputDialog.h"

#include "app/HelpTopics.h"
#include "pickers/MasksSideWindow.h"
#include "program/QtText.h"
#include "task/TmSource.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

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
    inclusionList_ = new QPushButton(">>", this);
    inclusionList_->setObjectName("btnInclusionMasks");
    exclusionList_ = new QPushButton(">>", this);
    exclusionList_->setObjectName("btnExclusionMasks");
    subFolders_ = new QCheckBox("Apply also to sub folders", this);
    subFolders_->setObjectName("cbAlsoFolders");
    subFolders_->setChecked(source.AlsoFoldersMAsk);
    excludeTemp_ = new QCheckBox("Exclude temp && useless files", this);
    excludeTemp_->setObjectName("cbExcludeTemp");
    excludeTemp_->setChecked(source.ExcludeTemp);
    auto* form = new QFormLayout;
    form->addRow("Inclusion Mask:", WithButton(inclusion_, inclusionList_, this));
    form->addRow("Exclusion Mask:", WithButton(exclusion_, exclusionList_, this));
    form->addRow(subFolders_);
    form->addRow(excludeTemp_);
    connect(inclusionList_, &QPushButton::clicked, this,
            [this] { Toggle(inclusionList_, inclusion_, true); });
    connect(exclusionList_, &QPushButton::clicked, this,
            [this] { Toggle(exclusionList_, exclusion_, false); });
    auto* buttons = new QDialogButtonBox(this);
    auto* clear = buttons->addButton("Clear masks", QDialogButtonBox::ResetRole);
    clear->setObjectName("btnClearMasks");
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("btnOK");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    connect(clear, &QPushButton::clicked, this, [this] {
        inclusion_->clear();
        exclusion_->clear();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setProperty("helpTopic", Q(help::kMasks));
    resize(440, sizeHint().height());
}

MaskInputDialog::~MaskInputDialog() {
    delete side_;
}

// The side window for this field: closed when it is open, else opened
// beside this window with the saved masks.
void MaskInputDialog::Toggle(QPushButton* button, QLineEdit* field, bool inclusion) {
    if (side_ && side_->isVisible()) {
        side_->close();
        return;
    }
    if (!side_) {
        side_ = new MasksSideWindow(this, listFolder_ + "minclusion.txt");
        side_->EditLists = [this] {
            if (EditLists)
                EditLists();
        };
        connect(side_, &MasksSideWindow::Closed, this, &MaskInputDialog::SideClosed);
    }
    side_->SetTarget(
        inclusion ? MasksSideWindow::Target::Inclusion : MasksSideWindow::Target::Exclusion, field);
    side_->Dock();
    side_->show();
    inclusionList_->setText(">>");
    exclusionList_->setText(">>");
    button->setText("<<");
}

void MaskInputDialog::SideClosed() {
    inclusionList_->setText(">>");
    exclusionList_->setText(">>");
    if (side_)
        side_->deleteLater();
}

void MaskInputDialog::accept() {
    source_.InclusionMask = S(inclusion_->text());
    source_.ExclusionMask = S(exclusion_->text());
    source_.AlsoFoldersMAsk = subFolders_->isChecked();
    source_.ExcludeTemp = excludeTemp_->isChecked();
    if (side_)
        side_->close();
    QDialog::accept();
}

} // namespace kelvo::ui
