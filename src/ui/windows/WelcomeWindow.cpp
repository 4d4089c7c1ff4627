/*
 * Builds a frameless, fixed-size start window: a painted band across the top, with the buttons
 * beneath it. Each button gets an object name, and BuildLayout looks it up again through Command
 * to connect its click to a signal. A single-shot timer clears the status line some time after a
 * run ends. Closing the window only minimizes it, except through its own close button, which
 * requests the program's exit. FirstShown fires on the first show only.
 */
#include "windows/WelcomeWindow.h"

#include "app/HelpTopics.h"
#include "desktop/Icons.h"
#include "desktop/LinkButton.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace kelvo::ui {

WelcomeWindow::WelcomeWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("welcomeWindow");
    setWindowTitle("Kelvo Backup");
    setWindowIcon(ProgramIcon());
    setFixedSize(620, 430);
    BuildLayout();
    // SetStatus stops this timer and StatusEnded starts it, so a newer text never gets cleared by
    // an earlier run's countdown. When the countdown runs out after kStatusHideMs, the label is
    // cleared.
    hideStatus_.setSingleShot(true);
    hideStatus_.setInterval(kStatusHideMs);
    // status_ exists only once BuildLayout has run, so this connection must follow it.
    connect(&hideStatus_, &QTimer::timeout, status_, &QLabel::clear);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { Q_EMIT HelpRequested(help::kWelcome); });
}

QPushButton* WelcomeWindow::EntryPoint(const char* name, const QString& caption,
                                       const QString& hint) {
    auto* button = new LinkButton(
        "<span style=\"font-size:13pt\"><b>" + caption + "</b></span><br>" + hint, this);
    button->setObjectName(name);
    // The icon path comes from the name: "backup" loads :/icons/entry-backup.svg.
    button->SetPicture(QIcon(QString(":/icons/entry-%1.svg").arg(name)), 40);
    button->setMinimumHeight(64);
    return button;
}

