#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QTreeView;

namespace kelvo::ui {

class CheckedFilesModel;

// "Select files and folders": the file system with tri-state boxes, the
// task's items checked and opened to; a path may be typed too. The result
// is the chosen paths in tree order.
class FilesFoldersDialog : public QDialog {
    Q_OBJECT
public:
    FilesFoldersDialog(const std::vector<std::string>& chosen, QWidget* parent);
    std::vector<std::string> Chosen() const;
    CheckedFilesModel& Model() { return *model_; }
    // Opens the tree down to the path and shows it.
    void Reveal(const QString& path);

private:
    void TakeTypedPath();

    CheckedFilesModel* model_;
    QTreeView* tree_;
    QLineEdit* typed_;
};

} // namespace kelvo::ui
