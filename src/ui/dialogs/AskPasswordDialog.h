#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvo::ui {

// "Password Required": the program's password at start. It ends with OK
// only for the exact password; a wrong one keeps it open without a word.
class AskPasswordDialog : public QDialog {
    Q_OBJECT
public:
    AskPasswordDialog(std::string password, std::string hint, QWidget* parent = nullptr);

private:
    void Changed();
    void Check();
    void ShowHint();

    std::string password_, hint_;
    QLineEdit* field_;
    QPushButton* ok_;
    QLabel* forgot_;
};

} // namespace kelvo::ui
