/*
 * Edits one saved FTP connection in a form. The proxy settings live in a separate copy, proxy_,
 * changed through the proxy dialog and copied into the result only when Use Proxy is checked at
 * OK. OK runs two checks: CheckConnection on the name, host and port text, then
 * FindConnectionProblem on the whole connection built from the form. Either failure shows its
 * message, focuses the field it names and keeps the dialog open; connection_ changes only when
 * both pass.
 */
#include "pickers/FtpSettingsDialog.h"

#include "app/FtpConnections.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "editors/FtpPanel.h"
#include "pickers/ProxySettingsDialog.h"
#include "program/QtText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// Builds a line edit holding the given text, with the given object name.
QLineEdit* Field(QWidget* parent, const char* name, const std::string& text) {
    auto* field = new QLineEdit(Q(text), parent);
    field->setObjectName(name);
    return field;
}

} // namespace

FtpSettingsDialog::FtpSettingsDialog(const TConnection& connection, QWidget* parent)
    : QDialog(parent), connection_(connection), proxy_(connection) {
    setWindowTitle("FTP Settings");
    setObjectName("TfrmFTPSettings");
    name_ = Field(this, "edtConnName", connection.ConnName);
    host_ = Field(this, "edtHost", connection.Host);
    // A port of zero or less shows as an empty field rather than as "0".
    port_ = Field(this, "edtPort", connection.Port > 0 ? std::to_string(connection.Port) : "");
    port_->setMaxLength(5);
    // The validator and the five-character limit allow 1 to 99999 while typing; the text is
    // checked again at OK.
    port_->setValidator(new QIntValidator(1, 99999, port_));
    user_ = Field(this, "edtUserN", connection.UserName);
    password_ = Field(this, "edtPass", connection.Pass);
    password_->setEchoMode(QLineEdit::Password);
    folder_ = Field(this, "edtRemDir", connection.InitDir);
    passive_ = new QCheckBox("PASV Mode", this);
    passive_->setObjectName("cbPasv");
    passive_->setChecked(connection.PsvMode);
    useProxy_ = new QCheckBox("Use Proxy", this);
    useProxy_->setObjectName("cbUseProxy");
    useProxy_->setChecked(connection.SavProx);
    viewProxy_ = new QPushButton("&View Proxy Settings", this);
    viewProxy_->setObjectName("btnViewProxy");
    viewProxy_->setVisible(connection.SavProx);
    // The proxy button is shown only while Use Proxy is checked.
    connect(useProxy_, &QCheckBox::toggled, viewProxy_, &QWidget::setVisible);
    connect(viewProxy_, &QPushButton::clicked, this, &FtpSettingsDialog::EditProxy);
    auto* form = new QFormLayout;
    form->addRow("Connection's name:", name_);
    form->addRow("Host:", host_);
    form->addRow("Port:", port_);
    form->addRow("User Name:", user_);
    form->addRow("Password:", password_);
    form->addRow("Initial remote directory:", folder_);
    form->addRow(passive_);
    form->addRow(useProxy_);
    form->addRow(viewProxy_);
    QDialogButtonBox* buttons = OkCancel(*this, "&Ok", "&Cancel");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(400, sizeHint().height());
}

void FtpSettingsDialog::EditProxy() {
    // The proxy dialog edits proxy_, not the form; on cancel proxy_ stays as it was.
    ProxySettingsDialog dialog(proxy_, this);
    if (ModalRun::Exec(dialog))
        FtpPanel::TakeProxy(proxy_, dialog.Proxy());
}

void FtpSettingsDialog::accept() {
    if (const auto problem =
            FtpConnections::CheckConnection(S(name_->text()), S(host_->text()), S(port_->text()))) {
        MessageBox::Inform(this, windowTitle(), Q(problem->Message));
        // Any field name other than "name" or "host" focuses the port.
        QLineEdit* field = problem->Field == "name"   ? name_
                           : problem->Field == "host" ? host_
                                                      : port_;
        field->setFocus();
        return;
    }
    // Starting from the stored connection keeps every field this form does not show.
    TConnection c = connection_;
    c.ConnName = S(name_->text());
    c.Host = S(host_->text());
    // toLongLong gives 0 for text that is not a number.
    c.Port = port_->text().toLongLong();
    c.UserName = S(user_->text());
    c.Pass = S(password_->text());
    c.InitDir = S(folder_->text());
    c.PsvMode = passive_->isChecked();
    // Without the proxy, its fields go: the file writes them empty.
    c.SavProx = false;
    c.ProxyHost = c.ProxyUN = c.ProxyPass = c.ProxyMeth = {};
    c.ProxyPort = 0;
    if (useProxy_->isChecked())
        FtpPanel::TakeProxy(c, proxy_);
    // What would break the saved line or a command to the server.
    if (const auto problem = FindConnectionProblem(c, true)) {
        MessageBox::Inform(this, windowTitle(), Q(problem->Message));
        // Maps the field names FindConnectionProblem reports to their inputs; a name matching none
        // of them leaves focus where it is.
        const std::pair<const char*, QLineEdit*> inputs[] = {
            {"ftp.ConnName", name_}, {"ftp.Host", host_},     {"ftp.Port", port_},
            {"ftp.UserName", user_}, {"ftp.Pass", password_}, {"ftp.InitDir", folder_}};
        for (const auto& [field, input] : inputs)
            if (problem->Field == field)
                input->setFocus();
        return;
    }
    // Only a connection that passed both checks is kept.
    connection_ = c;
    QDialog::accept();
}

} // namespace kelvo::ui
