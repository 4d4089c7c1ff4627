/*
 * Builds the page that says where the backup goes, and writes each user change straight into
 * task_.FDestination or task_.FGeneral before calling Stored, so that the editor shows every page
 * again. Picking a kind goes through BackupForm::ChooseDestination, and for removable disks and
 * discs the folder is then moved onto one of that kind's drives. Show reads the whole task back,
 * with BackupForm::PanelsOf deciding which panels are visible. The drive rows are cached in rows_
 * for one kind at a time. Handlers fed by setChecked or setValue return while Loading(), so that
 * Show's own changes are not stored as the user's.
 */
#include "forms/DestinationPage.h"

#include "dialogs/FileDialog.h"
#include "editors/BackupForm.h"
#include "forms/FtpSettingsPanel.h"
#include "program/QtText.h"
#include "task/KBT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// Maps a kind number to its radio button's object name; any number other than the four listed gets
// the FTP name.
const char* RadioName(int rb) {
    switch (rb) {
    case kLocalFolder:
        return "rbLocalFolder";
    case kLanFolder:
        return "rbLANFolder";
    case kRemovableDisk:
        return "rbRemovableDisk";
    case kOpticalDisc:
        return "rbCdDvd";
    default:
        return "rbFtpDest";
    }
}

// A named check box owned by parent, so Qt deletes it with the page.
QCheckBox* Box(QWidget* parent, const char* name, const char* text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

// setup_ is declared before drives_, so it is already filled when drives_ reads setup_.Drives;
// reading the moved-from setup here would find it emptied.
DestinationPage::DestinationPage(KBT& task, DestinationSetup setup, QWidget* parent)
    : EditorPage(task, parent), setup_(std::move(setup)), drives_(setup_.Drives) {
    caption_ = new QLabel(this);
    caption_->setObjectName("lblDestinationCaption");
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    ftp_ = new FtpSettingsPanel(task_, setup_.ConnectionsFile, setup_.StallSeconds, this);
    ftp_->EditConnections = setup_.EditConnections;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(KindsBox());
    layout->addWidget(caption_);
    layout->addWidget(FolderPanel());
    layout->addWidget(ftp_);
    layout->addStretch();
    // FTP panel edits reach the editor through Stored, like this page's own inputs.
    connect(ftp_, &FtpSettingsPanel::Changed, this, [this] { Stored(); });
}

QWidget* DestinationPage::KindsBox() {
    auto* group = new QGroupBox("Destination", this);
    auto* layout = new QVBoxLayout(group);
    // One radio per kind, in BackupForm's order; kinds_ pairs each kind number with its button so
    // that Show can check the task's kind.
    for (const BackupForm::DestinationKind& kind : BackupForm::DestinationKinds()) {
        auto* radio = new QRadioButton(kind.Choice, group);
        radio->setObjectName(RadioName(kind.Rb));
        layout->addWidget(radio);
        kinds_.push_back({kind.Rb, radio});
        connect(radio, &QRadioButton::toggled, this, [this, rb = kind.Rb](bool on) {
            // toggled fires both for the button turned off and for the one turned on. Only the one
            // turned on, and only outside Load, chooses a kind, so Show's setChecked never runs
            // ChooseKind again.
            if (on && !Loading())
                ChooseKind(rb);
        });
    }
    return group;
}

QWidget* DestinationPage::FolderPanel() {
    folderPanel_ = new QWidget(this);
    drive_ = new QComboBox(folderPanel_);
    drive_->setObjectName("cmbDrive");
    drivesRow_ = new QWidget(folderPanel_);
    auto* drivesLayout = new QHBoxLayout(drivesRow_);
    drivesLayout->setContentsMargins(0, 0, 0, 0);
    drivesLayout->addWidget(new QLabel("Please select the drive:", drivesRow_));
    drivesLayout->addWidget(drive_, 1);
    folder_ = new QLineEdit(folderPanel_);
    folder_->setObjectName("edtDestinationFolder");
    auto* browse = new QPushButton("Browse", folderPanel_);
    browse->setObjectName("btnBrowseDestination");
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);

    credentials_ = new QWidget(folderPanel_);
    differentUser_ = Box(credentials_, "cbDifferentUser", "Folder is password protected");
    loginFields_ = new QWidget(credentials_);
    user_ = new QLineEdit(loginFields_);
    user_->setObjectName("edtLUser");
    password_ = new QLineEdit(loginFields_);
    password_->setObjectName("edtLPassword");
    password_->setEchoMode(QLineEdit::Password);
    auto* login = new QFormLayout(loginFields_);
    login->setContentsMargins(0, 0, 0, 0);
    login->addRow("User name:", user_);
    login->addRow("Password:", password_);
    auto* credentialsLayout = new QVBoxLayout(credentials_);
    credentialsLayout->setContentsMargins(0, 0, 0, 0);
    credentialsLayout->addWidget(differentUser_);
    credentialsLayout->addWidget(loginFields_);

    removable_ = new QWidget(folderPanel_);
    format_ = Box(removable_, "chkFormat", "Format disk before backup");
    splitFile_ = Box(removable_, "chkSplit", "Split file");
    maxVolume_ = new QSpinBox(removable_);
    maxVolume_->setObjectName("edtMaxVolum");
    // The spin box accepts 1 to 1500000, and Show raises a stored 0 or a negative number to 1 to
    // stay in range.
    maxVolume_->setRange(1, 1500000);
    auto* removableLayout = new QFormLayout(removable_);
    removableLayout->setContentsMargins(0, 0, 0, 0);
    removableLayout->addRow(format_);
    removableLayout->addRow(splitFile_);
    removableLayout->addRow("Max. volum size (in bytes): ", maxVolume_);

    erase_ = new QWidget(folderPanel_);
    eraseDisc_ = Box(erase_, "chkEraseCD", "Erase CD before backup. (Only on CD-RW)");
    eraseMode_ = new QComboBox(erase_);
    eraseMode_->setObjectName("comboErase");
    eraseMode_->addItems({"Quick", "Full"});
    auto* eraseLayout = new QHBoxLayout(erase_);
    eraseLayout->setContentsMargins(0, 0, 0, 0);
    eraseLayout->addWidget(eraseDisc_);
    eraseLayout->addWidget(eraseMode_);
    eraseLayout->addStretch();

    auto* layout = new QVBoxLayout(folderPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(drivesRow_);
    layout->addLayout(folderRow);
    layout->addWidget(credentials_);
    layout->addWidget(removable_);
    layout->addWidget(erase_);

    // textEdited comes only from typing, never from setText in Show, so no Loading() check is
    // needed here.
    connect(folder_, &QLineEdit::textEdited, this, [this](const QString& text) {
        task_.FDestination.Folder.SetPath(S(text));
        Stored();
    });
    connect(browse, &QPushButton::clicked, this, &DestinationPage::Browse);
    // activated also comes only from the user. If the folder already lies on the picked row's
    // drive it keeps its path; otherwise it becomes that drive's mount point. For example, with
    // the folder on row 1, picking row 1 leaves it as it is, and picking row 0 sets it to row 0's
    // mount point. A folder on no drive gives nullopt, which differs from any row.
    connect(drive_, &QComboBox::activated, this, [this](int row) {
        const std::string mount = DriveRows()[static_cast<size_t>(row)].MountPoint;
        if (BackupForm::DriveOfFolder(DriveRows(), task_.FDestination.Folder.FullName()) !=
            static_cast<size_t>(row))
            task_.FDestination.Folder.SetPath(mount);
        Stored();
    });
    // Unchecking the box drops the stored user name and password, so the login is not kept hidden
    // in the task.
    connect(differentUser_, &QCheckBox::toggled, this, [this](bool on) {
        if (Loading())
            return;
        if (!on) {
            task_.FDestination.Folder.Endpoint.UserName.clear();
            task_.FDestination.Folder.Endpoint.Password.clear();
        }
        loginFields_->setVisible(on);
        Stored();
    });
    connect(user_, &QLineEdit::textEdited, this, [this](const QString& text) {
        task_.FDestination.Folder.Endpoint.UserName = S(text);
        Stored();
    });
    connect(password_, &QLineEdit::textEdited, this, [this](const QString& text) {
        task_.FDestination.Folder.Endpoint.Password = S(text);
        Stored();
    });
    // Pointers to TmGeneral members let one handler serve all three boxes, each writing its own
    // flag.
    const std::pair<QCheckBox*, bool TmGeneral::*> flags[] = {{format_, &TmGeneral::FormatDisk},
                                                              {splitFile_, &TmGeneral::Split},
                                                              {eraseDisc_, &TmGeneral::EraseCD}};
    for (const auto& [box, member] : flags)
        connect(box, &QCheckBox::toggled, this, [this, member](bool on) {
            if (Loading())
                return;
            task_.FGeneral.*member = on;
            Stored();
        });
    // valueChanged also fires on Show's setValue, hence the Loading() check.
    connect(maxVolume_, &QSpinBox::valueChanged, this, [this](int value) {
        if (Loading())
            return;
        task_.FGeneral.MaxVolum = value;
        Stored();
    });
    // Row 0 is "Quick" and row 1 is "Full", so only row 0 sets QuickErase.
    connect(eraseMode_, &QComboBox::activated, this, [this](int row) {
        task_.FGeneral.QuickErase = row == 0;
        Stored();
    });
    return folderPanel_;
}

// After BackupForm has set the kind, removable and optical kinds get a folder on one of their
// drives before the editor shows the task.
void DestinationPage::ChooseKind(int rb) {
    BackupForm::ChooseDestination(task_, rb, setup_.NewTask, setup_.LocalFolder);
    if (rb == kRemovableDisk || rb == kOpticalDisc)
        FillDrives();
    Stored();
}

// The folder keeps its drive when one of the kind's drives holds it, else
// takes the first drive's root.
void DestinationPage::FillDrives() {
    // DriveRows() rebuilds its list when the kind changed, so the rows here already belong to the
    // new kind.
    const std::vector<TDriveRow>& rows = DriveRows();
    const std::string folder = task_.FDestination.Folder.FullName();
    // DriveOfFolder gives nullopt when no row holds the folder; the folder then becomes the first
    // row's mount point. With no rows at all, the folder is left as it is.
    if (!rows.empty() && !BackupForm::DriveOfFolder(rows, folder))
        task_.FDestination.Folder.SetPath(rows.front().MountPoint);
}

// The drives the kind may write to: removable disks, or the writer's own.
const std::vector<TDriveRow>& DestinationPage::DriveRows() {
    // The list is rebuilt only when the kind differs from rowsFor_, which starts at -1 so that the
    // first call always builds it. For discs, only the row mounted at setup_.WriterMount is kept.
    // The returned reference stays the same object, but a later kind change replaces its contents.
    const int rb = static_cast<int>(task_.FDestination.rb);
    if (rowsFor_ != rb) {
        drives_.SetOptions(BackupForm::DriveOptionsFor(rb));
        drives_.Rebuild();
        rows_.clear();
        for (const TDriveRow& row : drives_.Rows())
            if (rb != kOpticalDisc || row.MountPoint == setup_.WriterMount)
                rows_.push_back(row);
        rowsFor_ = rb;
    }
    return rows_;
}

void DestinationPage::Browse() {
    const int rb = static_cast<int>(task_.FDestination.rb);
    const QString title = rb == kLocalFolder ? "Choose a Local Folder"
                          : rb == kLanFolder ? "Choose a LAN Folder"
                                             : "Choose a folder";
    // An empty answer means the dialog was cancelled, and the task keeps its folder.
    const QString chosen = FileDialog::ExistingFolder(this, title);
    if (chosen.isEmpty())
        return;
    task_.FDestination.Folder.SetPath(S(chosen));
    Stored();
}

void DestinationPage::Show() {
    const TmDestination& destination = task_.FDestination;
    const int rb = static_cast<int>(destination.rb);
    for (const auto& [kind, radio] : kinds_) {
        // Every kind's radio is set, not only the task's, so that exactly one shows as checked.
        // Run through Load, the toggled handlers ignore these changes.
        radio->setChecked(kind == rb);
        if (kind == kOpticalDisc)
            radio->setEnabled(setup_.DiscWriter);
    }
    caption_->setText(BackupForm::KindOf(rb).Caption);
    const BackupForm::DestinationPanels panels = BackupForm::PanelsOf(rb);
    folderPanel_->setVisible(panels.Folder);
    ftp_->setVisible(panels.Ftp);
    drivesRow_->setVisible(panels.Drives);
    credentials_->setVisible(panels.Credentials);
    removable_->setVisible(panels.RemovableBoxes);
    erase_->setVisible(panels.EraseBoxes);
    // Text is set only when it differs. Each stored keystroke leads back here through Changed, and
    // rewriting the same text would move the cursor to the end while the user types.
    if (folder_->text() != Q(destination.Folder.FullName()))
        folder_->setText(Q(destination.Folder.FullName()));
    // The combo is refilled from the current kind's rows; index -1 leaves no row selected when
    // none holds the folder.
    if (panels.Drives) {
        drive_->clear();
        for (const TDriveRow& row : DriveRows())
            drive_->addItem(Q(row.Text));
        const std::optional<size_t> shown =
            BackupForm::DriveOfFolder(DriveRows(), destination.Folder.FullName());
        drive_->setCurrentIndex(shown ? static_cast<int>(*shown) : -1);
    }
    const EndpointSettings& endpoint = destination.Folder.Endpoint;
    // The login fields stay open when a user name is stored or the box is already checked, so a
    // checked box with an empty name is not closed again.
    const bool login = !endpoint.UserName.empty() || differentUser_->isChecked();
    differentUser_->setChecked(login);
    loginFields_->setVisible(login);
    user_->setText(Q(endpoint.UserName));
    password_->setText(Q(endpoint.Password));
    const TmGeneral& general = task_.FGeneral;
    format_->setChecked(general.FormatDisk);
    splitFile_->setChecked(general.Split);
    // Splitting applies only to archives, and the volume size only when the archive is also split.
    splitFile_->setEnabled(destination.archive);
    maxVolume_->setValue(static_cast<int>(std::max<int64_t>(general.MaxVolum, 1)));
    maxVolume_->setEnabled(destination.archive && general.Split);
    eraseDisc_->setChecked(general.EraseCD);
    eraseMode_->setCurrentIndex(general.QuickErase ? 0 : 1);
    eraseMode_->setEnabled(general.EraseCD);
    if (panels.Ftp)
        ftp_->Show(true);
}

// "path" names the folder input; every other key is passed to the FTP panel, which may answer
// null.
QWidget* DestinationPage::WidgetFor(const std::string& field) {
    if (field == "path")
        return folder_;
    return ftp_->WidgetFor(field);
}

} // namespace kelvo::ui
