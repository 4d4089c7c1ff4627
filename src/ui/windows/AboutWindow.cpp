/*
 * Builds the fixed-width About dialog: icon, program name, a version line that also gives the Qt
 * runtime version, a short description and three links. The dialog handles no link itself. It
 * turns each click into a signal for its owner: the "help" link becomes HelpRequested with the
 * welcome topic, and any other link becomes UrlFileRequested.
 */
#include "windows/AboutWindow.h"

#include "app/HelpTopics.h"
#include "desktop/HelpKey.h"
#include "desktop/Icons.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo::ui {

// Static, so the version line can be built without a dialog.
QString AboutWindow::VersionText() {
    return QString("Version %1").arg(KELVO_VERSION);
}

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("aboutWindow");
    setWindowTitle("About Kelvo Backup");
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(64, 64));
    auto* name = new QLabel("<h2>Kelvo Backup</h2>", this);
    auto* version = new QLabel(VersionText() + QString(" (Qt %1)").arg(qVersion()), this);
    version->setObjectName("version");
    auto* text = new QLabel("Backups and folder synchronization for your desktop: files and "
                            "folders, settings and mail, to folders, disks, discs and FTP "
                            "servers.",
                            this);
    text->setWordWrap(true);
    auto* links = new QLabel("<a href=\"backup.url\">Visit Website</a> &nbsp; "
                             "<a href=\"feedback.url\">Send Feedback</a> &nbsp; "
                             "<a href=\"help\">Help Contents</a>",
                             this);
    links->setObjectName("links");
    // The hrefs are names, not addresses. Only "help" is handled apart; any other is passed on as
    // written, so "feedback.url" reaches UrlFileRequested unchanged.
    connect(links, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == "help")
            Q_EMIT HelpRequested(help::kWelcome);
        else
            Q_EMIT UrlFileRequested(link);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addWidget(links, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    // A fixed width makes the wrapped description grow downward instead of widening the dialog.
    setFixedWidth(380);
    AddHelpKey(*this, help::kWelcome);
}

} // namespace kelvo::ui
