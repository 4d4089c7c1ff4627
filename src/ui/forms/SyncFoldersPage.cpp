/*
 * Builds the "First and Second Folders" page of a synchronization task: the first folder, chosen
 * only through a dialog; the second folder as one of three stacked panels (local, LAN, FTP) picked
 * by a combo box; and the task's masks. Handlers write user changes into task_ (directly or
 * through SyncEditor) and call Stored(). Show() fills the widgets back from the task, while
 * leaving focused fields and typed folder text untouched. Fields() hands the checks the folder
 * text as shown rather than as stored, and WidgetFor maps a field name to the widget that should
 * get attention.
 */
#include "forms/SyncFoldersPage.h"

#include "dialogs/FileDialog.h"
#include "forms/FtpSettingsPanel.h"
#include "log/MessageTable.h"
#include "pickers/MaskSideToggle.h"
#include "program/QtText.h"
#include "task/KBT.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// Sets the object name and returns the same pointer, so creating and naming fit in one expression.
template <typename Widget> Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The first widget stretches (factor 1); each later one is capped at 48 pixels with no stretch, as
// for a field followed by its "..." button.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        if (widget != *widgets.begin())
            widget->setMaximumWidth(48);
        layout->addWidget(widget, widget == *widgets.begin() ? 1 : 0);
    }
    return row;
}

// The panel shown takes the room it needs, not the largest panel's.
void ShowPanel(QStackedWidget& panels, int entry) {
    // Hidden pages get Ignored size policies so the stack stops sizing itself to its largest page;
    // adjustSize() then shrinks it to the page shown.
    panels.setCurrentIndex(entry);
    for (int index = 0; index < panels.count(); ++index)
        panels.widget(index)->setSizePolicy(
            index == entry ? QSizePolicy::Preferred : QSizePolicy::Ignored,
            index == entry ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    panels.adjustSize();
}

// Maps a kind_ combo index to a destination kind, in the combo's item order: 0 local, 1 LAN, 2
// FTP.
constexpr int kKinds[] = {kLocalFolder, kLanFolder, kFtpServer};

} // namespace

// The three groups are stacked top to bottom: first folder, second folder, masks.
SyncFoldersPage::SyncFoldersPage(KBT& task, SyncFoldersSetup setup, QWidget* parent)
    : EditorPage(task, parent), setup_(std::move(setup)) {
    setObjectName("pageFolders");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FirstGroup());
    layout->addWidget(SecondGroup());
    layout->addWidget(MasksGroup());
    layout->addStretch();
}

QWidget* SyncFoldersPage::FirstGroup() {
    auto* group = new QGroupBox("Select First Folder ", this);
    first_ = Named(new QLineEdit(group), "edtFirstFolder");
    first_->setReadOnly(true);
    // Only "..." sets it (the folder is read at once): the field is shown
    // as what it is, not as an input.
    first_->setFocusPolicy(Qt::NoFocus);
    first_->setPlaceholderText("Choose it with \"...\"");
    auto* browse = firstBrowse_ = Named(new QPushButton("...", group), "btnFirstFolder");
    browse->setMaximumWidth(48);
    connect(browse, &QPushButton::clicked, this, &SyncFoldersPage::BrowseFirst);
    auto* line = new QHBoxLayout(group);
    line->addWidget(first_, 1);
    line->addWidget(browse);
    return group;
}

