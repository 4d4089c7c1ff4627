#include "dialogs/BrowseForDirDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>
#include <optional>
#include <tuple>

namespace kelvo::ui {

namespace {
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
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    tree_ = new QTreeView(this);
    tree_->setObjectName("folders");
    tree_->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        tree_->hideColumn(column);
    tree_->header()->hide();
    SelectFolder(QDir::homePath());
    includePath_ = new QCheckBox("Include original path", this);
    includePath_->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &BrowseForDirDialog::Ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addWidget(includePath_);
    layout->addWidget(buttons);
}

bool BrowseForDirDialog::IncludeOriginalPath() const {
    return includePath_->isChecked();
}

void BrowseForDirDialog::SelectFolder(const QString& path) {
    const QModelIndex index = model_->index(path);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
}

void BrowseForDirDialog::Ok() {
    const QString path = model_->filePath(tree_->currentIndex());
    if (path.isEmpty())
        return;
    folder_ = path;
    accept();
}

} // namespace kelvo::ui
