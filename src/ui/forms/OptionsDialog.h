#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QStackedWidget;

namespace kelvo {
class TOptions;
}

namespace kelvo::ui {

class FtpConnectionsPage;
class MaskListsPage;

// "Options": the program's settings on five pages. "Ok" stores the
// settings and saves them; the FTP connections and the mask lists are
// written as they change, whatever ends the dialog.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(TOptions& options, int page, QWidget* parent);
    void Turn(int page);
    int CurrentPage() const;
    // Whether a task runs at logon: unchecking "start at logon" asks first.
    std::function<bool()> AnyStartupTask;
    void accept() override;

private:
    QWidget* GeneralPage();
    QWidget* EmailPage();
    QWidget* LogsPage();
    void StartupToggled(bool on);
    void BrowseTemporary();
    void Help();

    TOptions& options_;
    QListWidget* navigation_;
    QStackedWidget* pages_;
    QCheckBox *startup_, *associate_, *wait_, *timeStamp_, *limitLog_;
    QSpinBox *waitMinutes_, *smtpPort_, *logSize_;
    QLineEdit *temporary_, *smtpServer_, *fromName_, *fromEmail_;
};

} // namespace kelvo::ui
