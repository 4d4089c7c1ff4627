#pragma once

#include "files/Connection.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace kelvo::ui {

// "FTP Connections": the saved connections beside an editor; choosing one
// hands it to the editor.
class FtpConnectionsWindow : public QDialog {
    Q_OBJECT
public:
    FtpConnectionsWindow(QWidget* owner, std::string connectionsFile);
    void Reload();
    // Level with the owner window's top, at its right edge.
    void Dock();
    // "Edit FTP Connection": the saved connections are edited elsewhere
    // (the options), then read again.
    std::function<void()> EditConnections;

Q_SIGNALS:
    void Chosen(const TConnection& connection);
    void Closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* owner_;
    std::string file_;
    std::vector<TConnection> connections_;
    QListWidget* list_;
    QPushButton* edit_;
};

} // namespace kelvo::ui
