#pragma once

#include "forms/EditorPage.h"
#include "sync/SyncEditor.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kelvo::ui {

class FtpSettingsPanel;
class MaskSideToggle;

// What the folders page reaches beyond the task.
struct SyncFoldersSetup {
    std::string BackupFolder;    // a local second folder's default
    std::string ConnectionsFile; // the saved FTP connections
    std::string ListFolder;      // the mask list files
    int64_t StallSeconds = 60;
    std::function<void()> EditConnections, EditMaskLists;
};

// "First and Second Folders": the folder kept in step, the second one (a
// local folder, a LAN share, an FTP server) and the task's masks.
class SyncFoldersPage : public EditorPage {
    Q_OBJECT
public:
    SyncFoldersPage(KBT& task, SyncFoldersSetup setup, QWidget* parent);
    QString Id() const override { return "folders"; }
    QString Caption() const override { return "First and Second Folders"; }
    QWidget* WidgetFor(const std::string& field) override;
    // What the page's checks read: the fields as they are shown.
    SyncEditor::Fields Fields() const;
    // The side windows beside the editor go when the page is left.
    void CloseSideWindows();

protected:
    void Show() override;

private:
    QWidget* FirstGroup();
    QWidget* SecondGroup();
    QWidget* MasksGroup();
    void BrowseFirst();
    void Browse(QLineEdit* field, const QString& title);
    void ChooseKind(int entry);

    SyncFoldersSetup setup_;
    QPushButton* firstBrowse_;
    QLineEdit *first_, *local_, *lan_, *user_, *password_, *inclusion_, *exclusion_;
    QComboBox* kind_;
    QStackedWidget* panels_;
    QCheckBox *lanProtected_, *excludeTemp_, *alsoFolders_;
    QWidget* login_;
    FtpSettingsPanel* ftp_;
    MaskSideToggle* masks_;
    bool shown_ = false;
};

} // namespace kelvo::ui
