/*
 * Lays out the about label, the list and its buttons, and drives the edit cycle. Each button calls
 * a subclass hook, and only when the hook reports a change is the list rebuilt from Rows() with a
 * row selected. Selected keeps Edit and Delete enabled only while a row is selected.
 */
#include "forms/ListEditPage.h"

#include "editors/OptionsForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo::ui {

ListEditPage::ListEditPage(const QString& text, const QStringList& columns, QWidget* parent)
    : QWidget(parent) {
    auto* about = new QLabel(text, this);
    about->setWordWrap(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName("lvList");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels(columns);
    list_->header()->setStretchLastSection(true);
    auto* add = new QPushButton("Add...", this);
    add->setObjectName("btnAdd");
    edit_ = new QPushButton("Edit...", this);
    edit_->setObjectName("btnEdit");
    delete_ = new QPushButton("Delete", this);
    delete_->setObjectName("btnDelete");
    connect(add, &QPushButton::clicked, this, [this] {
        // After an add, the last row is selected: with 3 rows afterwards that is row 2, and with
        // none nothing is selected.
        if (Add())
            Redraw(Rows().empty() ? std::nullopt : std::optional<size_t>(Rows().size() - 1));
    });
    connect(edit_, &QPushButton::clicked, this, [this] {
        // Edit and Delete act only on a selected row; an edit keeps that same row selected.
        if (const auto row = SelectedRow(); row && Edit(*row))
            Redraw(row);
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        // RowAfterChange picks the row to select from the deleted index and the number of rows
        // left.
        if (const auto row = SelectedRow(); row && Delete(*row))
            Redraw(OptionsForm::RowAfterChange(*row, Rows().size()));
    });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &ListEditPage::Selected);
    // A double-click goes through the Edit button, so it follows exactly the same path as a click
    // on it.
    connect(list_, &QTreeWidget::itemDoubleClicked, edit_, &QPushButton::click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(about);
    layout_->addWidget(list_, 1);
    layout_->addLayout(buttons);
    Selected();
}

void ListEditPage::Redraw(std::optional<size_t> row) {
    // Every item is rebuilt from Rows(). A row index past the new count is ignored and leaves
    // nothing selected.
    list_->clear();
    for (const QStringList& texts : Rows())
        list_->addTopLevelItem(new QTreeWidgetItem(texts));
    if (row && *row < static_cast<size_t>(list_->topLevelItemCount()))
        list_->setCurrentItem(list_->topLevelItem(static_cast<int>(*row)));
    // The last column is skipped because it stretches to fill the header.
    for (int column = 0; column + 1 < list_->columnCount(); ++column)
        list_->resizeColumnToContents(column);
    // Run again so the buttons match whatever selection is left after the rebuild.
    Selected();
}

std::optional<size_t> ListEditPage::SelectedRow() const {
    const QList<QTreeWidgetItem*> chosen = list_->selectedItems();
    if (chosen.isEmpty())
        return std::nullopt;
    // Only the first selected item counts; its top-level index is its position in Rows().
    return static_cast<size_t>(list_->indexOfTopLevelItem(chosen.front()));
}

void ListEditPage::Selected() {
    const bool chosen = SelectedRow().has_value();
    edit_->setEnabled(chosen);
    delete_->setEnabled(chosen);
}

} // namespace kelvo::ui
