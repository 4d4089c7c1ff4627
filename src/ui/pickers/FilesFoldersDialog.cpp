/*
 * Lets the user check files and folders in a tree over the whole file system, backed by
 * CheckedFilesModel, or type a path to check. The constructor gives the chosen paths that still
 * exist to the model's selection and opens the tree down to each of them. A typed path is checked
 * in that same selection, after which Refresh makes the tree show the new states. Chosen reads the
 * result back from the selection.
 */
#include "pickers/FilesFoldersDialog.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/MessageBox.h"
#include "pickers/CheckedFilesModel.h"
#include "platform/FileSystem.h"
#include "program/QtText.h"
#include "util/PathText.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvo::ui {

FilesFoldersDialog::FilesFoldersDialog(const std::vector<std::string>& chosen, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Select files and folders");
    setObjectName("TFilesFoldersFrm");
    model_ = new CheckedFilesModel(this);
    tree_ = new QTreeView(this);
    tree_->setObjectName("tree");
    tree_->setModel(model_);
    // The view's root is the parent of "/", so "/" itself appears as the one top row and can be
    // checked like any folder.
    tree_->setRootIndex(model_->IndexOf("/").parent());
    // Only the name column stays visible; every other column the model offers is hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        tree_->hideColumn(column);
    tree_->header()->hide();
    typed_ = new QLineEdit(this);
    typed_->setObjectName("edtTypedPath");
    typed_->setPlaceholderText("/path/to/a/file/or/folder");
    auto* take = new QPushButton("Check", this);
    take->setObjectName("btnCheckTypedPath");
    auto* typedRow = new QHBoxLayout;
    typedRow->addWidget(new QLabel("Path:", this));
    typedRow->addWidget(typed_, 1);
    typedRow->addWidget(take);
    QDialogButtonBox* buttons = OkCancel(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(typedRow);
    layout->addWidget(buttons);
    connect(take, &QPushButton::clicked, this, &FilesFoldersDialog::TakeTypedPath);
    connect(typed_, &QLineEdit::returnPressed, this, &FilesFoldersDialog::TakeTypedPath);
    // The task's items that are still there.
    std::vector<std::string> present;
    // Paths that are no longer a file or a folder are dropped, so neither the selection nor Reveal
    // sees them.
    for (const std::string& path : chosen)
        if (IsRegularFile(path) || IsDirectory(path))
            present.push_back(path);
    model_->Selection().Choose(present);
    for (const std::string& path : present)
        Reveal(Q(path));
    resize(520, 560);
}

void FilesFoldersDialog::Reveal(const QString& path) {
    const QModelIndex index = model_->IndexOf(path);
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        tree_->expand(above);
    tree_->scrollTo(index);
    tree_->setCurrentIndex(index);
}

// A path typed by hand: checked when it is there.
void FilesFoldersDialog::TakeTypedPath() {
    // The text is trimmed of spaces and passed through WithoutTrailingSlash before the checks
    // below.
    const std::string path = WithoutTrailingSlash(S(typed_->text().trimmed()));
    // Only absolute paths that exist are taken; a relative path such as "docs" is refused even
    // when it exists below the working folder.
    if (path.empty() || path.front() != '/' || (!IsRegularFile(path) && !IsDirectory(path))) {
        MessageBox::Inform(this, windowTitle(), Q("There is no such file or folder: " + path));
        return;
    }
    model_->Selection().Check(path);
    // Check changes only the selection, so Refresh is needed for the rows already read to report
    // their new check states.
    model_->Refresh();
    Reveal(Q(path));
    typed_->clear();
}

std::vector<std::string> FilesFoldersDialog::Chosen() const {
    return model_->Selection().Chosen();
}

} // namespace kelvo::ui
