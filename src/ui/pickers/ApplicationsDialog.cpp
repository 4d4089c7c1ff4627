/*
 * Shows the core's plug-in view as a checkable tree and hands back a copy of that view with each
 * line's Checked read from the tree. The tree is built recursively from view_, one item per line
 * in the same order, and ReadChecks walks the lines and the tree in step by row, so the two must
 * keep the same shape; nothing here adds, removes or moves items after construction.
 */
#include "pickers/ApplicationsDialog.h"

#include "dialogs/DialogButtons.h"
#include "program/QtText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

QIcon IconOf(const PluginPickNode& line) {
    QPixmap picture;
    // Icon bytes carried by the line come first; if they are empty or fail to load, the line's
    // icon file is used, and failing both there is no icon.
    if (!line.Icon.empty() && picture.loadFromData(reinterpret_cast<const uchar*>(line.Icon.data()),
                                                   static_cast<uint>(line.Icon.size())))
        return QIcon(picture);
    if (!line.IconFile.empty())
        return QIcon(Q(line.IconFile));
    return {};
}

} // namespace

ApplicationsDialog::ApplicationsDialog(const QString& caption, std::vector<PluginPickNode> view,
                                       QWidget* parent)
    : QDialog(parent), view_(std::move(view)) {
    setWindowTitle(caption);
    setObjectName("TfrmApplications");
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("tvApplications");
    tree_->setHeaderHidden(true);
    AddLines(view_, nullptr);
    tree_->expandAll();
    QDialogButtonBox* buttons = OkCancel(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons);
    resize(420, 400);
}

// An application's or identity's box follows its items' (Qt's own
// tri-state); an item of an application that is not installed cannot be
// chosen, and keeps the box only when the task chose it before.
void ApplicationsDialog::AddLines(const std::vector<PluginPickNode>& lines,
                                  QTreeWidgetItem* parent) {
    for (const PluginPickNode& line : lines) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, Q(line.Name));
        item->setToolTip(0, Q(line.Hint));
        item->setIcon(0, IconOf(line));
        Qt::ItemFlags flags = Qt::ItemIsSelectable;
        if (!line.Disabled)
            flags |= Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
        if (!line.Children.empty())
            flags |= Qt::ItemIsAutoTristate;
        item->setFlags(flags);
        AddLines(line.Children, item);
        // Children are added before this item's state is set, so with auto-tristate a parent's box
        // is worked out from them; only leaves get a state of their own, and a disabled leaf gets
        // none, so no box, unless the task chose it.
        if (line.Children.empty() && (!line.Disabled || line.Checked))
            item->setCheckState(0, line.Checked ? Qt::Checked : Qt::Unchecked);
    }
}

void ApplicationsDialog::ReadChecks(std::vector<PluginPickNode>& lines, QTreeWidgetItem* parent,
                                    const QTreeWidget& tree) {
    for (size_t row = 0; row < lines.size(); ++row) {
        QTreeWidgetItem* item = parent ? parent->child(static_cast<int>(row))
                                       : tree.topLevelItem(static_cast<int>(row));
        PluginPickNode& line = lines[row];
        // Reading the check state as an int makes a partially checked parent, or an item with no
        // box, read as unchecked.
        line.Checked = item->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
        ReadChecks(line.Children, item, tree);
    }
}

std::vector<PluginPickNode> ApplicationsDialog::Picked() const {
    // Works on a copy, so Picked() leaves view_ as it was given.
    std::vector<PluginPickNode> view = view_;
    ReadChecks(view, nullptr, *tree_);
    return view;
}

} // namespace kelvo::ui
