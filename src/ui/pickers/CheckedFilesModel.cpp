#include "pickers/CheckedFilesModel.h"

#include "files/FolderListing.h"
#include "program/QtText.h"
#include "util/PathText.h"

#include <QAbstractFileIconProvider>
#include <QFileSystemModel>

namespace kelvo::ui {

namespace {

// Icons and types by kind alone: the desktop's provider reads a file to
// tell its type, and reading a FIFO waits for ever.
class KindIcons : public QAbstractFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override { return info.isDir() ? "Folder" : "File"; }
};

// Shared by every model: it outlives them and their gatherer threads.
QAbstractFileIconProvider* KindIconProvider() {
    static KindIcons icons;
    return &icons;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<ListedEntry> listed;
    std::vector<std::string> paths;
    if (ListFolder(folder, listed, nullptr, LinkRule::Keep))
        for (const ListedEntry& entry : listed)
            paths.push_back(ChildPath(folder, entry.Name));
    return paths;
}

} // namespace

CheckedFilesModel::CheckedFilesModel(QObject* parent, const QString& rootPath)
    : QIdentityProxyModel(parent), files_(new QFileSystemModel(this)), selection_(Entries) {
    // Files and folders, hidden ones too; FIFOs, sockets and devices are
    // never backed up.
    files_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    files_->setIconProvider(KindIconProvider());
    files_->setReadOnly(true);
    files_->setRootPath(rootPath);
    // Folders first, then files, each by name; folders read later too.
    files_->sort(0, Qt::AscendingOrder);
    setSourceModel(files_);
}

QModelIndex CheckedFilesModel::IndexOf(const QString& path) const {
    return mapFromSource(files_->index(path));
}

QString CheckedFilesModel::PathOf(const QModelIndex& index) const {
    return files_->filePath(mapToSource(index));
}

Qt::ItemFlags CheckedFilesModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
    if (index.isValid() && index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant CheckedFilesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return QIdentityProxyModel::data(index, role);
    switch (selection_.StateOf(S(PathOf(index)))) {
    case PathSelection::State::Checked:
        return Qt::Checked;
    case PathSelection::State::Partial:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

bool CheckedFilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return QIdentityProxyModel::setData(index, value, role);
    const std::string path = S(PathOf(index));
    if (value.toInt() == Qt::Unchecked)
        selection_.Uncheck(path);
    else
        selection_.Check(path);
    Refresh();
    return true;
}

void CheckedFilesModel::Refresh() {
    RefreshBelow(QModelIndex());
}

// Rows read so far only: a folder not opened has none yet.
void CheckedFilesModel::RefreshBelow(const QModelIndex& parent) {
    const int rows = rowCount(parent);
    if (rows == 0)
        return;
    Q_EMIT dataChanged(index(0, 0, parent), index(rows - 1, 0, parent), {Qt::CheckStateRole});
    for (int row = 0; row < rows; ++row)
        RefreshBelow(index(row, 0, parent));
}

} // namespace kelvo::ui
