#pragma once

#include "app/Announcements.h"

#include <QDialog>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo::ui {

// The small window of one announcement, shown once: its text and a button
// that opens its address in the desktop's browser.
class AnnouncementPopup : public QDialog {
    Q_OBJECT
public:
    AnnouncementPopup(const PopupAnnouncement& announcement, QWidget* parent);
};

// "Announcements": the news service's announcements as a tree, new ones
// bold, "Get Messages" to ask again. Fetched off the window thread at start
// (when an address is set); shown by itself when something is new, and the
// pop-up opened once. A view over the core's announcements.
class AnnouncementsWindow : public QWidget {
    Q_OBJECT
public:
    // folder: the data folder, where the document and its state are kept.
    AnnouncementsWindow(std::string folder, std::string address);
    ~AnnouncementsWindow() override;

    // Asks the service in the background; the window follows when it has
    // answered (or not: the old document stays).
    void Fetch();
    bool Fetching() const { return worker_.joinable(); }
    AnnouncementPopup* Popup() const { return popup_; }

private:
    void Poll();
    void Show(const AnnouncementTree& tree, bool popupDue);
    void AddNodes(const std::vector<Announcement>& nodes, QTreeWidgetItem* parent);

    std::string folder_, address_;
    QTreeWidget* tree_;
    QPushButton* get_;
    QTimer* timer_;
    std::thread worker_;
    std::atomic<bool> cancel_{false}, done_{false};
    AnnouncementState before_;
    AnnouncementPopup* popup_ = nullptr;
};

} // namespace kelvo::ui
