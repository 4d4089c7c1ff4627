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

// The core's "KEY: message".
std::pair<std::string, std::string> Fault(const std::invalid_argument& error) {
    const std::string text = error.what();
    const size_t colon = text.find(": ");
    if (colon == std::string::npos)
        return {"", text};
    return {text.substr(0, colon), text.substr(colon + 2)};
}

// Faults told in a warning box; the others in a plain one.
bool IsWarning(const std::string& field) {
    return field == "OnSummary-show.email" || field == "Email";
}

} // namespace

BackupEditor::BackupEditor(KBT& task, BackupEditorSetup setup, QWidget* parent)
    : QDialog(parent), task_(task), setup_(std::move(setup)) {
    setWindowTitle("Backup Properties");
    setObjectName("TfrmBackupProperties");
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("pages");
    stack_ = new QStackedWidget(this);
    AddPage(BackupForm::kGeneral, new GeneralPage(task_, this));
    source_ = new SourcePage(task_, setup_.Source, this);
    AddPage(BackupForm::kSource, source_);
    connect(source_, &SourcePage::SizeChanged, this, &BackupEditor::ShowSize);
    setup_.Destination.NewTask = !setup_.Existing;
    AddPage(BackupForm::kDestination, new DestinationPage(task_, setup_.Destination, this));
    AddPage(BackupForm::kOptions, new OptionsPage(task_, this));
    AddPage(BackupForm::kScheduler, new SchedulerPage(task_, setup_.Wizard, this));
    AddPage(BackupForm::kEvents, new EventsPage(task_, this));
    auto* pageSide = new QVBoxLayout;
    pageSide->addWidget(tabs_);
    pageSide->addWidget(stack_, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(SummaryPanel());
    body->addLayout(pageSide, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(Buttons());
    tabs_->setVisible(!setup_.Wizard);
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int position) {
        if (position != tabs_->currentIndex() && Leave(tabs_->currentIndex()))
            TurnTo(position);
    });
    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(helpKey, &QShortcut::activated, this, &BackupEditor::Help);
    if (setup_.Wizard)
        BackupForm::StartNotifications(task_);
    ShowAll();
    TurnTo(0);
}

