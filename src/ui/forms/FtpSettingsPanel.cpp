/*
 * Edits the task's FTP destination in place. Each user edit to a field writes one member of the
 * connection returned by Connection(), which creates that connection on first use, and then emits
 * Changed. Show copies the connection back into the widgets. Saving, proxy editing, folder
 * browsing and picking a saved connection all go through FtpPanel helpers on that same connection.
 * Test copies the connection into a detached thread and posts the outcome back to the event loop,
 * guarded by the shared closing_ flag and a QPointer. The saved-connections window beside the
 * panel is built on demand and deleted whenever it closes, including when the panel hides.
 */
#include "forms/FtpSettingsPanel.h"

#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "editors/FtpPanel.h"
#include "log/MessageTable.h"
#include "pickers/FtpConnectionsWindow.h"
#include "pickers/FtpFolderDialog.h"
#include "pickers/ProxySettingsDialog.h"
#include "program/QtText.h"
#include "task/KBT.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <thread>

namespace kelvo::ui {

namespace {

QLineEdit* Field(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

} // namespace

FtpSettingsPanel::FtpSettingsPanel(KBT& task, std::string connectionsFile, int64_t stallSeconds,
                                   QWidget* parent)
    : QWidget(parent), task_(task), connectionsFile_(std::move(connectionsFile)),
      stallSeconds_(stallSeconds) {
    host_ = Field(this, "edtFTPHost");
    port_ = Field(this, "edtFTPPort");
    port_->setMaxLength(5);
    port_->setValidator(new QIntValidator(1, 99999, port_));
    user_ = Field(this, "edtFtpUsername");
    password_ = Field(this, "edtFTPPassword");
    password_->setEchoMode(QLineEdit::Password);
    folder_ = Field(this, "edtFTPInitialDir");
    passive_ = new QCheckBox("Passive mode", this);
    passive_->setObjectName("cbFTPPasive");
    proxy_ = new QCheckBox("Use proxy", this);
    proxy_->setObjectName("cbFTPProxy");
    auto* view = new QToolButton(this);
    view->setObjectName("btnViewFtpPassword");
    view->setText("*");
    view->setCheckable(true);
    save_ = new QPushButton("Save Connection", this);
    save_->setObjectName("btnSaveConnection");
    test_ = new QPushButton("Test Connection", this);
    test_->setObjectName("btnTestConnection");
    proxySettings_ = new QPushButton("Proxy Settings", this);
    proxySettings_->setObjectName("btnProxySettings");
    connections_ = new QPushButton(Q(Msg("_FTPConnections_")), this);
    connections_->setObjectName("btnFtpConnections");
    status_ = new QLabel(this);
    status_->setObjectName("lblFTPStatus");
    status_->setWordWrap(true);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(password_);
    passwordRow->addWidget(view);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(test_);
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow("Host name:", host_);
    form->addRow("Port:", port_);
    form->addRow("Username:", user_);
    form->addRow("Password:", passwordRow);
    auto* browseFolder = new QPushButton("...", this);
    browseFolder->setObjectName("btnBrowseFtpFolder");
    browseFolder->setMaximumWidth(48);
    connect(browseFolder, &QPushButton::clicked, this, &FtpSettingsPanel::BrowseFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browseFolder);
    form->addRow("Initial remote directory:", folderRow);
    form->addRow(passive_);
    auto* proxyRow = new QHBoxLayout;
    proxyRow->addWidget(proxy_);
    proxyRow->addWidget(proxySettings_);
    proxyRow->addStretch();
    form->addRow(proxyRow);
    buttons->addWidget(connections_);
    form->addRow(buttons);
    form->addRow(status_);
    // Each text field is paired with the string member it writes. textEdited fires only on user
    // edits, not on setText, so Show refilling these fields neither writes back nor emits Changed.
    const std::pair<QLineEdit*, std::string TConnection::*> texts[] = {
        {host_, &TConnection::Host},
        {user_, &TConnection::UserName},
        {password_, &TConnection::Pass},
        {folder_, &TConnection::InitDir}};
    for (const auto& [field, member] : texts)
        connect(field, &QLineEdit::textEdited, this, [this, member](const QString& text) {
            Connection().*member = S(text);
            Q_EMIT Changed();
        });
    connect(port_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // toLongLong turns empty or non-numeric text into 0, so clearing the field stores Port 0,
        // which Show displays as an empty field.
        Connection().Port = text.toLongLong();
        Q_EMIT Changed();
    });
    // Unlike textEdited, toggled also fires on setChecked, so these handlers check loading_ to
    // ignore the toggles that Show makes.
    const std::pair<QCheckBox*, bool TConnection::*> boxes[] = {{passive_, &TConnection::PsvMode},
                                                                {proxy_, &TConnection::SavProx}};
    for (const auto& [box, member] : boxes)
        connect(box, &QCheckBox::toggled, this, [this, member](bool on) {
            if (loading_)
                return;
            Connection().*member = on;
            Q_EMIT Changed();
        });
    // Only the echo mode changes; the stored password is untouched.
    connect(view, &QToolButton::toggled, this, [this](bool plain) {
        password_->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(save_, &QPushButton::clicked, this, &FtpSettingsPanel::Save);
    connect(proxySettings_, &QPushButton::clicked, this, &FtpSettingsPanel::EditProxy);
    connect(connections_, &QPushButton::clicked, this, &FtpSettingsPanel::ToggleConnections);
    connect(test_, &QPushButton::clicked, this, &FtpSettingsPanel::Test);
}

// The running test's thread holds its own share of closing_, so the flag outlives the panel.
// Setting it makes the test give up and keeps its result from being posted.
FtpSettingsPanel::~FtpSettingsPanel() {
    *closing_ = true;
}

// Returns a reference into the task, creating an empty FTP connection the first time so that every
// handler writes to one object.
TConnection& FtpSettingsPanel::Connection() {
    auto& ftp = task_.FDestination.Folder.Endpoint.Ftp;
    if (!ftp)
        ftp = std::make_shared<TConnection>();
    return *ftp;
}

// With loading true, the check box handlers ignore the toggles made here; loading_ is false again
// on return.
void FtpSettingsPanel::Show(bool loading) {
    loading_ = loading;
    const TConnection& c = Connection();
    const std::pair<QLineEdit*, QString> texts[] = {
        {host_, Q(c.Host)},
        {port_, c.Port > 0 ? QString::number(c.Port) : QString()},
        {user_, Q(c.UserName)},
        {password_, Q(c.Pass)},
        {folder_, Q(c.InitDir)}};
    // Fields already showing the right text are left alone, so the cursor stays put. A focused
    // port field is never overwritten: a user who types "0" stores Port 0, which would show as
    // empty and erase the digit mid-typing.
    for (const auto& [field, text] : texts)
        if (field->text() != text && !(field == port_ && field->hasFocus()))
            field->setText(text);
    passive_->setChecked(c.PsvMode);
    proxy_->setChecked(c.SavProx);
    // The proxy settings button is visible only while the stored connection has the proxy on, and
    // its visibility is updated only here.
    proxySettings_->setVisible(c.SavProx);
    loading_ = false;
}

void FtpSettingsPanel::Save() {
    // The port is passed as its raw text alongside the connection. A saved outcome goes to the
    // status line; any other outcome is shown in a message box.
    const FtpPanel::SaveOutcome outcome =
        FtpPanel::SaveConnection(connectionsFile_, Connection(), S(port_->text()));
    if (outcome.Saved)
        status_->setText(Q(outcome.Text));
    else
        MessageBox::Inform(this, window()->windowTitle(), Q(outcome.Text));
}

// The login goes on in a thread of its own; the answer comes back through
// the event loop, and a panel gone by then hears nothing.
void FtpSettingsPanel::Test() {
    // The Test button stays disabled until the result is posted back, so no second test can be
    // started from this panel meanwhile.
    status_->setText(Q(FtpPanel::ConnectingText()));
    test_->setEnabled(false);
    QPointer<FtpSettingsPanel> panel(this);
    // The init-capture copies the connection, so edits made while the test runs do not reach it,
    // and the thread keeps its own share of closing_.
    std::thread([panel, connection = Connection(), stall = stallSeconds_, closing = closing_] {
        const std::string status =
            FtpPanel::TestConnection(connection, stall, [closing] { return closing->load(); });
        if (closing->load())
            return;
        // The lambda is queued to qApp so it runs on the window thread. The panel may still be
        // destroyed between the check above and delivery, which the QPointer test below catches.
        QMetaObject::invokeMethod(
            qApp,
            [panel, status] {
                if (!panel)
                    return;
                panel->status_->setText(Q(status));
                panel->test_->setEnabled(true);
                Q_EMIT panel->Tested();
            },
            Qt::QueuedConnection);
    }).detach();
}

void FtpSettingsPanel::EditProxy() {
    // A cancelled dialog leaves the connection as it was; only an accepted one hands its proxy to
    // TakeProxy.
    ProxySettingsDialog dialog(Connection(), this);
    if (!ModalRun::Exec(dialog))
        return;
    FtpPanel::TakeProxy(Connection(), dialog.Proxy());
    Q_EMIT Changed();
}

void FtpSettingsPanel::ToggleConnections() {
    // A second click closes a visible window. Its Closed handler then restores the button text and
    // deletes the window, and the QPointer side_ turns null, so the next click builds a fresh
    // window.
    if (side_ && side_->isVisible()) {
        side_->close();
        return;
    }
    if (!side_) {
        side_ = new FtpConnectionsWindow(this, connectionsFile_);
        // EditConnections is looked up at call time, so one assigned after the window is built
        // still runs, and an empty one is skipped.
        side_->EditConnections = [this] {
            if (EditConnections)
                EditConnections();
        };
        connect(side_, &FtpConnectionsWindow::Chosen, this, &FtpSettingsPanel::Take);
        connect(side_, &FtpConnectionsWindow::Closed, this, [this] {
            connections_->setText(Q(Msg("_FTPConnections_")));
            if (side_)
                side_->deleteLater();
        });
    }
    // The window is docked every time before it is shown. While it is open, the button shows its
    // other message-table entry.
    side_->Dock();
    side_->show();
    connections_->setText(Q(Msg("_FTPConnections")));
}

// The server's folders, through the connection as it stands (or a saved one).
void FtpSettingsPanel::BrowseFolder() {
    // The dialog may end on a saved connection rather than the current one. That connection, with
    // the chosen folder as its InitDir, is merged in through TakeSaved. A cancel or an empty
    // folder changes nothing.
    FtpFolderDialog dialog(Connection(), connectionsFile_, stallSeconds_, this);
    if (!ModalRun::Exec(dialog) || dialog.Folder().isEmpty())
        return;
    TConnection chosen = dialog.Connection();
    chosen.InitDir = S(dialog.Folder());
    FtpPanel::TakeSaved(Connection(), chosen);
    Q_EMIT Changed();
}

// Runs when a connection is chosen in the side window.
void FtpSettingsPanel::Take(const TConnection& saved) {
    FtpPanel::TakeSaved(Connection(), saved);
    Q_EMIT Changed();
}

// Leaving the server's panel (another kind, another page, the editor
// closing) closes the saved connections beside it.
void FtpSettingsPanel::hideEvent(QHideEvent* event) {
    // Closing the window fires its Closed signal, whose handler deletes it.
    QWidget::hideEvent(event);
    if (side_)
        side_->close();
}

QString FtpSettingsPanel::Status() const {
    return status_->text();
}

// Maps field names to their inputs; the check boxes and any other name yield nullptr.
QWidget* FtpSettingsPanel::WidgetFor(const std::string& field) {
    const std::pair<const char*, QLineEdit*> inputs[] = {{"ftp.Host", host_},
                                                         {"ftp.Port", port_},
                                                         {"ftp.UserName", user_},
                                                         {"ftp.Pass", password_},
                                                         {"ftp.InitDir", folder_}};
    for (const auto& [name, input] : inputs)
        if (field == name)
            return input;
    return nullptr;
}

} // namespace kelvo::ui
