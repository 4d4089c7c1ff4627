/*
 * Restore window: a task comes from the registry's list or from a task file, a backup set is
 * picked, and the restore's progress shows in a RestoreProgress panel. A task file is either
 * imported into the registry (taken_) or loaded for this restore alone (standalone_), and Chosen
 * returns the task that the selected way names. Restore prepares the order, disables the inputs
 * and hands the entry to the panel. The panel's Ended signal brings back the result, settles an
 * imported task and closes the window. ForgetTakenIn settles an unrestored import on cancel, on a
 * new file and in the destructor.
 */
#include "restoring/RestoreDialog.h"

#include "app/HelpTopics.h"
#include "app/Options.h"
#include "desktop/Browser.h"
#include "desktop/HelpKey.h"
#include "desktop/Icons.h"
#include "dialogs/BrowseForDirDialog.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "engine/Backup.h"
#include "engine/Backups.h"
#include "log/MessageTable.h"
#include "program/QtText.h"
#include "restore/RestoreChoices.h"
#include "restore/RestoreOrder.h"
#include "restoring/RestoreProgress.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// The application's name from the message table; it is the title of every message box here.
QString AppName() {
    return Q(Msg("AppName"));
}

// Role that holds the TBackup pointer as void*. Both a task's row and its child row carry it, so
// selecting either one chooses the same task.
constexpr int kEntryRole = Qt::UserRole + 1;

} // namespace

RestoreDialog::RestoreDialog(TBackups& registry, RunHost& programHost, TBackup* focused,
                             QWidget* parent)
    : QDialog(parent), registry_(registry), programHost_(programHost) {
    setWindowTitle("Restore");
    setObjectName("TfrmRestore");
    // The panel stays hidden, with the details shown instead, until a restore starts.
    progress_ = new RestoreProgress(this);
    progress_->hide();
    connect(progress_, &RestoreProgress::Ended, this, &RestoreDialog::Ended);
    restore_ = new QPushButton("Restore", this);
    restore_->setObjectName("btnRestore");
    restore_->setDefault(true);
    restoreTo_ = new QPushButton("Restore To...", this);
    restoreTo_->setObjectName("btnRestoreTo");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("btnCancel");
    auto* help = new QLabel("<a href=\"help\">Help</a>", this);
    help->setObjectName("lblHelp");
    connect(help, &QLabel::linkActivated, this,
            [] { Browser::OpenHelp(Q(help::kRestoreFromBackup)); });
    // Plain Restore passes an empty target and keeps the folders, so files go back to where they
    // came from.
    connect(restore_, &QPushButton::clicked, this, [this] { Restore({}, true); });
    connect(restoreTo_, &QPushButton::clicked, this, &RestoreDialog::RestoreTo);
    connect(cancel_, &QPushButton::clicked, this, &RestoreDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch(1);
    for (QPushButton* button : {restore_, restoreTo_, cancel_})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildChoice(), 1);
    layout->addWidget(BuildDetails());
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    AddHelpKey(*this, help::kRestoreFromBackup);
    resize(620, 560);
    // The tasks are filled before Choose, so the first details shown are those of the focused
    // task.
    FillTasks(focused);
    Choose();
}

RestoreDialog::~RestoreDialog() {
    // The panel gives the run back its host (stopping one still on) before
    // a task used for this restore alone goes.
    delete progress_;
    ForgetTakenIn();
}