QPushButton* WelcomeWindow::Small(const char* name, const QString& caption) {
    auto* button = new LinkButton(caption, this);
    button->setObjectName(name);
    // A fixed size policy keeps the layouts from stretching these small buttons.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

void WelcomeWindow::BuildLayout() {
    // Small always creates a LinkButton, so these casts hold. The dark style and the 30x28 size
    // suit the painted band the buttons sit on.
    auto* minimize = static_cast<LinkButton*>(Small("minimize", QString::fromUtf8("\u2013")));
    auto* close = static_cast<LinkButton*>(Small("close", QString::fromUtf8("\u2715")));
    for (LinkButton* button : {minimize, close}) {
        button->SetOnDark(true);
        button->setFixedSize(30, 28);
    }
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(minimize);
    top->addWidget(close);
    // The logo is a small button without a caption, so that it can take a click.
    auto* logo = Small("logo", "");
    logo->setIcon(ProgramIcon());
    logo->setIconSize(QSize(56, 56));
    auto* grid = new QGridLayout;
    grid->addWidget(EntryPoint("backup", "Backup", "Create new backup task"), 0, 0);
    grid->addWidget(EntryPoint("restore", "Restore", "Restore files from previous backups"), 0, 1);
    grid->addWidget(
        EntryPoint("tasks", "My Backup Tasks", "Manage previously created backup tasks"), 1, 0);
    grid->addWidget(EntryPoint("tour", "Quick Tour", "Take Kelvo Backup quick tour"), 1, 1);
    grid->setVerticalSpacing(22);
    auto* smalls = new QHBoxLayout;
    // Each name becomes an object name that Command finds later, so the names here must match
    // those used in the connections below.
    for (auto [name, caption] : {std::pair{"options", "Options"},
                                 {"help", "Help"},
                                 {"about", "About"},
                                 {"support", "Support"},
                                 {"feedback", "Feedback"},
                                 {"friend", "Tell a Friend"},
                                 {"news", "News"}})
        smalls->addWidget(Small(name, caption));
    smalls->addStretch();
    status_ = new QLabel(this);
    status_->setObjectName("status");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(Small("exit", "Exit"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 10);
    layout->addLayout(top);
    layout->addWidget(logo, 0, Qt::AlignLeft);
    // This spacing pushes the grid of entry points below the painted band; with kDragBand at 113,
    // it adds 43 pixels under the top row and the logo.
    layout->addSpacing(kDragBand - 70);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(smalls);
    layout->addLayout(bottom);

    auto on = [this](const char* name, auto signal) {
        connect(Command(name), &QPushButton::clicked, this, signal);
    };
    on("backup", &WelcomeWindow::BackupRequested);
    on("restore", &WelcomeWindow::RestoreRequested);
    on("tasks", &WelcomeWindow::TasksRequested);
    on("options", &WelcomeWindow::OptionsRequested);
    on("about", &WelcomeWindow::AboutRequested);
    on("friend", &WelcomeWindow::TellAFriendRequested);
    on("news", &WelcomeWindow::NewsRequested);
    on("exit", &WelcomeWindow::ExitRequested);
    connect(Command("tour"), &QPushButton::clicked, this,
            [this] { Q_EMIT HelpRequested(help::kQuickTour); });
    connect(Command("help"), &QPushButton::clicked, this,
            [this] { Q_EMIT HelpRequested(help::kWelcome); });
    connect(Command("support"), &QPushButton::clicked, this,
            [this] { Q_EMIT HelpRequested(help::kSupport); });
    connect(Command("feedback"), &QPushButton::clicked, this,
            [this] { Q_EMIT UrlFileRequested("feedback.url"); });
    connect(logo, &QPushButton::clicked, this, [this] { Q_EMIT UrlFileRequested("backup.url"); });
    connect(minimize, &QPushButton::clicked, this, &QWidget::showMinimized);
    // Setting exit_ before closing makes closeEvent emit ExitRequested instead of minimizing.
    connect(close, &QPushButton::clicked, this, [this] {
        exit_ = true;
        this->close();
    });
}

QPushButton* WelcomeWindow::Command(const char* name) const {
    // findChild searches all descendants and returns null when no button has the name;
    // SetAvailable allows for that null.
    return findChild<QPushButton*>(name);
}

void WelcomeWindow::SetAvailable(const char* command, bool available) {
    if (QPushButton* button = Command(command))
        button->setEnabled(available);
}

void WelcomeWindow::SetStatus(const QString& text) {
    hideStatus_.stop();
    status_->setText(text);
}

void WelcomeWindow::StatusEnded() {
    hideStatus_.start();
}

QString WelcomeWindow::Status() const {
    return status_->text();
}

void WelcomeWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The gradient runs from the top-left corner to the band's bottom-right. The title and tagline
    // sit at fixed positions to the right of the logo. The border rectangle is shrunk by one pixel
    // so its right and bottom lines fall inside the widget.
    QLinearGradient band(0, 0, width(), kDragBand);
    band.setColorAt(0, QColor(122, 16, 32));
    band.setColorAt(1, QColor(60, 8, 20));
    painter.fillRect(0, 0, width(), kDragBand, band);
    painter.fillRect(0, kDragBand, width(), height() - kDragBand, QColor(250, 248, 246));
    painter.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(22);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(96, 30, width() - 120, 40), Qt::AlignLeft | Qt::AlignVCenter,
                     "Kelvo Backup");
    QFont line = font();
    line.setPointSize(10);
    painter.setFont(line);
    painter.drawText(QRect(98, 68, width() - 120, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     "Your files, folders and settings, kept safe.");
    painter.setPen(QColor(200, 190, 190));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void WelcomeWindow::mousePressEvent(QMouseEvent* event) {
    // Only a press inside the band starts a drag. pressed_ keeps the cursor's offset from the
    // frame's corner: with a press at (500,300) and the frame at (400,250), the offset is
    // (100,50), so moving the cursor to (520,310) moves the window to (420,260).
    dragging_ = event->position().y() <= kDragBand;
    pressed_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void WelcomeWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - pressed_);
}

void WelcomeWindow::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

void WelcomeWindow::closeEvent(QCloseEvent* event) {
    // The event is always ignored, so this path never closes the window. exit_ is reset so that a
    // later close minimizes again.
    event->ignore();
    if (exit_) {
        exit_ = false;
        Q_EMIT ExitRequested();
    } else {
        showMinimized();
    }
}

void WelcomeWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // shownOnce_ is never reset, so restoring after a minimize emits nothing.
    if (!shownOnce_) {
        shownOnce_ = true;
        Q_EMIT FirstShown();
    }
}

// Enter on a focused command runs it, as Space does.
void WelcomeWindow::keyPressEvent(QKeyEvent* event) {
    // Any other key, or Enter while the focus is not on a button, goes on to the default handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget())) {
            button->click();
            return;
        }
    QWidget::keyPressEvent(event);
}

} // namespace kelvo::ui