void BackupEditor::AddPage(int index, EditorPage* page) {
    pages_.push_back({index, page});
    stack_->addWidget(page);
    tabs_->addTab(page->Caption());
    connect(page, &EditorPage::Changed, this, &BackupEditor::ShowAll);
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
        back_ = new QPushButton("Back", row);
        back_->setObjectName("btnBack");
        next_ = new QPushButton("Next", row);
        next_->setObjectName("btnNext");
        layout->addWidget(back_);
        layout->addWidget(next_);
        connect(back_, &QPushButton::clicked, this, &BackupEditor::Back);
        connect(next_, &QPushButton::clicked, this, &BackupEditor::Next);
    } else {
        if (setup_.Existing) {
            runNow_ = new QPushButton("Start backup now", row);
            runNow_->setObjectName("btnRunBackpNow");
            layout->addWidget(runNow_);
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
    connect(close, &QPushButton::clicked, this, &BackupEditor::reject);
    return row;
}

// Every page shows the task again, with what the rules made of a change.
void BackupEditor::ShowAll() {
    for (const Placed& placed : pages_)
        placed.Page->Load();
    const BackupForm::Summary summary = BackupForm::SummaryOf(task_);
    name_->setText(Q(summary.Name));
    destination_->setText(Q(summary.Destination));
    compression_->setText(Q(summary.Compression));
    security_->setText(Q(summary.Security));
    type_->setText(Q(summary.Type));
    ShowSize();
}

void BackupEditor::ShowSize() {
    dataSize_->setText(Q(BackupForm::DataSizeText(source_->DataKb(), UserDecimalSeparator())));
    items_->setText(QString::number(source_->Items()));
}

void BackupEditor::Help() {
    Browser::OpenHelp(Q(BackupForm::HelpTopicOf(task_, CurrentPage())));
}

EditorPage* BackupEditor::Page(const QString& id) const {
    for (const Placed& placed : pages_)
        if (placed.Page->Id() == id)
            return placed.Page;
    return nullptr;
}

int BackupEditor::CurrentPage() const {
    return pages_[static_cast<size_t>(stack_->currentIndex())].Index;
}

void BackupEditor::TurnTo(int position) {
    stack_->setCurrentIndex(position);
    tabs_->setCurrentIndex(position);
    if (back_) {
        back_->setEnabled(position > 0);
        next_->setText(position + 1 == static_cast<int>(pages_.size()) ? "Finish" : "Next");
    }
}

// A page's checks, the core's and its own inputs'; a fault keeps it.
bool BackupEditor::Leave(int position) {
    const Placed& placed = pages_[static_cast<size_t>(position)];
    try {
        TaskEditorRules::CheckPage(task_, placed.Index, setup_.Options);
    } catch (const std::invalid_argument& error) {
        const auto [field, message] = Fault(error);
        return Problem(field, message, IsWarning(field));
    }
    if (const std::optional<PageProblem> problem = placed.Page->CheckInputs())
        return Problem(problem->Field, problem->Message, problem->Warning);
    return true;
}

// Tells a fault and turns to the input of its setting.
bool BackupEditor::Problem(const std::string& field, const std::string& message, bool warning) {
    if (warning)
        MessageBox::Warn(this, windowTitle(), Q(message));
    else
        MessageBox::Inform(this, windowTitle(), Q(message));
    // Mails need the server, which the options hold.
    if (field == "OnSummary-show.email" && setup_.OpenOptions) {
        setup_.OpenOptions(OptionsForm::kEmail);
        return false;
    }
    for (size_t position = 0; position < pages_.size(); ++position)
        if (QWidget* input = pages_[position].Page->WidgetFor(field)) {
            TurnTo(static_cast<int>(position));
            input->setFocus();
            break;
        }
    return false;
}

void BackupEditor::Back() {
    if (stack_->currentIndex() > 0 && Leave(stack_->currentIndex()))
        TurnTo(stack_->currentIndex() - 1);
}

void BackupEditor::Next() {
    const int position = stack_->currentIndex();
    if (position + 1 == static_cast<int>(pages_.size()))
        return Save();
    if (Leave(position))
        TurnTo(position + 1);
}

// The page shown, then every page in the order of the checks, then the
// task as a whole (its name among the others', its set its own).
void BackupEditor::Save() {
    if (!Leave(stack_->currentIndex()))
        return;
    for (int index : {BackupForm::kGeneral, BackupForm::kSource, BackupForm::kDestination,
                      BackupForm::kEvents, BackupForm::kOptions, BackupForm::kScheduler})
        for (size_t position = 0; position < pages_.size(); ++position)
            if (pages_[position].Index == index && !Leave(static_cast<int>(position)))
                return;
    try {
        TaskEditorRules::Check(task_, setup_.OtherNames, setup_.Options);
        TaskEditorRules::CheckOwnSet(task_, setup_.OtherTasks);
    } catch (const std::invalid_argument& error) {
        const auto [field, message] = Fault(error);
        Problem(field, message, IsWarning(field));
        return;
    }
    for (const Placed& placed : pages_)
        placed.Page->Commit();
    saved_ = true;
    startNow_ = startNowChosen_;
    if (setup_.Options && task_.FDestination.rb == kLocalFolder) {
        setup_.Options->LastLocalFolder = task_.FDestination.Folder.FullName();
        setup_.Options->Save();
    }
    accept();
}

// However the editor ends, the count ends with it.
void BackupEditor::done(int result) {
    source_->StopCount();
    QDialog::done(result);
}

void BackupEditor::reject() {
    if (saved_ || MessageBox::YesNo(this, windowTitle(), "Do you really want to quit this task?"))
        QDialog::reject();
}

} // namespace kelvo::ui
