#pragma once

#include <QWidget>

class QFileSystemModel;
class QTreeView;

namespace kelvo::ui {

// "Local Files": the file system as a tree, to drag files and folders from
// into the task's contents. Its "X" closes it.
class LocalFilesPanel : public QWidget {
    Q_OBJECT
public:
    explicit LocalFilesPanel(QWidget* parent = nullptr);
    QTreeView* View() const { return view_; }

Q_SIGNALS:
    void CloseRequested();

private:
    QFileSystemModel* model_;
    QTreeView* view_;
};

} // namespace kelvo::ui
