/*
 * Edits one backup task on six pages beside a summary panel, either as a wizard or as a properties
 * window for a new or existing task. Each page loads from the task and commits back to it, and
 * ShowAll reloads every page and the summary. Leaving a page runs the core rules for that page and
 * then the page's own input checks. Save runs them all, settles the derived settings, checks the
 * task against the others, and only then commits. A fault is shown, the editor turns to the
 * setting at fault, and ending the editor in any way stops the source page's size count.
 */
#include "forms/BackupEditor.h"

#include "app/Options.h"
#include "desktop/Browser.h"
#include "dialogs/MessageBox.h"
#include "editors/BackupForm.h"
#include "editors/OptionsForm.h"
#include "editors/TaskEditorRules.h"
#include "forms/EventsPage.h"
#include "forms/GeneralPage.h"
#include "forms/OptionsPage.h"
#include "forms/SchedulerPage.h"
#include "log/SizeText.h"
#include "program/QtText.h"
#include "task/KBT.h"
#include "task/TaskSettings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <stdexcept>

namespace kelvo::ui {

namespace {

// Faults told in a warning box; the others in a plain one.
bool IsWarning(const std::string& field) {
    return field == "OnSummary-show.email" || field == "Email";
}

} // namespace

BackupEditor::BackupEditor(KBT& task, BackupEditorSetup setup, QWidget* parent)
    : EditorWindow(setup.Wizard, parent), task_(task), setup_(std::move(setup)) {
    setWindowTitle("Backup Properties");
    setObjectName("TfrmBackupProperties");
    AddPage(BackupForm::kGeneral, new GeneralPage(task_, this));
    source_ = new SourcePage(task_, setup_.Source, this);
    AddPage(BackupForm::kSource, source_);
    // Each size report from the source page refreshes the summary's size and item count.
    connect(source_, &SourcePage::SizeChanged, this, &BackupEditor::ShowSize);
    // Set before the destination page is built, since that page is constructed from it.
    setup_.Destination.NewTask = !setup_.Existing;
    AddPage(BackupForm::kDestination, new DestinationPage(task_, setup_.Destination, this));
    AddPage(BackupForm::kOptions, new OptionsPage(task_, this));
    AddPage(BackupForm::kScheduler, new SchedulerPage(task_, setup_.Wizard, this));
    AddPage(BackupForm::kEvents, new EventsPage(task_, this));
    auto* body = new QHBoxLayout;
    body->addWidget(SummaryPanel());
    body->addWidget(PageArea(), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(Buttons());
    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(helpKey, &QShortcut::activated, this, &BackupEditor::Help);
    if (setup_.Wizard)
        BackupForm::StartNotifications(task_);
    ShowAll();
    TurnTo(0);
}

QWidget* BackupEditor::SummaryPanel() {
    auto* panel = new QGroupBox("Backup Sumarry", this);
    auto* form = new QFormLayout(panel);
    name_ = new QLabel(panel);
    name_->setObjectName("summaryName");
    destination_ = new QLabel(panel);
    destination_->setObjectName("summaryDestination");
    compression_ = new QLabel(panel);
    compression_->setObjectName("summaryCompression");
    security_ = new QLabel(panel);
    security_->setObjectName("summarySecurity");
    type_ = new QLabel(panel);
    type_->setObjectName("summaryType");
    form->addRow(name_);
    form->addRow("Destination:", destination_);
    form->addRow("Compresion:", compression_);
    form->addRow("Security:", security_);
    form->addRow("Backup Type:", type_);
    dataSize_ = new QLabel(panel);
    dataSize_->setObjectName("summaryDataSize");
    items_ = new QLabel(panel);
    items_->setObjectName("summaryItems");
    form->addRow("Data Size:", dataSize_);
    form->addRow("Backup Items:", items_);
    return panel;
}

QWidget* BackupEditor::Buttons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* help = new QLabel("<a href=\"help\">Press F1 for Help</a>", row);
    help->setObjectName("lblHelp");
    connect(help, &QLabel::linkActivated, this, &BackupEditor::Help);
    layout->addWidget(help);
    layout->addStretch();
    if (setup_.Wizard) {
        AddWizardButtons(layout);
    } else {
        // Only an existing task gets the start-now button; the wizard has its own buttons instead
        // of both.
        if (setup_.Existing) {
            runNow_ = new QPushButton("Start backup now", row);
            runNow_->setObjectName("btnRunBackpNow");
            layout->addWidget(runNow_);
            // The flag is up only during this Save, so startNow_ becomes true only when a save
            // from this button succeeds, and a later Save click records false.
            connect(runNow_, &QPushButton::clicked, this, [this] {
                startNowChosen_ = true;
                Save();
                startNowChosen_ = false;
            });
        }
        save_ = new QPushButton("Save", row);
        save_->setObjectName("btnSave");
        layout->addWidget(save_);
        connect(save_, &QPushButton::clicked, this, &BackupEditor::Save);
    }
    auto* close = new QPushButton("Close", row);
    close->setObjectName("btnClose");
    layout->addWidget(close);
    // Close goes through reject, which asks before quitting unless the task was saved.
    connect(close, &QPushButton::clicked, this, &BackupEditor::reject);
    return row;
}

// Every page shows the task again, with what the rules made of a change.
void BackupEditor::ShowAll() {
    for (const Placed& placed : Pages())
        placed.Page->Load();
    const BackupForm::Summary summary = BackupForm::SummaryOf(task_);
    // A long name is cut, never widening the window past the screen.
    name_->setText(name_->fontMetrics().elidedText(Q(summary.Name), Qt::ElideRight, 220));
    name_->setToolTip(Q(summary.Name));
    // Middle elision keeps both the start and the end of the path visible.
    destination_->setText(
        destination_->fontMetrics().elidedText(Q(summary.Destination), Qt::ElideMiddle, 220));
    destination_->setToolTip(Q(summary.Destination));
    compression_->setText(Q(summary.Compression));
    security_->setText(Q(summary.Security));
    type_->setText(Q(summary.Type));
    ShowSize();
}

void BackupEditor::ShowSize() {
    // The source page's kilobytes, shown with the user's decimal separator.
    dataSize_->setText(Q(BackupForm::DataSizeText(source_->DataKb(), UserDecimalSeparator())));
    items_->setText(QString::number(source_->Items()));
}

void BackupEditor::Help() {
    Browser::OpenHelp(Q(BackupForm::HelpTopicOf(task_, CurrentPage())));
}

// A page's checks, the core's and its own inputs'; a fault keeps it.
bool BackupEditor::Leave(int position) {
    // position indexes the placed pages, while placed.Index is the page's BackupForm kind, which
    // the rules key on.
    const Placed& placed = Pages()[static_cast<size_t>(position)];
    try {
        TaskEditorRules::CheckPage(task_, placed.Index, setup_.Options);
    } catch (const std::invalid_argument& error) {
        const auto [field, message] = FieldAndMessage(error);
        return Fault(field, message, IsWarning(field));
    }
    // The page's own checks run only after the core rules pass, so one fault is shown at a time.
    if (const std::optional<PageProblem> problem = placed.Page->CheckInputs())
        return Fault(problem->Field, problem->Message, problem->Warning);
    return true;
}

// Tells a fault and turns to the input of its setting; mails need the
// server, which the options hold.
bool BackupEditor::Fault(const std::string& field, const std::string& message, bool warning) {
    Problem(field, message, warning);
    // Opens the options only when a callback was given; the editor still returns false.
    if (field == "OnSummary-show.email" && setup_.OpenOptions)
        setup_.OpenOptions(OptionsForm::kEmail);
    return false;
}

// The page shown, then every page in the order of the checks, then the
// task as a whole (its name among the others', its set its own).
void BackupEditor::Save() {
    // The current page is checked first, so a fault there is reported where the user is looking.
    if (!Leave(Position()))
        return;
    // Events is checked before Options and Scheduler; each kind is looked up among the placed
    // pages, so a kind that was not placed is skipped.
    for (int index : {BackupForm::kGeneral, BackupForm::kSource, BackupForm::kDestination,
                      BackupForm::kEvents, BackupForm::kOptions, BackupForm::kScheduler})
        for (size_t position = 0; position < Pages().size(); ++position)
            if (Pages()[position].Index == index && !Leave(static_cast<int>(position)))
                return;
    // What follows from the choices (the storage form, the endpoint), as
    // the command line settles it.
    TaskSettings::Settle(task_);
    try {
        // These checks run on the settled task, so they see the derived storage form and endpoint.
        TaskEditorRules::Check(task_, setup_.OtherNames, setup_.Options);
        TaskEditorRules::CheckOwnSet(task_, setup_.OtherTasks);
    } catch (const std::invalid_argument& error) {
        const auto [field, message] = FieldAndMessage(error);
        Fault(field, message, IsWarning(field));
        return;
    }
    // Pages commit only once every check has passed.
    for (const Placed& placed : Pages())
        placed.Page->Commit();
    saved_ = true;
    // Start-now is recorded only on a successful save, and a plain Save leaves it false.
    startNow_ = startNowChosen_;
    // For a local-folder destination the folder is remembered in the options and saved at once.
    if (setup_.Options && task_.FDestination.rb == kLocalFolder) {
        setup_.Options->LastLocalFolder = task_.FDestination.Folder.FullName();
        setup_.Options->Save();
    }
    accept();
}

// However the editor ends, the count ends with it.
void BackupEditor::done(int result) {
    // Covers accept, reject and any other path that reaches done.
    source_->StopCount();
    QDialog::done(result);
}

void BackupEditor::reject() {
    // A saved editor closes without asking, and otherwise No keeps it open; Esc also comes here.
    if (saved_ || MessageBox::YesNo(this, windowTitle(), "Do you really want to quit this task?"))
        QDialog::reject();
}

} // namespace kelvo::ui
