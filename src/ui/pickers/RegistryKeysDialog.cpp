/*
 * Builds the key tree over a RegistryPicker seeded with the task's chosen keys. Preselect must run
 * before the model is made, because the model's constructor turns the keys the picker has already
 * opened into rows. Each chosen key's ancestors are then expanded, and the key is scrolled into
 * view.
 */
#include "pickers/RegistryKeysDialog.h"

#include "dialogs/DialogButtons.h"
#include "pickers/RegistryKeysModel.h"
#include "program/QtText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvo::ui {

RegistryKeysDialog::RegistryKeysDialog(RegistryStore& registry,
                                       const std::vector<std::string>& chosen, QWidget* parent)
    : QDialog(parent), picker_(registry) {
    setWindowTitle("Select registry keys");
    setObjectName("TfrmRegistryKeys");
    picker_.Preselect(chosen);
    model_ = new RegistryKeysModel(picker_, this);
    tree_ = new QTreeView(this);
    tree_->setObjectName("tvRegistry");
    tree_->setHeaderHidden(true);
    tree_->setModel(model_);
    tree_->header()->setStretchLastSection(true);
    // The task's keys are shown where they are.
    for (const std::string& path : chosen) {
        const QModelIndex key = model_->IndexOf(path);
        // A key the model cannot find gives an invalid index, whose parent is also invalid, so
        // nothing is expanded or scrolled for it.
        for (QModelIndex above = key.parent(); above.isValid(); above = above.parent())
            tree_->expand(above);
        if (key.isValid())
            tree_->scrollTo(key);
    }
    QDialogButtonBox* buttons = OkCancel(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons);
    resize(460, 420);
}

} // namespace kelvo::ui