QWidget* SyncFoldersPage::SecondGroup() {
    auto* group = new QGroupBox("Select Second Folder", this);
    // This item order must match kKinds and the panel order added below, because one index picks
    // all three.
    kind_ = Named(new QComboBox(group), "cbDestination");
    kind_->addItems({"Local Folder", "Lan Folder", "FTP"});
    connect(kind_, &QComboBox::activated, this, &SyncFoldersPage::ChooseKind);
    panels_ = new QStackedWidget(group);
    // Local.
    auto* localPanel = new QWidget(panels_);
    local_ = Named(new QLineEdit(localPanel), "edtLocalFolder");
    auto* localBrowse = Named(new QPushButton("...", localPanel), "btnLocalBrowse");
    (new QFormLayout(localPanel))->addRow("Folder:", Row(localPanel, {local_, localBrowse}));
    // LAN.
    auto* lanPanel = new QWidget(panels_);
    lan_ = Named(new QLineEdit(lanPanel), "edtLanFolder");
    auto* lanBrowse = Named(new QPushButton("...", lanPanel), "btnLanBrowse");
    lanProtected_ = Named(new QCheckBox("Folder is password protected", lanPanel), "chkLanPass");
    login_ = new QWidget(lanPanel);
    user_ = Named(new QLineEdit(login_), "edtLanUser");
    password_ = Named(new QLineEdit(login_), "edtLanPass");
    password_->setEchoMode(QLineEdit::Password);
    auto* view = Named(new QToolButton(login_), "btnViewLanPass");
    view->setText("*");
    view->setCheckable(true);
    auto* loginForm = new QFormLayout(login_);
    loginForm->setContentsMargins(0, 0, 0, 0);
    loginForm->addRow("User Name:", user_);
    loginForm->addRow("Password:", Row(login_, {password_, view}));
    auto* lanForm = new QFormLayout(lanPanel);
    lanForm->addRow("Folder:", Row(lanPanel, {lan_, lanBrowse}));
    lanForm->addRow(lanProtected_);
    lanForm->addRow(login_);
    // FTP.
    ftp_ = new FtpSettingsPanel(task_, setup_.ConnectionsFile, setup_.StallSeconds, panels_);
    // The FTP panel's button for editing connections uses the callback from the setup.
    ftp_->EditConnections = setup_.EditConnections;
    // Changes made in the FTP panel count like the page's own changes.
    connect(ftp_, &FtpSettingsPanel::Changed, this, [this] { Stored(); });
    for (QWidget* panel : {localPanel, lanPanel, static_cast<QWidget*>(ftp_)})
        panels_->addWidget(panel);
    // A folder typed in counts once it is there.
    for (QLineEdit* field : {local_, lan_})
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            // Stored() is called only when StoreFolderField reports the text as taken.
            if (SyncEditor::StoreFolderField(task_, S(text)))
                Stored();
        });
    connect(localBrowse, &QPushButton::clicked, this,
            [this] { Browse(local_, Q(Msg("_ChooseLocalFolder"))); });
    connect(lanBrowse, &QPushButton::clicked, this,
            [this] { Browse(lan_, Q(Msg("_ChooseLanFolder"))); });
    // Checking shows the user and password fields; unchecking hides them, and SetLanProtected
    // records the choice in the task.
    connect(lanProtected_, &QCheckBox::clicked, this, [this](bool on) {
        SyncEditor::SetLanProtected(task_, on);
        login_->setVisible(on);
        Stored();
    });
    // editingFinished fires on Enter or loss of focus, so the user name is stored once per edit
    // rather than per keystroke.
    connect(user_, &QLineEdit::editingFinished, this, [this] {
        SyncEditor::SetLanUser(task_, S(user_->text()));
        Stored();
    });
    connect(password_, &QLineEdit::editingFinished, this, [this] {
        // The password goes straight into the endpoint, while the user name goes through
        // SyncEditor.
        task_.FDestination.Folder.Endpoint.Password = S(password_->text());
        Stored();
    });
    // Only changes how the password is shown; nothing is stored.
    connect(view, &QToolButton::toggled, this, [this](bool plain) {
        password_->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    });
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(kind_);
    layout->addWidget(panels_);
    return group;
}

QWidget* SyncFoldersPage::MasksGroup() {
    auto* group = new QGroupBox("Masks", this);
    inclusion_ = Named(new QLineEdit(group), "edtInclusionMask");
    exclusion_ = Named(new QLineEdit(group), "edtExclusionMask");
    auto* inclusionList = Named(new QPushButton(">>", group), "btnInclusionMasks");
    auto* exclusionList = Named(new QPushButton(">>", group), "btnExclusionMasks");
    excludeTemp_ = Named(new QCheckBox("Exclude temp && useless files", group), "chkExcludeTemp");
    alsoFolders_ = Named(new QCheckBox("Apply also to sub folders", group), "chkAlsoFoldersMask");
    masks_ = new MaskSideToggle(this);
    // Each ">>" button is tied to its field, its side window target and its list file. ListFolder
    // is joined directly to the file name, so it needs its trailing separator.
    masks_->Add(inclusionList, inclusion_, MasksSideWindow::Target::Inclusion,
                setup_.ListFolder + "minclusion.txt");
    masks_->Add(exclusionList, exclusion_, MasksSideWindow::Target::Exclusion,
                setup_.ListFolder + "mexclusion.txt");
    masks_->EditLists = setup_.EditMaskLists;
    const std::pair<QLineEdit*, std::string TmSource::*> fields[] = {
        {inclusion_, &TmSource::InclusionMask}, {exclusion_, &TmSource::ExclusionMask}};
    // textChanged also fires on setText, including Show's calls. Nothing is written while
    // Loading() is true, and Show sets text only when it differs from the task, so a write-back
    // stores the value already there.
    for (const auto& [field, member] : fields)
        connect(field, &QLineEdit::textChanged, this, [this, member = member](const QString& text) {
            if (Loading())
                return;
            task_.FSource.*member = S(text);
            Stored();
        });
    const std::pair<QCheckBox*, bool TmSource::*> boxes[] = {
        {excludeTemp_, &TmSource::ExcludeTemp}, {alsoFolders_, &TmSource::AlsoFoldersMAsk}};
    for (const auto& [box, member] : boxes)
        connect(box, &QCheckBox::clicked, this, [this, member = member](bool on) {
            task_.FSource.*member = on;
            Stored();
        });
    auto* form = new QFormLayout(group);
    form->addRow("Inclusion Mask", Row(group, {inclusion_, inclusionList}));
    form->addRow("Exclusion Mask", Row(group, {exclusion_, exclusionList}));
    form->addRow(excludeTemp_);
    form->addRow(alsoFolders_);
    return group;
}

