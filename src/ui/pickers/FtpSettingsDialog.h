#pragma once

#include "files/Connection.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kelvo::ui {

// "FTP Settings": one saved connection, with its proxy behind "&View Proxy
// Settings"; "&Ok" wants a name, a host and a port.
class FtpSettingsDialog : public QDialog {
    Q_OBJECT
public:
    FtpSettingsDialog(const TConnection& connection, QWidget* parent);
    // The connection as entered.
    const TConnection& Connection() const { return connection_; }
    void accept() override;

private:
    void EditProxy();

    TConnection connection_;
    TConnection proxy_; // what the proxy dialog holds
    QLineEdit *name_, *host_, *port_, *user_, *password_, *folder_;
    QCheckBox *passive_, *useProxy_;
    QPushButton* viewProxy_;
};

} // namespace kelvo::ui
