/*
 * Shows the news service's announcements as a tree and opens a pop-up for one of them when one is
 * due. The constructor builds the tree from the document and state kept in the data folder. Fetch
 * runs FetchNews on a worker thread while a 200 ms timer checks done_. Poll then joins the worker,
 * takes the new document with TakeNews and rebuilds the tree through Show. The worker writes
 * before_, and the window thread reads it only after it has seen done_. cancel_ lets the
 * destructor cut a pending request short.
 */
#include "windows/AnnouncementsWindow.h"

#include "desktop/Browser.h"
#include "desktop/Icons.h"
#include "platform/FileIO.h"
#include "program/QtText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// Each item's address is kept in this role, past Qt::UserRole, and read back when the item is
// clicked.
constexpr int kUrlRole = Qt::UserRole + 1;

} // namespace

AnnouncementPopup::AnnouncementPopup(const PopupAnnouncement& announcement, QWidget* parent)
    : QDialog(parent) {
    setObjectName("TfrmDirectMessagePopup");
    setWindowTitle(Q(announcement.Text));
    // The pop-up frees itself when closed; the window learns of this through destroyed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* text = new QLabel(Q(announcement.Text), this);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    auto* open = new QPushButton("Open in the browser", this);
    open->setObjectName("btnOpen");
    open->setEnabled(!announcement.Url.empty());
    const QUrl url(Q(announcement.Url));
    connect(open, &QPushButton::clicked, this, [this, url] {
        Browser::Open(url);
        close();
    });
    auto* later = new QPushButton("Close", this);
    later->setObjectName("btnClose");
    connect(later, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(open);
    buttons->addWidget(later);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
    resize(420, 160);
}

AnnouncementsWindow::AnnouncementsWindow(std::string folder, std::string address)
    : folder_(std::move(folder)), address_(std::move(address)) {
    setObjectName("TfrmDirectMessage");
    setWindowTitle("Announcements");
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("tvMessages");
    tree_->setHeaderHidden(true);
    // An announcement's address opens with a click.
    connect(tree_, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        const QString url = item->data(0, kUrlRole).toString();
        if (!url.isEmpty())
            Browser::Open(QUrl(url));
    });
    get_ = new QPushButton("Get Messages", this);
    get_->setObjectName("btnGetMessages");
    // With no address there is nothing to ask. Poll re-applies this same rule when a fetch ends.
    get_->setEnabled(!address_.empty());
    connect(get_, &QPushButton::clicked, this, &AnnouncementsWindow::Fetch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(get_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    setWindowIcon(ProgramIcon());
    resize(480, 320);
    timer_ = new QTimer(this);
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &AnnouncementsWindow::Poll);
    // The document kept from before, until the service answers.
    const AnnouncementState seen = ReadAnnouncementState(folder_ + kNewsState);
    // done_ is still false here, and popupDue is false. So the kept document never raises the
    // window or opens a pop-up. A missing document is read as empty.
    Show(BuildAnnouncementTree(ReadWholeFile(folder_ + kNewsDocument).value_or(""),
                               seen.HighestSeen),
         false);
}

AnnouncementsWindow::~AnnouncementsWindow() {
    // The worker captures this, so it must be joined before members go away. Setting cancel_ first
    // lets FetchNews give up early.
    cancel_ = true; // the request ends within about a second
    if (worker_.joinable())
        worker_.join();
}

void AnnouncementsWindow::Fetch() {
    // Fetching stays true from the thread's start until Poll joins it, so a second click during a
    // request does nothing.
    if (Fetching())
        return;
    // Reset before the new worker starts, so Poll does not act on the previous fetch's done_.
    done_ = false;
    get_->setEnabled(false);
    worker_ = std::thread([this] {
        before_ = FetchNews(folder_, address_, &cancel_);
        done_ = true;
    });
    timer_->start();
}

void AnnouncementsWindow::Poll() {
    if (!done_)
        return;
    timer_->stop();
    // done_ is the worker's last step, so this join returns at once.
    worker_.join();
    get_->setEnabled(!address_.empty());
    const AnnouncementTree tree = TakeNews(folder_, before_);
    // PopupDue compares the state from before the fetch with the new tree, which decides whether a
    // pop-up opens.
    Show(tree, PopupDue(before_, tree));
}

// The tree rebuilt and opened; the window shown when something is new, the
// pop-up once.
void AnnouncementsWindow::Show(const AnnouncementTree& tree, bool popupDue) {
    tree_->clear();
    AddNodes(tree.Roots, nullptr);
    tree_->expandAll();
    // The window raises itself only after a fetch has completed, never for what was already kept
    // at start.
    if (tree.AnyNew && done_) {
        show();
        raise();
    }
    if (popupDue && tree.Candidate) {
        // No parent, so the pop-up is a window of its own. Clearing popup_ on destroyed keeps
        // Popup from returning a freed object.
        popup_ = new AnnouncementPopup(*tree.Candidate, nullptr);
        connect(popup_, &QObject::destroyed, this, [this] { popup_ = nullptr; });
        popup_->show();
    }
}

void AnnouncementsWindow::AddNodes(const std::vector<Announcement>& nodes,
                                   QTreeWidgetItem* parent) {
    for (const Announcement& node : nodes) {
        // Top-level nodes go straight into the tree; children are added below their parent item by
        // the recursion.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, Q(node.Caption));
        item->setData(0, kUrlRole, Q(node.Url));
        item->setToolTip(0, Q(node.Url));
        if (node.New) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        }
        if (node.Marked)
            item->setIcon(0, ThemeIcon("emblem-new", QStyle::SP_MessageBoxInformation));
        AddNodes(node.Children, item);
    }
}

} // namespace kelvo::ui
