/*
 * Edits the proxy part of an FTP connection. The constructor fills host, port, user name, password
 * and the proxy method list from the given connection, with the connection's method made current.
 * Proxy reads the fields back into a fresh TConnection. accept closes the dialog only when
 * FtpConnections::CheckProxy finds no problem; otherwise it shows the message, focuses the field
 * the problem names and keeps the dialog open.
 */
#include "pickers/ProxySettingsDialog.h"

#include "app/FtpConnections.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/MessageBox.h"
#include "program/QtText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

QLineEdit* Field(QWidget* parent, const char* name, const QString& text) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    return field;
}

} // namespace

ProxySettingsDialog::ProxySettingsDialog(const TConnection& connection, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Proxy Settings");
    setObjectName("TfrmProxySettings");
    host_ = Field(this, "edtHost", Q(connection.ProxyHost));
    // A port of 0 or less shows as an empty field.
    port_ = Field(this, "edtPort",
                  connection.ProxyPort > 0 ? QString::number(connection.ProxyPort) : QString());
    port_->setMaxLength(5);
    // With the length limit, the validator keeps the port to at most five digits, from 1 to 99999.
    port_->setValidator(new QIntValidator(1, 99999, port_));
    user_ = Field(this, "edtUserN", Q(connection.ProxyUN));
    password_ = Field(this, "edtPass", Q(connection.ProxyPass));
    password_->setEchoMode(QLineEdit::Password);
    methods_ = new QListWidget(this);
    methods_->setObjectName("lstConnMeth");
    for (const std::string& method : FtpConnections::ProxyMethods()) {
        auto* row = new QListWidgetItem(Q(method), methods_);
        // A method that ProxyMethods does not list leaves no row current.
        if (method == connection.ProxyMeth)
            methods_->setCurrentItem(row);
    }
    auto* group = new QGroupBox("Connection Method", this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(methods_);
    auto* form = new QFormLayout;
    form->addRow("Host:", host_);
    form->addRow("Port:", port_);
    form->addRow("User Name:", user_);
    form->addRow("Password:", password_);
    QDialogButtonBox* buttons = OkCancel(*this, "&Ok", "&Cancel");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group, 1);
    layout->addWidget(buttons);
}

TConnection ProxySettingsDialog::Proxy() const {
    TConnection proxy;
    proxy.ProxyHost = S(host_->text());
    // An empty or non-numeric port reads as 0.
    proxy.ProxyPort = port_->text().toLongLong();
    proxy.ProxyUN = S(user_->text());
    proxy.ProxyPass = S(password_->text());
    // The method counts only if its row is both current and selected; otherwise ProxyMeth keeps
    // its default-constructed value.
    if (methods_->currentItem() && methods_->currentItem()->isSelected())
        proxy.ProxyMeth = S(methods_->currentItem()->text());
    return proxy;
}

void ProxySettingsDialog::accept() {
    const TConnection proxy = Proxy();
    // The port goes to the check as typed, not as Proxy converted it, so an empty field reaches
    // the check as empty text rather than 0.
    if (const auto problem =
            FtpConnections::CheckProxy(proxy.ProxyHost, S(port_->text()), proxy.ProxyMeth)) {
        MessageBox::Inform(this, windowTitle(), Q(problem->Message));
        QWidget* fields[] = {host_, port_, methods_};
        const char* names[] = {"host", "port", "method"};
        // Focus goes to the widget whose name matches problem->Field; any other value leaves focus
        // where it was.
        for (size_t i = 0; i < 3; ++i)
            if (problem->Field == names[i])
                fields[i]->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace kelvo::ui
