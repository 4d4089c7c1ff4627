/*
 * Lets the user pick or type an existing absolute folder, make a new one inside it, and choose
 * whether original paths are kept. Choose is the entry point: a choice set in advance by
 * SetNextChoice answers one call without a window, and otherwise the dialog runs modally. The tree
 * comes from a file-system model that loads its levels in the background, so the folder to show is
 * kept in wanted_ and revealed again each time a level finishes loading. Only the typed text
 * decides the answer, and accept checks it.
 */
#include "dialogs/BrowseForDirDialog.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <optional>
#include <tuple>

namespace kelvo::ui {

namespace {
// A one-shot answer for the next Choose; an empty folder in it stands for a cancelled dialog.
std::optional<std::pair<QString, bool>> nextChoice;
} // namespace

bool BrowseForDirDialog::Choose(QWidget* parent, QString& folder, bool& includeOriginalPath) {
    if (nextChoice) {
        std::tie(folder, includeOriginalPath) = *nextChoice;
        nextChoice.reset();
        return !folder.isEmpty();
    }
    BrowseForDirDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    folder = dialog.Folder();
    includeOriginalPath = dialog.IncludeOriginalPath();
    return true;
}

void BrowseForDirDialog::SetNextChoice(const QString& folder, bool includeOriginalPath) {
    nextChoice = {folder, includeOriginalPath};
}

BrowseForDirDialog::BrowseForDirDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Select destination folder");
    resize(420, 480);
    model_ = new QFileSystemModel(this);
    // Folders only, hidden ones included, plus drives, without the . and .. entries.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    tree_ = new QTreeView(this);
    tree_->setObjectName("folders");
    tree_->setModel(model_);
    // Only the name column stays; size, type and date are hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        tree_->hideColumn(column);
    tree_->header()->hide();
    typed_ = new QLineEdit(this);
    typed_->setObjectName("edtFolder");
    auto* newFolder = new QPushButton("New Folder", this);
    newFolder->setObjectName("btnNewFolder");
    connect(newFolder, &QPushButton::clicked, this, &BrowseForDirDialog::NewFolder);
    // The tree is read as it opens: the folder is shown once its level is there.
    connect(model_, &QFileSystemModel::directoryLoaded, this, &BrowseForDirDialog::Reveal);
    // A click copies the path into the field but leaves wanted_ as it was.
    connect(tree_, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { typed_->setText(model_->filePath(index)); });
    SelectFolder(QDir::homePath());
    includePath_ = new QCheckBox("Include original path", this);
    includePath_->setChecked(true);
    QDialogButtonBox* buttons = OkCancel(*this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Folder:", this));
    row->addWidget(typed_, 1);
    row->addWidget(newFolder);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addLayout(row);
    layout->addWidget(includePath_);
    layout->addWidget(buttons);
}

bool BrowseForDirDialog::IncludeOriginalPath() const {
    return includePath_->isChecked();
}

void BrowseForDirDialog::SelectFolder(const QString& path) {
    wanted_ = QDir::cleanPath(path);
    typed_->setText(wanted_);
    Reveal();
}

// The wanted folder selected and in view, its levels opened.
void BrowseForDirDialog::Reveal() {
    const QModelIndex index = model_->index(wanted_);
    // The model has not loaded this level yet, and a later directoryLoaded calls this again.
    if (!index.isValid())
        return;
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        tree_->expand(above);
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

bool BrowseForDirDialog::MakeFolder(const QString& name) {
    // The new folder goes into the typed folder, or into wanted_ when the field is empty; for
    // example, field "/data" and name "logs" make /data/logs and select it.
    const QString base = typed_->text().isEmpty() ? wanted_ : typed_->text();
    // A name with a slash, "." or "..", or one that mkdir refuses, such as an existing folder, is
    // reported and nothing changes.
    if (name.isEmpty() || name.contains('/') || name == "." || name == ".." ||
        !QDir(base).mkdir(name)) {
        MessageBox::Inform(this, windowTitle(),
                           "The folder " + name + " cannot be made in " + base + ".");
        return false;
    }
    SelectFolder(QDir(base).filePath(name));
    return true;
}

void BrowseForDirDialog::NewFolder() {
    QInputDialog ask(this);
    ask.setWindowTitle("New Folder");
    ask.setLabelText("Name of the new folder:");
    ask.setTextValue("New Folder");
    if (ModalRun::Exec(ask))
        MakeFolder(ask.textValue().trimmed());
}

// The typed folder is the answer; it must be there.
void BrowseForDirDialog::accept() {
    // For example, " /srv/backup/ " becomes "/srv/backup", while "backup" is refused as relative,
    // and so is any path that is not an existing folder.
    const QString path = QDir::cleanPath(typed_->text().trimmed());
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir()) {
        MessageBox::Inform(this, windowTitle(), "There is no folder " + typed_->text() + ".");
        return;
    }
    folder_ = path;
    QDialog::accept();
}

} // namespace kelvo::ui
