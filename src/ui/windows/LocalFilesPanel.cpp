/*
 * Builds the "Local Files" panel: a title row whose button raises CloseRequested, a read-only tree
 * of the whole file system opened at the home folder, and a hint below it. A file system model
 * subclass widens the tree to six columns, the base model's first three followed by the entry's
 * birth, modification and access times, and gives all six their titles. The view only drags, so
 * entries leave it through drag and drop and nothing can be dropped into it.
 */
#include "windows/LocalFilesPanel.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// The file system with the columns the panel shows.
class LocalFilesModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    // An invalid parent has column -1 and a name cell has column 0, so both get six columns; a
    // parent in any later column gets none, so only the name column opens a subtree.
    int columnCount(const QModelIndex& parent) const override {
        return parent.column() > 0 ? 0 : 6;
    }
    // Columns past the type are the three times of the entry.
    QVariant data(const QModelIndex& index, int role) const override {
        // Name, size and type come from the base model; columns 3, 4 and 5 pick times[0], times[1]
        // and times[2], so column 4, for example, shows the modification time.
        if (index.column() < 3)
            return QFileSystemModel::data(index, role);
        // Time cells carry only text: no alignment, icon or tooltip for any other role.
        if (role != Qt::DisplayRole)
            return {};
        static const QFileDevice::FileTime times[] = {QFileDevice::FileBirthTime,
                                                      QFileDevice::FileModificationTime,
                                                      QFileDevice::FileAccessTime};
        // A time the file system does not report comes back invalid and leaves the cell empty; a
        // valid one is shown in the locale's short format.
        const QDateTime time = fileInfo(index).fileTime(times[index.column() - 3]);
        return time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const titles[] = {"Name",    "Size",     "Type",
                                             "Created", "Modified", "Accessed"};
        // Vertical headers, other roles and sections outside 0 to 5 fall back to the base model.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
            return QString(titles[section]);
        return QFileSystemModel::headerData(section, orientation, role);
    }
};

} // namespace

LocalFilesPanel::LocalFilesPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("localFiles");
    auto* title = new QLabel("<b>Local Files</b>", this);
    auto* close = new QToolButton(this);
    close->setText("X");
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &LocalFilesPanel::CloseRequested);
    auto* head = new QHBoxLayout;
    head->addWidget(title);
    head->addStretch();
    head->addWidget(close);
    model_ = new LocalFilesModel(this);
    // Hidden entries are listed as well; the "." and ".." entries are not.
    model_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Watching starts at the root, so every folder down from it can be opened in the tree.
    model_->setRootPath(QDir::rootPath());
    // Read-only: names cannot be edited and nothing can be moved or deleted through the model.
    model_->setReadOnly(true);
    view_ = new QTreeView(this);
    view_->setObjectName("localFilesView");
    view_->setModel(model_);
    view_->setDragEnabled(true);
    view_->setDragDropMode(QAbstractItemView::DragOnly);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->header()->resizeSection(0, 220);
    // The model is asked for the home folder's index; the view makes it current, opens it and
    // scrolls it into sight.
    const QModelIndex home = model_->index(QDir::homePath());
    view_->setCurrentIndex(home);
    view_->expand(home);
    view_->scrollTo(home);
    auto* hint = new QLabel("Add files to backup archive by dragging them from this treeview "
                            "to the list on the right side.",
                            this);
    hint->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(head);
    layout->addWidget(view_);
    layout->addWidget(hint);
}

} // namespace kelvo::ui