// The two ways to name what to restore, and the set.
QWidget* RestoreDialog::BuildChoice() {
    auto* box = new QWidget(this);
    external_ = new QRadioButton(
        "Select from previous backup ( .KBT file and archive on external media)", box);
    external_->setObjectName("rbExternal");
    current_ = new QRadioButton("Select a restore point from the current tasks list", box);
    current_->setObjectName("rbCurrent");
    // The current tasks list is the way chosen at first.
    current_->setChecked(true);
    auto* group = new QButtonGroup(box);
    group->addButton(external_);
    group->addButton(current_);
    // A switch toggles both buttons, so Choose may run twice; it only sets enabled states and
    // redraws the details.
    connect(group, &QButtonGroup::buttonToggled, this, [this] { Choose(); });
    file_ = new QLineEdit(box);
    file_->setObjectName("edtTaskFile");
    // Read-only: the field shows only a file whose task was taken without error.
    file_->setReadOnly(true);
    browse_ = new QPushButton("Browse", box);
    browse_->setObjectName("btnBrowse");
    connect(browse_, &QPushButton::clicked, this, &RestoreDialog::Browse);
    import_ = new QCheckBox("Import the task in the list of current backup tasks", box);
    import_->setObjectName("cbImport");
    import_->setChecked(true);
    // Taken in or used alone: a change of mind takes the file again.
    connect(import_, &QCheckBox::toggled, this, [this] {
        if (!file_->text().isEmpty())
            TakeTaskFile(file_->text());
    });
    tasks_ = new QTreeWidget(box);
    tasks_->setObjectName("tvTasks");
    tasks_->setHeaderHidden(true);
    tasks_->setRootIsDecorated(true);
    connect(tasks_, &QTreeWidget::currentItemChanged, this, [this] { ShowChosen(Chosen()); });
    connect(tasks_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Only a child row, the one showing the last run, starts a restore on a double click; a
        // task's own row does not.
        if (item->parent())
            Restore({}, true);
    });
    set_ = new QComboBox(box);
    set_->setObjectName("cmbSet");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    auto* setRow = new QFormLayout;
    setRow->addRow("Backup set:", set_);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(external_);
    layout->addLayout(fileRow);
    layout->addWidget(import_);
    layout->addSpacing(6);
    layout->addWidget(current_);
    layout->addWidget(tasks_, 1);
    layout->addLayout(setRow);
    return box;
}

QGroupBox* RestoreDialog::BuildDetails() {
    details_ = new QGroupBox("Details", this);
    details_->setObjectName("grpDetails");
    auto* form = new QFormLayout(details_);
    // Each detail is a wrapping label whose text can be selected, added as one row of the form.
    const auto field = [&](const char* name, const char* caption) {
        auto* label = new QLabel(details_);
        label->setObjectName(name);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        form->addRow(caption, label);
        return label;
    };
    name_ = field("lblBackupName", "Backup Name:");
    archive_ = field("lblArchiveName", "Archive File/Folder Name:");
    location_ = field("lblLocation", "Original Location:");
    description_ = field("lblDescription", "Description:");
    return details_;
}

void RestoreDialog::FillTasks(TBackup* focused) {
    QFont bold = tasks_->font();
    bold.setBold(true);
    for (const RestoreChoices::TaskRow& row : RestoreChoices::TaskRows(registry_)) {
        auto* item = new QTreeWidgetItem(tasks_, {Q(row.Caption)});
        item->setFont(0, bold);
        item->setIcon(0, DestinationIcon(row.Kind));
        item->setData(0, kEntryRole, QVariant::fromValue(static_cast<void*>(row.Entry)));
        auto* child = new QTreeWidgetItem(item, {Q(row.LastRun)});
        child->setData(0, kEntryRole, QVariant::fromValue(static_cast<void*>(row.Entry)));
        // Only the focused task is expanded and made current; with none focused, no item is
        // current and nothing is chosen.
        if (row.Entry == focused) {
            item->setExpanded(true);
            tasks_->setCurrentItem(item);
        }
    }
}

// The chosen way's inputs are usable, the other's not.
void RestoreDialog::Choose() {
    const bool external = external_->isChecked();
    file_->setEnabled(external);
    browse_->setEnabled(external);
    import_->setEnabled(external);
    tasks_->setEnabled(!external);
    ShowChosen(Chosen());
}

