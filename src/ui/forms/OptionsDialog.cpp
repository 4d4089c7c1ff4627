/*
 * Builds the options dialog as a navigation list beside a stack of five pages, whose indexes the
 * captions, help topics and OptionsForm page constants follow. The general, email and log pages
 * read options_ only when built and change nothing until accept. accept checks the inputs, stores
 * every field, saves, and restores the old settings if the save fails. The FTP connection and mask
 * pages write their own files on each change, whatever the dialog's outcome.
 */
#include "forms/OptionsDialog.h"

#include "app/FtpConnections.h"
#include "app/Options.h"
#include "desktop/Browser.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "editors/OptionsForm.h"
#include "forms/FtpConnectionsPage.h"
#include "forms/MaskListsPage.h"
#include "program/QtText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

namespace kelvo::ui {

namespace {

template <typename Widget> Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QSpinBox* Number(QWidget* parent, const char* name, int low, int high, int64_t value) {
    auto* field = Named(new QSpinBox(parent), name);
    field->setRange(low, high);
    // The value is clamped into the spin box's range before narrowing to int: a value of 0 with
    // low 1 shows 1, and a value above high shows high.
    field->setValue(static_cast<int>(std::min<int64_t>(std::max<int64_t>(value, low), high)));
    return field;
}

} // namespace

OptionsDialog::OptionsDialog(TOptions& options, int page, QWidget* parent)
    : QDialog(parent), options_(options) {
    setWindowTitle("Options");
    setObjectName("TfrmOptions");
    navigation_ = Named(new QListWidget(this), "tvNavigation");
    pages_ = new QStackedWidget(this);
    // The order here fixes each page's index, which CaptionOf, HelpTopicOf, kGeneral and kEmail
    // rely on.
    pages_->addWidget(GeneralPage());
    pages_->addWidget(EmailPage());
    pages_->addWidget(
        new FtpConnectionsPage(options.OptionsFolder + FtpConnections::kFileName, this));
    pages_->addWidget(new MaskListsPage(options.OptionsFolder, this));
    pages_->addWidget(LogsPage());
    for (int index = 0; index < pages_->count(); ++index)
        navigation_->addItem(OptionsForm::CaptionOf(index));
    // The list is sized to its widest caption plus a margin, so it takes no more width from the
    // pages than the captions need.
    navigation_->setFixedWidth(navigation_->sizeHintForColumn(0) + 24);
    connect(navigation_, &QListWidget::currentRowChanged, pages_, &QStackedWidget::setCurrentIndex);
    auto* help = Named(new QLabel("<a href=\"help\">Press F1 for Help</a>", this), "lblHelp");
    connect(help, &QLabel::linkActivated, this, &OptionsDialog::Help);
    // F1, as the help label says, opens the same help as the link.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            &OptionsDialog::Help);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = Named(buttons->addButton("Ok", QDialogButtonBox::AcceptRole), "btnOk");
    ok->setDefault(true);
    Named(buttons->addButton("Cancel", QDialogButtonBox::RejectRole), "btnCancel");
    // Ok goes through the overridden accept, so the checks and the save run before the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* body = new QHBoxLayout;
    body->addWidget(navigation_);
    body->addWidget(pages_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    resize(620, 400);
    // Selecting the row turns the stack through the currentRowChanged connection above.
    Turn(page);
}

QWidget* OptionsDialog::GeneralPage() {
    auto* page = Named(new QWidget(this), "pageGeneral");
    startup_ =
        Named(new QCheckBox("Start Kelvo Backup on Windows startup", page), "cbWindowsStartup");
    startup_->setChecked(options_.WindowsStartup);
    // The startup box is the only one with a handler of its own; the other boxes are read only on
    // accept.
    connect(startup_, &QCheckBox::toggled, this, &OptionsDialog::StartupToggled);
    associate_ =
        Named(new QCheckBox("Associate task files with Kelvo Backup (*.KBT)", page), "cbAssociate");
    associate_->setChecked(options_.Associate);
    wait_ = Named(new QCheckBox("Wait", page), "cbWaitAfterSystemStartUp");
    // OptionsForm splits the one stored WaitXMinutes value into the box's state and the spinner's
    // value, and StoredWait joins them again on accept.
    wait_->setChecked(OptionsForm::WaitChecked(options_.WaitXMinutes));
    waitMinutes_ = Number(page, "rxWaitXMinutes", OptionsForm::kShortestWait,
                          OptionsForm::kLongestWait, OptionsForm::WaitField(options_.WaitXMinutes));
    // The spinner is enabled only while Wait is checked, kept in step by the connection below.
    waitMinutes_->setEnabled(wait_->isChecked());
    connect(wait_, &QCheckBox::toggled, waitMinutes_, &QWidget::setEnabled);
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(wait_);
    waitRow->addWidget(waitMinutes_);
    waitRow->addWidget(new QLabel("minutes after system startup before running tasks", page));
    waitRow->addStretch();
    temporary_ = Named(new QLineEdit(Q(options_.TemporaryPath), page), "edtTempPath");
    auto* browse = Named(new QPushButton("...", page), "btnTempPath");
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::BrowseTemporary);
    auto* temporaryRow = new QHBoxLayout;
    temporaryRow->addWidget(temporary_, 1);
    temporaryRow->addWidget(browse);
    auto* form = new QFormLayout(page);
    form->addRow(startup_);
    form->addRow(associate_);
    form->addRow(waitRow);
    form->addRow("Path for temporary files:", temporaryRow);
    return page;
}

QWidget* OptionsDialog::EmailPage() {
    auto* page = Named(new QWidget(this), "pageEmail");
    smtpServer_ = Named(new QLineEdit(Q(options_.SMTPServer), page), "edtSMTPServer");
    smtpPort_ = Number(page, "edtSMTPPort", OptionsForm::kLowestPort, OptionsForm::kHighestPort,
                       options_.SMTPPort);
    fromName_ = Named(new QLineEdit(Q(options_.FromName), page), "edtFromName");
    fromEmail_ = Named(new QLineEdit(Q(options_.FromEmail), page), "edtFromEmail");
    auto* form = new QFormLayout(page);
    form->addRow(new QLabel("The program can send email notifications on certain events.\n"
                            "Please make the correct settings, before selecting the email "
                            "notifications function:",
                            page));
    form->addRow("Outgoing SMTP server:", smtpServer_);
    form->addRow("Port (optional):", smtpPort_);
    form->addRow("From Name:", fromName_);
    form->addRow("From Email:", fromEmail_);
    return page;
}

QWidget* OptionsDialog::LogsPage() {
    auto* page = Named(new QWidget(this), "pageLogs");
    timeStamp_ = Named(new QCheckBox("Show timestamp in log files", page), "cbShowTimeStamp");
    timeStamp_->setChecked(options_.ShowTimeStamp);
    limitLog_ = Named(new QCheckBox("Limit log file size to", page), "cbLimitLog");
    limitLog_->setChecked(options_.LimitLog);
    // Ranges from 1 to 1 << 20 (1048576) kilobytes and, like the wait spinner, is enabled only
    // while its box is checked.
    logSize_ = Number(page, "edtLogSize", 1, 1 << 20, options_.LimitLogSize);
    logSize_->setEnabled(limitLog_->isChecked());
    connect(limitLog_, &QCheckBox::toggled, logSize_, &QWidget::setEnabled);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(limitLog_);
    limitRow->addWidget(logSize_);
    limitRow->addWidget(new QLabel("kb", page));
    limitRow->addStretch();
    auto* form = new QFormLayout(page);
    form->addRow(timeStamp_);
    form->addRow(limitRow);
    return page;
}

void OptionsDialog::Turn(int page) {
    navigation_->setCurrentRow(page);
}

int OptionsDialog::CurrentPage() const {
    return pages_->currentIndex();
}

// Turning off the start at logon while tasks run at logon is asked first.
void OptionsDialog::StartupToggled(bool on) {
    // Turning the box on never asks. Turning it off asks only when AnyStartupTask is set and
    // reports a task.
    if (on || !AnyStartupTask || !AnyStartupTask())
        return;
    if (!MessageBox::YesNo(this, windowTitle(), Q(OptionsForm::StartupOffQuestion()), true)) {
        // Blocked so that restoring the check mark emits no toggled, which would otherwise
        // re-enter this handler and reach any other listener.
        const QSignalBlocker quiet(startup_);
        startup_->setChecked(true);
    }
}

void OptionsDialog::BrowseTemporary() {
    const QString folder = FileDialog::ExistingFolder(this, "Path for temporary files:");
    // An empty answer leaves the field as it was.
    if (!folder.isEmpty())
        temporary_->setText(folder);
}

void OptionsDialog::Help() {
    Browser::OpenHelp(Q(OptionsForm::HelpTopicOf(CurrentPage())));
}

// The inputs checked, then stored and saved; a save that fails leaves the
// options as they were and the dialog open, with the reason.
void OptionsDialog::accept() {
    // The first problem found names a field, and the dialog stays open on the page holding that
    // field, with focus in it.
    if (const auto problem =
            OptionsForm::CheckInputs(S(temporary_->text()), S(smtpServer_->text()),
                                     S(fromName_->text()), S(fromEmail_->text()))) {
        MessageBox::Inform(this, windowTitle(), Q(problem->Message));
        // Any field name other than the three listed falls to the From Email field.
        QLineEdit* field = problem->Field == "TemporaryPath" ? temporary_
                           : problem->Field == "SMTPServer"  ? smtpServer_
                           : problem->Field == "FromName"    ? fromName_
                                                             : fromEmail_;
        // Only the temporary path lives on the General page; every other field checked here is on
        // the Email page.
        navigation_->setCurrentRow(problem->Field == "TemporaryPath" ? OptionsForm::kGeneral
                                                                     : OptionsForm::kEmail);
        field->setFocus();
        return;
    }
    TOptions& o = options_;
    // The settings are copied before any field is stored, so a failed save can put them back.
    const TOptions before = o;
    o.WindowsStartup = startup_->isChecked();
    o.Associate = associate_->isChecked();
    o.WaitXMinutes = OptionsForm::StoredWait(wait_->isChecked(), waitMinutes_->value());
    o.TemporaryPath = S(temporary_->text());
    o.SMTPServer = S(smtpServer_->text());
    o.SMTPPort = smtpPort_->value();
    o.FromName = S(fromName_->text());
    o.FromEmail = S(fromEmail_->text());
    o.ShowTimeStamp = timeStamp_->isChecked();
    o.LimitLog = limitLog_->isChecked();
    o.LimitLogSize = logSize_->value();
    // Minimize is set on every accepted save, whatever the dialog shows.
    o.Minimize = true;
    if (!o.Save()) {
        // errno is read straight after Save, before TakeSettings or the message box can change it.
        const int error = errno;
        o.TakeSettings(before);
        MessageBox::Warn(this, windowTitle(),
                         "The options cannot be saved to " + Q(o.PerUserFileName()) + ": " +
                             Q(std::strerror(error)) + ". They stay as they were.");
        return;
    }
    // Reached only after a successful save, so the dialog closes with options_ both stored and
    // written.
    QDialog::accept();
}

} // namespace kelvo::ui
