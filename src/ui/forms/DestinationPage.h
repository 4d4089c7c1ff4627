#pragma once

#include "app/DriveList.h"
#include "forms/EditorPage.h"

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace kelvo::ui {

class FtpSettingsPanel;

// What the Destination page needs beyond the task.
struct DestinationSetup {
    bool NewTask = false;
    std::string LocalFolder;     // the default backup folder
    std::string ConnectionsFile; // the saved FTP connections
    int64_t StallSeconds = 60;
    bool DiscWriter = false; // a CD/DVD writer was found
    std::string WriterMount; // where its disc is mounted, if it is
    TEmiDriveList::Source Drives = MountedDrives;
    std::function<void()> EditConnections; // the saved connections, in the options
};

// Where the backup goes: the five kinds, the folder with its drive list,
// the LAN login, the removable disk's and the disc's boxes, and the FTP
// server's panel.
class DestinationPage : public EditorPage {
    Q_OBJECT
public:
    DestinationPage(KBT& task, DestinationSetup setup, QWidget* parent);
    QString Id() const override { return "destination"; }
    QString Caption() const override { return "Destination"; }
    QWidget* WidgetFor(const std::string& field) override;

protected:
    void Show() override;

private:
    QWidget* KindsBox();
    QWidget* FolderPanel();
    void ChooseKind(int rb);
    void FillDrives();
    const std::vector<TDriveRow>& DriveRows();
    void Browse();

    DestinationSetup setup_;
    TEmiDriveList drives_;
    std::vector<TDriveRow> rows_; // the list's rows for the kind rowsFor_
    int rowsFor_ = -1;
    std::vector<std::pair<int, QRadioButton*>> kinds_;
    QLabel* caption_;
    QWidget *folderPanel_, *drivesRow_, *credentials_, *loginFields_, *removable_, *erase_;
    QComboBox *drive_, *eraseMode_;
    QLineEdit *folder_, *user_, *password_;
    QCheckBox *differentUser_, *format_, *splitFile_, *eraseDisc_;
    QSpinBox* maxVolume_;
    FtpSettingsPanel* ftp_;
};

} // namespace kelvo::ui
