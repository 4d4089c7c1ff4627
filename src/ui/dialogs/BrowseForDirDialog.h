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

    // Asks for a folder: false when cancelled. Tests give the next answer.
    static bool Choose(QWidget* parent, QString& folder, bool& includeOriginalPath);
    static void SetNextChoice(const QString& folder, bool includeOriginalPath);

private:
    void Ok();
    QFileSystemModel* model_;
    QTreeView* tree_;
    QCheckBox* includePath_;
    QString folder_;
};

} // namespace kelvo::ui
