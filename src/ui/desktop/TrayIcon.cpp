/*
 * Builds the tray icon and its context menu, turning each menu choice and a click or double-click
 * on the icon into a signal for the window code to act on. The run-task submenu holds one action
 * per registry entry and is rebuilt from the registry on demand.
 */
#include "desktop/TrayIcon.h"

#include "desktop/Icons.h"
#include "engine/Backups.h"
#include "program/QtText.h"

#include <QMenu>

namespace kelvo::ui {

TrayIcon::TrayIcon(TBackups& registry, QObject* parent)
    : QObject(parent), registry_(registry), icon_(ProgramIcon()) {
    icon_.setToolTip("Kelvo Backup");
    // The menu has no parent because the tray icon does not own its context menu, so the
    // destructor deletes it.
    menu_ = new QMenu;
    menu_->setObjectName("trayMenu");
    menu_->addAction("Open Kelvo &Backup", this, &TrayIcon::OpenRequested);
    runMenu_ = menu_->addMenu("Run &Task ...");
    runAll_ = menu_->addAction("Run &All Tasks", this, &TrayIcon::RunAllRequested);
    menu_->addSeparator();
    QAction* options = menu_->addAction("&Options ...", this, &TrayIcon::OptionsRequested);
    options->setEnabled(false); // the options window comes later
    menu_->addAction("&Help", this, &TrayIcon::HelpRequested);
    menu_->addSeparator();
    menu_->addAction("&Shutdown", this, &TrayIcon::ShutdownRequested);
    icon_.setContextMenu(menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](auto reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT OpenRequested();
    });
    RebuildRunMenu();
}

TrayIcon::~TrayIcon() {
    delete menu_;
}

bool TrayIcon::Available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::Show() {
    if (!Available())
        return false;
    icon_.show();
    return true;
}

void TrayIcon::RebuildRunMenu() {
    runMenu_->clear();
    for (const auto& item : registry_.Items()) {
        TBackup* entry = item.get();
        QAction* run =
            runMenu_->addAction(DestinationIcon(entry->Task().FDestination.rb), Q(entry->Name()));
        // Each action keeps the entry's raw pointer, so the submenu must be rebuilt once the
        // registry's items change.
        connect(run, &QAction::triggered, this, [this, entry] { Q_EMIT RunRequested(entry); });
    }
    // An empty registry greys out both the submenu and Run All.
    runMenu_->setEnabled(!registry_.Items().empty());
    runAll_->setEnabled(!registry_.Items().empty());
}

} // namespace kelvo::ui
