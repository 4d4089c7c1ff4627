/*
 * Builds the five-page synchronization editor and decides when a page may be left and when the
 * edited task is accepted. The task's choices are settled before any page is made, every page is
 * loaded once by ShowAll, and then the first page is shown. Leave runs three checks in turn and
 * stops at the first problem: SyncEditor's per-page validation on the folders page's fields, the
 * name rules on the general page, then the page's own CheckInputs. Ok repeats this for the current
 * page and then every page, tests the name against the other tasks, and only then commits all
 * pages and runs the whole-task check before accepting.
 */
#include "forms/SyncTaskEditor.h"

#include "app/HelpTopics.h"
#include "desktop/Browser.h"
#include "desktop/HelpKey.h"
#include "editors/TaskEditorRules.h"
#include "forms/SchedulerPage.h"
#include "forms/SyncEventsPage.h"
#include "forms/SyncGeneralPage.h"
#include "forms/SyncOptionsPage.h"
#include "program/QtText.h"
#include "sync/SyncEditor.h"
#include "task/KBT.h"
#include "task/TaskSettings.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

SyncTaskEditor::SyncTaskEditor(KBT& task, SyncEditorSetup setup, QWidget* parent)
    : EditorWindow(setup.Wizard, parent), task_(task), setup_(std::move(setup)) {
    setWindowTitle("Synchronize Properties");
    setObjectName("TfrmSyncProperties");
    // A direction or rule the lists do not have is taken as the lists show it.
    SyncEditor::SettleChoices(task_.FGeneral);
    AddPage(SyncEditor::kGeneral, new SyncGeneralPage(task_, this));
    // folders_ is kept because Leave reads its fields for every page and Turned closes its side
    // windows.
    folders_ = new SyncFoldersPage(task_, setup_.Folders, this);
    AddPage(SyncEditor::kFolders, folders_);
    AddPage(SyncEditor::kOptions, new SyncOptionsPage(task_, this));
    AddPage(SyncEditor::kEvents, new SyncEventsPage(task_, this));
    AddPage(SyncEditor::kScheduler,
            new SchedulerPage(task_, setup_.Wizard, this, ScheduleEditor::Synchronization));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // A wizard gets its own step buttons in place of Ok; its Finish override still ends in Ok().
    if (Wizard()) {
        AddWizardButtons(buttons);
    } else {
        auto* ok = new QPushButton("Ok", this);
        ok->setObjectName("btnOk");
        buttons->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, &SyncTaskEditor::Ok);
    }
    auto* close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    auto* help = new QPushButton("Help", this);
    help->setObjectName("btnHelp");
    buttons->addWidget(close);
    buttons->addWidget(help);
    // Close rejects the dialog without running any check or commit.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [] { Browser::OpenHelp(Q(help::kSynchronizeTasks)); });
    AddHelpKey(*this, help::kSynchronizeTasks);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageArea(), 1);
    layout->addLayout(buttons);
    // Pages are loaded before TurnTo(0), so the first page shown already holds the task's values.
    ShowAll();
    TurnTo(0);
}

void SyncTaskEditor::ShowAll() {
    for (const Placed& placed : Pages())
        placed.Page->Load();
}

bool SyncTaskEditor::Leave(int position) {
    const Placed& placed = Pages()[static_cast<size_t>(position)];
    SyncEditor::Fields fields = folders_->Fields();
    // The folders page's fields are passed whichever page is being left, since the per-page rules
    // may depend on them.
    if (const auto problem = SyncEditor::ValidatePage(placed.Index, fields))
        return Problem(problem->Field, problem->Message, false);
    // A name must also make a file name.
    if (placed.Index == SyncEditor::kGeneral)
        try {
            TaskEditorRules::CheckPage(task_, TaskEditorRules::kGeneralPage, nullptr);
        } catch (const std::invalid_argument& error) {
            return Problem("name", FieldAndMessage(error).second, false);
        }
    // Only a page's own check can report a mere warning; the two earlier checks always pass false.
    if (const std::optional<PageProblem> problem = placed.Page->CheckInputs())
        return Problem(problem->Field, problem->Message, problem->Warning);
    return true;
}

// Leaving the folders closes the masks beside the editor (the FTP panel
// closes its own).
void SyncTaskEditor::Turned(int position) {
    // Any page other than the folders page closes the folder page's side windows, including when
    // the editor turns between two other pages.
    if (Pages()[static_cast<size_t>(position)].Index != SyncEditor::kFolders)
        folders_->CloseSideWindows();
}

// Every page's checks, the one shown first (a page the user never opened
// may lack its folder), then the task as a whole.
void SyncTaskEditor::Ok() {
    if (!Leave(Position()))
        return;
    for (size_t position = 0; position < Pages().size(); ++position)
        if (!Leave(static_cast<int>(position)))
            return;
    if (const auto clash = SyncEditor::CheckDuplicateName(task_.FGeneral.Name, setup_.TaskNames,
                                                          setup_.EditedName)) {
        Problem(clash->Field, clash->Message, false);
        return;
    }
    // Pages are committed only after every check has passed; Settle then runs before the
    // whole-task check, so that check judges the settled values.
    for (const Placed& placed : Pages())
        placed.Page->Commit();
    TaskSettings::Settle(task_);
    try {
        TaskEditorRules::Check(task_, {}, nullptr);
    } catch (const std::invalid_argument& error) {
        // The thrown message is split into the field to point at and the text to show.
        const auto [field, message] = FieldAndMessage(error);
        Problem(field, message, false);
        return;
    }
    accept();
}

} // namespace kelvo::ui
