#pragma once

#include "files/Connection.h"

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace kelvo::ui {

// "Proxy Settings": the proxy of an FTP connection; "&Ok" wants a host, a
// port and a method.
class ProxySettingsDialog : public QDialog {
    Q_OBJECT
public:
    ProxySettingsDialog(const TConnection& connection, QWidget* parent);
    // The proxy fields as entered (the method empty when none is chosen).
    TConnection Proxy() const;
    void accept() override;

private:
    QLineEdit *host_, *port_, *user_, *password_;
    QListWidget* methods_;
};

} // namespace kelvo::ui