// A cancelled dialog returns with the task unchanged. The wait cursor covers SetFirstFolder, which
// reads the folder, and Stored() runs only when the folder is taken.
void SyncFoldersPage::BrowseFirst() {
    const QString folder = FileDialog::ExistingFolder(this, Q(Msg("_ChooseLocalFolder")));
    if (folder.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool taken = SyncEditor::SetFirstFolder(task_, S(folder));
    QApplication::restoreOverrideCursor();
    if (taken)
        Stored();
}

// setText does not emit textEdited, so the folder is stored here rather than through the field's
// handler.
void SyncFoldersPage::Browse(QLineEdit* field, const QString& title) {
    const QString folder = FileDialog::ExistingFolder(this, title);
    if (folder.isEmpty())
        return;
    field->setText(folder);
    if (SyncEditor::StoreFolderField(task_, S(folder)))
        Stored();
}

// When SyncEditor::ChooseKind returns a folder text, it goes to the LAN field for the LAN kind and
// to the local field for every other kind, and is then stored. The panel switch and Stored()
// happen either way.
void SyncFoldersPage::ChooseKind(int entry) {
    const int kind = kKinds[entry];
    if (const std::optional<std::string> text =
            SyncEditor::ChooseKind(task_, kind, setup_.BackupFolder)) {
        QLineEdit* field = kind == kLanFolder ? lan_ : local_;
        field->setText(Q(*text));
        SyncEditor::StoreFolderField(task_, *text);
    }
    ShowPanel(*panels_, entry);
    Stored();
}

void SyncFoldersPage::Show() {
    first_->setText(Q(SyncEditor::FirstFolder(task_)));
    const TmDestination& destination = task_.FDestination;
    // Any kind other than LAN or FTP shows the local panel (entry 0).
    const int entry = destination.rb == kLanFolder ? 1 : destination.rb == kFtpServer ? 2 : 0;
    kind_->setCurrentIndex(entry);
    // The panel is laid out again on the first show, or when the stored kind no longer matches the
    // panel shown.
    if (panels_->currentIndex() != entry || !shown_)
        ShowPanel(*panels_, entry);
    // The folder fields show the task's folder when the page opens; later
    // they keep what the user typed, which counts once it is a folder.
    if (!shown_) {
        shown_ = true;
        local_->setText(Q(destination.Folder.FullName()));
        lan_->setText(Q(destination.Folder.FullName()));
    }
    const EndpointSettings& endpoint = destination.Folder.Endpoint;
    // A box that is already checked stays checked even with an empty user name; otherwise the box
    // follows the name. Example: an empty name and an unchecked box keep the login fields hidden.
    const bool login = !endpoint.UserName.empty() || lanProtected_->isChecked();
    lanProtected_->setChecked(login);
    login_->setVisible(login);
    // A field being edited is not overwritten, so Show() does not disturb typing.
    if (!user_->hasFocus())
        user_->setText(Q(endpoint.UserName));
    if (!password_->hasFocus())
        password_->setText(Q(endpoint.Password));
    // The FTP panel is refreshed only when FTP is the stored kind.
    if (destination.rb == kFtpServer)
        ftp_->Show(Loading());
    const TmSource& source = task_.FSource;
    if (inclusion_->text() != Q(source.InclusionMask))
        inclusion_->setText(Q(source.InclusionMask));
    if (exclusion_->text() != Q(source.ExclusionMask))
        exclusion_->setText(Q(source.ExclusionMask));
    excludeTemp_->setChecked(source.ExcludeTemp);
    alsoFolders_->setChecked(source.AlsoFoldersMAsk);
}

// The name, kind and host come from the task, and the host is empty when the endpoint has no FTP
// settings. The two folders are read from the fields, so a typed folder not yet taken is still
// checked.
SyncEditor::Fields SyncFoldersPage::Fields() const {
    SyncEditor::Fields fields;
    fields.Name = task_.FGeneral.Name;
    fields.Kind = static_cast<int>(task_.FDestination.rb);
    const auto& ftp = task_.FDestination.Folder.Endpoint.Ftp;
    fields.Host = ftp ? ftp->Host : std::string();
    fields.LanFolder = S(lan_->text());
    fields.LocalFolder = S(local_->text());
    return fields;
}

// "host" is the FTP host field; any other "ftp."-prefixed name (an rfind at position 0 is a prefix
// test) is passed on whole to the FTP panel, and "--source" is the first folder's "..." button.
QWidget* SyncFoldersPage::WidgetFor(const std::string& field) {
    if (field == "host")
        return ftp_->WidgetFor("ftp.Host");
    if (field.rfind("ftp.", 0) == 0)
        return ftp_->WidgetFor(field);
    if (field == "--source")
        return firstBrowse_;
    if (field == "lanFolder")
        return lan_;
    if (field == "localFolder")
        return local_;
    return nullptr;
}

// Closes the side windows opened through the mask buttons.
void SyncFoldersPage::CloseSideWindows() {
    masks_->Close();
}

} // namespace kelvo::ui
