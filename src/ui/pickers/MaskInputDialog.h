#pragma once

#include "pickers/MaskSideToggle.h"

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kelvo {
struct TmSource;
}

namespace kelvo::ui {

// "Set Mask": the task's inclusion and exclusion masks and their two flags;
// OK writes them into the task, Cancel leaves it. Each ">>" shows the saved
// masks beside the window for its field.
class MaskInputDialog : public QDialog {
    Q_OBJECT
public:
    // listFolder holds the mask list files.
    MaskInputDialog(TmSource& source, std::string listFolder, QWidget* parent);
    MasksSideWindow* SideWindow() const { return side_->Window(); }
    // What the side window's edit button opens.
    std::function<void()> EditLists;
    void accept() override;

private:
    TmSource& source_;
    std::string listFolder_;
    QLineEdit *inclusion_, *exclusion_;
    QCheckBox *subFolders_, *excludeTemp_;
    MaskSideToggle* side_;
};

} // namespace kelvo::ui
