#pragma once

#include <QDialog>

class QCheckBox;
class QFileSystemModel;
class QTreeView;

namespace kelvo::ui {

// "Select destination folder": a folder of this machine, and whether the
// restored entries keep their original path below it.
class BrowseForDirDialog : public QDialog {
    Q_OBJECT
public:
    explicit BrowseForDirDialog(QWidget* parent = nullptr);
    QString Folder() const { return folder_; }
    bool IncludeOriginalPath() const;
    void SelectFolder(const QString& path);

private:
    void Ok();
    QFileSystemModel* model_;
    QTreeView* tree_;
    QCheckBox* includePath_;
    QString folder_;
};

} // namespace kelvo::ui
