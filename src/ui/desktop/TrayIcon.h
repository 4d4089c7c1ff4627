#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class QMenu;

namespace kelvo {
class TBackup;
class TBackups;
} // namespace kelvo

namespace kelvo::ui {

// The notification-area icon and its menu. Where the desktop has no tray the
// program still works from its windows, and says so once.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(TBackups& registry, QObject* parent = nullptr);
    ~TrayIcon() override;

    bool Available() const;
    // Shows the icon when the desktop has a tray; false when it has none.
    bool Show();
    // The run-task submenu follows the registry.
    void RebuildRunMenu();
    QMenu* Menu() const { return menu_; }
    QMenu* RunMenu() const { return runMenu_; }

Q_SIGNALS:
    void OpenRequested();
    void RunRequested(kelvo::TBackup* entry);
    void RunAllRequested();
    void OptionsRequested();
    void HelpRequested();
    void ShutdownRequested();

private:
    TBackups& registry_;
    QSystemTrayIcon icon_;
    QMenu* menu_;
    QMenu* runMenu_;
    QAction* runAll_;
};

} // namespace kelvo::ui