TBackup* RestoreDialog::Chosen() const {
    // An imported entry comes before a standalone one; TakeTaskFile clears both before taking a
    // file, so at most one of them is set.
    if (external_->isChecked())
        return taken_.Entry ? taken_.Entry : standalone_.Entry.get();
    const QTreeWidgetItem* item = tasks_->currentItem();
    return item ? static_cast<TBackup*>(item->data(0, kEntryRole).value<void*>()) : nullptr;
}

// Its details and its sets, the newest first and chosen.
void RestoreDialog::ShowChosen(TBackup* entry) {
    // Cleared first, so a null entry leaves empty details and no sets.
    set_->clear();
    const RestoreChoices::Details details =
        entry ? RestoreChoices::DetailsOf(entry->Task()) : RestoreChoices::Details{};
    name_->setText(Q(details.Name));
    archive_->setText(Q(details.ArchiveName));
    location_->setText(Q(details.Location));
    description_->setText(Q(details.Description));
    if (entry)
        for (const RestoreChoices::SetChoice& choice : RestoreChoices::SetChoices(entry->Task()))
            set_->addItem(Q(choice.Text), Q(choice.Name));
    // The box is enabled only when there are two or more sets; with a single set it stays disabled
    // and that set is used.
    set_->setEnabled(set_->count() > 1);
}

// A task file from another disk, with the backup beside it: taken into
// the list when asked to (a task of its name replaced only on a Yes), else
// used for this restore alone, the list left as it is.
void RestoreDialog::Browse() {
    const QString file =
        FileDialog::OpenFileName(this, "Open", "Kelvo Backup Task (*.kbt *.KBT);;All files (*)");
    if (!file.isEmpty())
        TakeTaskFile(file);
}

void RestoreDialog::TakeTaskFile(const QString& file) {
    // The previous file's task is settled first, so a second file never leaves the first one
    // imported.
    ForgetTakenIn();
    // Cleared before loading, so a failed load leaves the field empty and nothing chosen from a
    // file.
    file_->clear();
    try {
        if (import_->isChecked()) {
            // The callback is asked only about a name that already exists; the import is replaced
            // only on a Yes.
            taken_ = ImportForRestore(registry_, S(file), [this, &file](const std::string& name) {
                return MessageBox::YesNo(this, AppName(),
                                         "A task named \"" + Q(name) +
                                             "\" exists. Replace it with the one of " + file + "?",
                                         true);
            });
        } else {
            // Without options, the work folder comes from PrivateWorkFolder instead of the
            // temporary folder.
            const TOptions* options = registry_.Environment().Options;
            const std::string work =
                (options ? options->GetTemporaryFolder() : PrivateWorkFolder("")) +
                "tasks-for-restore";
            standalone_ = LoadForRestoreOnly(S(file), registry_.Environment(), work);
        }
        file_->setText(file);
    } catch (const std::exception& error) {
        // The old choice is already gone at this point, so after a failure no task is chosen from
        // a file.
        MessageBox::Warn(this, AppName(), Q(error.what()));
    }
    ShowChosen(Chosen());
}

void RestoreDialog::FocusRestoreTo() {
    // Default and focus move to Restore To, so that Enter starts a restore to another folder.
    restoreTo_->setDefault(true);
    restoreTo_->setFocus();
}

void RestoreDialog::RestoreTo() {
    QString folder;
    bool includePath = true;
    // Restores only when a folder was chosen; includePath starts true and the dialog may change
    // it.
    if (BrowseForDirDialog::Choose(this, folder, includePath))
        Restore(folder, includePath);
}

