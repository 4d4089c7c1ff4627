#pragma once

#include "pickers/FtpConnectionsWindow.h"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvo {
class KBT;
struct TConnection;
} // namespace kelvo

namespace kelvo::ui {

// The Destination page's panel for an FTP server: the connection's fields,
// Save Connection into the saved ones, and Test Connection, which logs in
// off the window thread and reports on its status line.
class FtpSettingsPanel : public QWidget {
    Q_OBJECT
public:
    FtpSettingsPanel(KBT& task, std::string connectionsFile, int64_t stallSeconds, QWidget* parent);
    ~FtpSettingsPanel() override;

    void Show(bool loading);
    QWidget* WidgetFor(const std::string& field);
    QString Status() const;
    FtpConnectionsWindow* ConnectionsWindow() const { return side_; }
    // "Edit FTP Connection" of the saved connections' window.
    std::function<void()> EditConnections;

Q_SIGNALS:
    void Changed();
    void Tested(); // the status line holds the test's outcome

private:
    TConnection& Connection();
    void Save();
    void Test();
    void EditProxy();
    void BrowseFolder();
    void ToggleConnections();
    void Take(const TConnection& saved);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    KBT& task_;
    std::string connectionsFile_;
    int64_t stallSeconds_;
    QLineEdit *host_, *port_, *user_, *password_, *folder_;
    QCheckBox *passive_, *proxy_;
    QPushButton *save_, *test_, *proxySettings_, *connections_;
    QPointer<FtpConnectionsWindow> side_;
    QLabel* status_;
    bool loading_ = false;
    // Told to a test still running when the panel goes: it gives up.
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace kelvo::ui
