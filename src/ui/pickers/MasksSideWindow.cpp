/*
 * A non-modal dialog lists the saved masks of one list file by description, with each mask as its
 * row's tooltip. SetTarget chooses the line edit that Add and Replace write to. Edit runs the
 * EditLists callback and then rereads the file. Rows are built in the order of masks_, so a row
 * number indexes masks_ directly.
 */
#include "pickers/MasksSideWindow.h"

#include "log/MessageTable.h"
#include "program/QtText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

MasksSideWindow::MasksSideWindow(QWidget* owner, std::string listFile)
    : QDialog(owner), owner_(owner), listFile_(std::move(listFile)) {
    setObjectName("TfrmMasks");
    setModal(false);
    list_ = new QListWidget(this);
    list_->setObjectName("lvMasks");
    auto* add = new QPushButton("<< Add", this);
    add->setObjectName("btnAdd");
    auto* replace = new QPushButton("<< Replace", this);
    replace->setObjectName("btnReplace");
    edit_ = new QPushButton(this);
    edit_->setObjectName("btnEdit");
    connect(add, &QPushButton::clicked, this, &MasksSideWindow::Add);
    connect(replace, &QPushButton::clicked, this, &MasksSideWindow::Replace);
    connect(edit_, &QPushButton::clicked, this, &MasksSideWindow::Edit);
    connect(list_, &QListWidget::itemDoubleClicked, this, &MasksSideWindow::Edit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(replace);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addWidget(edit_);
    resize(260, owner ? owner->height() : 320);
    Reload();
}

void MasksSideWindow::SetTarget(Target target, QLineEdit* field) {
    field_ = field;
    const bool inclusion = target == Target::Inclusion;
    setWindowTitle(Q(Msg(inclusion ? "_InclusionMasks" : "_ExclusionMasks")));
    edit_->setText(Q(Msg(inclusion ? "_EditInclusionMasks" : "_EditExclusionMasks")));
}

void MasksSideWindow::Reload() {
    masks_ = LoadMaskList(listFile_);
    list_->clear();
    for (const SavedMask& mask : masks_) {
        auto* row = new QListWidgetItem(Q(mask.Description), list_);
        row->setToolTip(Q(mask.Mask));
    }
}

void MasksSideWindow::Dock() {
    if (owner_) {
        const QRect frame = owner_->frameGeometry();
        // The window moves one pixel past the owner's frame: for a frame whose right edge is at x
        // 799 and top at y 100, it goes to (800, 100).
        move(frame.right() + 1, frame.top());
    }
}

const SavedMask* MasksSideWindow::Selected() const {
    const int row = list_->currentRow();
    // A current row that is not selected counts as no choice, so Add and Replace then do nothing.
    if (row < 0 || !list_->currentItem() || !list_->currentItem()->isSelected())
        return nullptr;
    // The pointer points into masks_ and goes stale at the next Reload.
    return &masks_[static_cast<size_t>(row)];
}

void MasksSideWindow::Add() {
    if (const SavedMask* mask = Selected(); mask && field_)
        field_->setText(Q(AddMaskTo(S(field_->text()), mask->Mask)));
}

void MasksSideWindow::Replace() {
    if (const SavedMask* mask = Selected(); mask && field_)
        field_->setText(Q(mask->Mask));
}

void MasksSideWindow::Edit() {
    if (EditLists)
        EditLists();
    // The list is reread even when EditLists is unset, and clearing the list drops the current
    // row.
    Reload();
}

void MasksSideWindow::hideEvent(QHideEvent* event) {
    // Closed is emitted on every hide, including close(), so the toggle hears of either.
    QDialog::hideEvent(event);
    Q_EMIT Closed();
}

} // namespace kelvo::ui