void RestoreDialog::Restore(const QString& target, bool keepFolders) {
    // restoring_ is set for the whole run; a second request during a run is ignored.
    if (restoring_)
        return;
    TBackup* entry = Chosen();
    // NothingChosen returns a warning when the selected way names no usable task. Only after it
    // passes is entry dereferenced.
    if (const auto warning = RestoreChoices::NothingChosen(external_->isChecked(), entry)) {
        MessageBox::Warn(this, AppName(), Q(*warning));
        return;
    }
    // A task that is already running is refused here rather than sharing its engine with a
    // restore.
    if (entry->Busy()) {
        MessageBox::Warn(this, AppName(),
                         "\"" + Q(entry->Name()) + "\" is running: restore it when it has ended.");
        return;
    }
    RestoreOrder order;
    // The set's name comes from the item data; it is an empty string when the box has no sets.
    order.Set = S(set_->currentData().toString());
    order.Target = S(target);
    order.KeepFolders = keepFolders;
    PreparedRestore prepared;
    try {
        // Preparation fails here, before any input is disabled, so the dialog stays usable after
        // the warning.
        prepared = PrepareRestore(entry->Task(), order);
    } catch (const std::exception& error) {
        MessageBox::Warn(this, AppName(), Q(error.what()));
        return;
    }
    // From now until Ended, Cancel and closing stop the run instead of closing the window.
    restoring_ = entry;
    for (QWidget* input : std::initializer_list<QWidget*>{
             external_, current_, file_, browse_, import_, tasks_, set_, restore_, restoreTo_})
        input->setEnabled(false);
    details_->hide();
    progress_->show();
    // The panel is tied to the entry and the program's host before the run starts, and it is told
    // Started only afterwards.
    progress_->Follow(*entry, programHost_, Q(RestoreChoices::TargetLine(prepared.Target)));
    StartPreparedRestore(*entry, prepared);
    progress_->Started();
}

// The result as it is, then the window closes; a task taken in stays only
// when restored and wanted.
void RestoreDialog::Ended(const std::optional<ReportOutcome>& report) {
    TBackup* entry = restoring_;
    // Without a report, the status comes from the task's own engine.
    const std::string status = report ? report->TaskStatus : entry->Engine().TaskStatus();
    // A run counts as restored only with a report that has the success code or a status with
    // warnings alone; no report counts as not restored.
    const bool restored =
        report && (report->StatusCode == kStatusSuccess || WarningsOnlyStatus(report->TaskStatus));
    const QString text =
        Q(RestoreChoices::ResultText(status, report ? report->Lines : std::vector<std::string>{}));
    // Only an imported task that this run used is settled here, and the import box decides whether
    // it stays.
    if (taken_.Entry == entry) {
        try {
            SettleTakenIn(registry_, taken_, restored, import_->isChecked());
        } catch (const std::exception& error) {
            MessageBox::Warn(this, AppName(), Q(error.what()));
        }
        // Cleared so that ForgetTakenIn, in the destructor, does not settle it a second time.
        taken_ = {};
    }
    restoring_ = nullptr;
    if (restored)
        MessageBox::Inform(this, AppName(), text);
    else
        MessageBox::Warn(this, AppName(), text);
    // The window closes with accept whether or not the restore succeeded.
    accept();
}

// A task file taken in but never restored leaves the list again.
void RestoreDialog::ForgetTakenIn() {
    // A task loaded for this restore alone is dropped each time.
    standalone_ = {};
    if (!taken_.Entry)
        return;
    try {
        // Settled as neither restored nor wanted.
        SettleTakenIn(registry_, taken_, false, false);
    } catch (const std::exception& error) {
        MessageBox::Warn(this, AppName(), Q(error.what()));
    }
    taken_ = {};
}

// While a run is on, Cancel and closing stop it; the window closes when it
// has ended.
void RestoreDialog::reject() {
    if (restoring_) {
        // Asks the panel to stop the run; the window stays open until Ended closes it.
        progress_->Stop();
        return;
    }
    // Without a run, an imported task that was never restored is settled before the window closes.
    ForgetTakenIn();
    QDialog::reject();
}

void RestoreDialog::closeEvent(QCloseEvent* event) {
    if (restoring_) {
        // The close is refused while the run stops; Ended closes the window afterwards.
        event->ignore();
        progress_->Stop();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kelvo::ui
