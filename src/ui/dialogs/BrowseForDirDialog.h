#pragma once

#include <QDialog>

class QCheckBox;
class QFileSystemModel;
class QLineEdit;
class QTreeView;

namespace kelvo::ui {

// "Select destination folder": a folder of this machine, shown selected
// and in view, or typed; a new folder may be made in it; and whether the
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

    QLineEdit& Field() { return *typed_; }
    // "New Folder": a folder of that name in the one chosen, then chosen.
    bool MakeFolder(const QString& name);

    void accept() override;

private:
    void Reveal();
    void NewFolder();
    QFileSystemModel* model_;
    QTreeView* tree_;
    QLineEdit* typed_;
    QCheckBox* includePath_;
    QString folder_, wanted_;
};

} // namespace kelvo::ui
