/*
 * A modeless list of the saved connections read from a connections file, placed beside its owner
 * by Dock. Selecting a row emits Chosen with that connection. The edit button runs the
 * EditConnections callback when one is set and then reads the file again. Any hide of the window
 * emits Closed.
 */
#include "pickers/FtpConnectionsWindow.h"

#include "app/FtpConnections.h"
#include "program/QtText.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

FtpConnectionsWindow::FtpConnectionsWindow(QWidget* owner, std::string connectionsFile)
    : QDialog(owner), owner_(owner), file_(std::move(connectionsFile)) {
    setWindowTitle("FTP Connections");
    setObjectName("TfrmFTPConnections");
    setModal(false);
    list_ = new QListWidget(this);
    list_->setObjectName("lvConnections");
    list_->setToolTip("Connections name");
    edit_ = new QPushButton("Edit FTP Connection", this);
    edit_->setObjectName("btnEditConnection");
    edit_->setEnabled(false);
    // The range check keeps a row outside connections_, such as -1 when the list empties, from
    // being emitted.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        edit_->setEnabled(row >= 0);
        if (row >= 0 && row < static_cast<int>(connections_.size()))
            Q_EMIT Chosen(connections_[static_cast<size_t>(row)]);
    });
    connect(edit_, &QPushButton::clicked, this, [this] {
        if (EditConnections)
            EditConnections();
        Reload();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(edit_);
    // The height follows the owner's window, or is 320 without an owner.
    resize(240, owner ? owner->window()->height() : 320);
    Reload();
}

void FtpConnectionsWindow::Reload() {
    // Signals are blocked while the list is rebuilt, so clearing and refilling it emits no Chosen;
    // the edit button stays off until a row is picked again.
    const QSignalBlocker quiet(list_);
    connections_ = FtpConnections::Load(file_);
    list_->clear();
    for (const TConnection& connection : connections_)
        list_->addItem(Q(connection.ConnName));
    edit_->setEnabled(false);
}

void FtpConnectionsWindow::Dock() {
    if (owner_) {
        const QRect frame = owner_->window()->frameGeometry();
        move(frame.right() + 1, frame.top());
    }
}

// Closed follows every hide, not only the close button.
void FtpConnectionsWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    Q_EMIT Closed();
}

} // namespace kelvo::ui
