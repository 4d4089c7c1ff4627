/*
 * Picks an FTP connection and a folder on its server. TakeConnection resets the form and, for a
 * connection with a host, asks for the home listing. Opening a tree item calls List, which fetches
 * that item's subfolders on a detached thread and posts the result to Listed on the UI thread. A
 * generation counter drops listings for a connection that has since been replaced, and a shared
 * closing flag set by the destructor stops the worker from posting back. OK is enabled only with a
 * host and a non-empty folder.
 */
#include "pickers/FtpFolderDialog.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/ModalRun.h"
#include "editors/FtpPanel.h"
#include "files/fDestination.h"
#include "files/ftp/FtpClient.h"
#include "forms/FtpConnectionsPage.h"
#include "program/QtText.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <thread>

namespace kelvo::ui {

namespace {

// Item data roles: the folder's path from the login's home, and whether its subfolders have
// already been asked for.
constexpr int kPathRole = Qt::UserRole;
constexpr int kListedRole = Qt::UserRole + 1;

// The saved connections, one of them chosen.
class ConnectionChooser : public QDialog {
public:
    // page is read by Choose after the dialog returns, for the connection selected on it.
    ConnectionChooser(const std::string& file, QWidget* parent) : QDialog(parent) {
        setWindowTitle("FTP Connections");
        page = new FtpConnectionsPage(file, this);
        QDialogButtonBox* buttons = OkCancel(*this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(page, 1);
        layout->addWidget(buttons);
        resize(520, 320);
    }
    FtpConnectionsPage* page;
};

} // namespace

FtpFolderDialog::FtpFolderDialog(const TConnection& connection, std::string connectionsFile,
                                 int64_t stallSeconds, QWidget* parent)
    : QDialog(parent), file_(std::move(connectionsFile)), stallSeconds_(stallSeconds) {
    setWindowTitle("Browse Ftp Folder");
    setObjectName("TfrmBrowseFtp");
    name_ = new QLineEdit(this);
    name_->setObjectName("edtConnection");
    name_->setReadOnly(true);
    auto* choose = new QPushButton("Choose", this);
    choose->setObjectName("btnChoose");
    connect(choose, &QPushButton::clicked, this, &FtpFolderDialog::Choose);
    folder_ = new QLineEdit(this);
    folder_->setObjectName("edtFolder");
    connect(folder_, &QLineEdit::textChanged, this, &FtpFolderDialog::Enable);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("tvFolders");
    tree_->setHeaderHidden(true);
    connect(tree_, &QTreeWidget::itemExpanded, this, &FtpFolderDialog::List);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            folder_->setText(item->data(0, kPathRole).toString());
    });
    status_ = new QLabel(this);
    status_->setObjectName("lblStatus");
    status_->setWordWrap(true);
    auto* connectionRow = new QHBoxLayout;
    connectionRow->addWidget(name_, 1);
    connectionRow->addWidget(choose);
    auto* form = new QFormLayout;
    form->addRow(new QLabel("Choose an Ftp Connection and a Upload Folder.", this));
    form->addRow("Ftp  Connection: ", connectionRow);
    folderLabel_ = new QLabel("Folder:", this);
    form->addRow(folderLabel_, folder_);
    QDialogButtonBox* buttons = OkCancel(*this, "&Ok", "&Cancel");
    ok_ = OkButton(*buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tree_, 1);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    resize(460, 440);
    TakeConnection(connection);
}

// The flag is shared with any listing threads still running, which outlive the dialog and check it
// before posting back.
FtpFolderDialog::~FtpFolderDialog() {
    *closing_ = true;
}

QString FtpFolderDialog::Folder() const {
    return folder_->text().trimmed();
}

QString FtpFolderDialog::Status() const {
    return status_->text();
}

// A connection with a host shows its server's folders, starting at its own.
void FtpFolderDialog::TakeConnection(const TConnection& connection) {
    connection_ = connection;
    // Bumped before the tree is cleared, so a listing still running for the previous connection is
    // ignored when it arrives, since its items are gone.
    ++generation_;
    // A connection without a name shows its host.
    name_->setText(Q(connection.ConnName.empty() ? connection.Host : connection.ConnName));
    folder_->setText(Q(connection.InitDir));
    tree_->clear();
    // A connection without a host hides the folder row and the tree, and Enable then keeps OK off.
    const bool server = !connection.Host.empty();
    folderLabel_->setVisible(server);
    folder_->setVisible(server);
    tree_->setVisible(server);
    if (server)
        List(nullptr);
    Enable();
}

void FtpFolderDialog::Enable() {
    ok_->setEnabled(!connection_.Host.empty() && !Folder().isEmpty());
}

void FtpFolderDialog::Choose() {
    ConnectionChooser chooser(file_, this);
    if (!ModalRun::Exec(chooser))
        return;
    if (const std::optional<TConnection> chosen = chooser.page->Selected())
        TakeConnection(*chosen);
}

// The folders below an item (none: the home), asked once, off this thread.
void FtpFolderDialog::List(QTreeWidgetItem* item) {
    // An item is listed only once; the flag is set before the request, so a second expand while it
    // runs starts no other.
    if (item && item->data(0, kListedRole).toBool())
        return;
    if (item)
        item->setData(0, kListedRole, true);
    status_->setText(Q(FtpPanel::ConnectingText()));
    // An empty path asks for the home folder.
    const std::string below = item ? S(item->data(0, kPathRole).toString()) : std::string();
    // The QPointer turns null if the dialog is destroyed, and the captured generation is compared
    // when the result comes back.
    QPointer<FtpFolderDialog> dialog(this);
    const uint64_t generation = generation_;
    // The worker holds its own copies of the connection, the stall time and the closing flag, and
    // ServerFolders is given a callable that reads that flag.
    std::thread([=, connection = connection_, stall = stallSeconds_, closing = closing_] {
        std::vector<std::string> folders;
        QString failure;
        try {
            folders = FtpPanel::ServerFolders(connection, below, stall,
                                              [closing] { return closing->load(); });
        } catch (const FtpError& error) {
            failure = Q("Status: " + FtpConnectFailure(error));
        }
        // Once the dialog is being destroyed nothing is posted back.
        if (closing->load())
            return;
        // The result runs on the application object's thread, where the dialog and its tree items
        // may be touched; the item pointer is only used while the generation still matches.
        QMetaObject::invokeMethod(
            qApp,
            [=] {
                if (!dialog || dialog->generation_ != generation)
                    return;
                dialog->Listed(item, folders, failure);
            },
            Qt::QueuedConnection);
    }).detach();
}

void FtpFolderDialog::Listed(QTreeWidgetItem* item, const std::vector<std::string>& folders,
                             const QString& failure) {
    // An empty failure clears the connecting text.
    status_->setText(failure);
    // A folder the server did not list is asked again when opened again.
    if (!failure.isEmpty()) {
        if (item) {
            item->setData(0, kListedRole, false);
            // Collapsing the item lets the next expand emit itemExpanded and so call List again.
            item->setExpanded(false);
        }
        return;
    }
    // Child paths are joined with "/": below "pub" a folder "docs" gets "pub/docs"; at the top
    // level the name alone is the path.
    const QString base = item ? item->data(0, kPathRole).toString() + "/" : QString();
    for (const std::string& name : folders) {
        auto* child = item ? new QTreeWidgetItem(item) : new QTreeWidgetItem(tree_);
        child->setText(0, Q(name));
        child->setData(0, kPathRole, base + Q(name));
        // Opened, it asks the server what lies below.
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // An item found to have no subfolders loses its expand arrow.
    if (item && item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

} // namespace kelvo::ui
