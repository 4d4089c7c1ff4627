#pragma once

#include "pickers/MasksSideWindow.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

namespace kelvo::ui {

// The ">>" buttons of a window's mask fields: each shows the saved masks of
// its list file beside the window (one side window at most), reads "<<"
// while it is shown, and closes it when pressed again.
class MaskSideToggle : public QObject {
    Q_OBJECT
public:
    explicit MaskSideToggle(QWidget* owner);
    ~MaskSideToggle() override;
    void Add(QPushButton* button, QLineEdit* field, MasksSideWindow::Target target,
             std::string listFile);
    MasksSideWindow* Window() const { return side_; }
    void Close();
    // The side window's edit button.
    std::function<void()> EditLists;

private:
    struct Field {
        QPushButton* Button;
        QLineEdit* Edit;
        MasksSideWindow::Target Target;
        std::string ListFile;
    };
    void Toggle(const Field& field);
    void Closed();

    QWidget* owner_;
    std::vector<Field> fields_;
    QPointer<MasksSideWindow> side_;
    std::string shownList_;
};

} // namespace kelvo::ui
