/*
 * Runs the task window: the task list on top, and below it the local files panel beside the chosen
 * task's contents, with a status bar at the foot. Every command action runs through Guarded, which
 * reports any exception and then calls UpdateCommands; that derives the command states from the
 * current task and focused entry and applies them only when they differ from the last set.
 * Choosing a task switches the log window, may hide or bring back the local files panel, and
 * reloads the contents. A 100 ms timer repaints the rows marked by runs and rechecks the states;
 * RunEnded, Notify and ShowStatus carry run results to the list, status line and reports. Requests
 * the window does not carry out itself leave as signals.
 */
#include "windows/MainWindow.h"

#include "app/HelpTopics.h"
#include "app/Options.h"
#include "desktop/Icons.h"
#include "desktop/SoundPlayer.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "engine/Backups.h"
#include "engine/FinalReport.h"
#include "log/MessageTable.h"
#include "models/ProgressDelegate.h"
#include "program/ApplicationErrors.h"
#include "program/QtText.h"
#include "restore/TaskContents.h"
#include "windows/ContentsCommands.h"
#include "windows/LocalFilesPanel.h"
#include "windows/LogWindow.h"
#include "windows/MainActions.h"
#include "windows/ReportWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvo::ui {

MainWindow::MainWindow(TBackups& registry, TOptions& options, RegistryStore& store, LogWindow& log,
                       QWidget* parent)
    : QMainWindow(parent), registry_(registry), options_(options), store_(store), log_(log),
      tasks_(registry) {
    setObjectName("mainWindow");
    setWindowTitle("My Tasks");
    setWindowIcon(ProgramIcon());
    resize(960, 640);
    // Actions come first: BuildViews puts their contents tool bar into a pane, ContentsCommands
    // needs the contents view, and Connect needs all of them.
    actions_ = new MainActions(*this);
    BuildViews();
    entryCommands_ = new ContentsCommands(*this, *contentsView_);
    BuildStatusBar();
    Connect();
    repaint_.setInterval(100);
    connect(&repaint_, &QTimer::timeout, this, &MainWindow::Repaint);
    repaint_.start();
    // applied_ is still empty at this point, so the comparison cannot skip it and every action
    // gets its first state.
    UpdateCommands();
}

MainWindow::~MainWindow() = default;

// The layout takes each widget into the new pane, under a bold title with no margins around it.
QWidget* MainWindow::TitledPane(const QString& title, std::initializer_list<QWidget*> widgets) {
    auto* pane = new QWidget(this);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new QLabel("<b>" + title + "</b>", pane);
    label->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return pane;
}

void MainWindow::BuildViews() {
    taskView_ = new QTableView(this);
    taskView_->setObjectName("taskList");
    taskView_->setModel(&tasks_);
    // The progress column is drawn by ProgressDelegate, and every row is given its height.
    taskView_->setItemDelegateForColumn(TaskListModel::kProgress, new ProgressDelegate(taskView_));
    taskView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    taskView_->setSelectionMode(QAbstractItemView::SingleSelection);
    taskView_->setShowGrid(true);
    taskView_->verticalHeader()->hide();
    taskView_->verticalHeader()->setDefaultSectionSize(ProgressDelegate::kRowHeight);
    taskView_->setIconSize(QSize(22, 22));
    // A right click only emits customContextMenuRequested; Connect shows the task pop-up for it.
    taskView_->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = taskView_->horizontalHeader();
    header->resizeSection(TaskListModel::kName, 240);
    header->resizeSection(TaskListModel::kLastRun, 150);
    header->resizeSection(TaskListModel::kNextRun, 220);
    // One line a task ("o'clock" stays with its time); Tab goes to the next view.
    taskView_->setWordWrap(false);
    taskView_->setTabKeyNavigation(false);
    // The spare width goes to the progress column alone, never to the last one.
    header->setSectionResizeMode(TaskListModel::kProgress, QHeaderView::Stretch);
    header->resizeSection(TaskListModel::kNarrow, 12);
    header->setStretchLastSection(false);

    // The view sees the contents through the sort proxy, so every index taken from the view is
    // mapped back to contents_ before NodeOf reads it.
    sortedContents_.setSourceModel(&contents_);
    contentsView_ = new QTreeView(this);
    contentsView_->setObjectName("contentsView");
    contentsView_->setModel(&sortedContents_);
    contentsView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    contentsView_->setUniformRowHeights(true);
    contentsView_->setAcceptDrops(true);
    contentsView_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every column fits the window's first width beside the local files.
    const int widths[] = {260, 90, 70, 150, 70, 150};
    for (int column = 0; column < kColumnCount; ++column)
        contentsView_->header()->resizeSection(column, widths[column]);
    // Sorting is not turned on in the view: the header click handler in Connect sorts and sets the
    // indicator itself.
    contentsView_->header()->setSectionsClickable(true);
    contentsView_->header()->setSortIndicatorShown(true);
    QWidget* contentsPane = TitledPane("Items in Task", {actions_->ContentsTools, contentsView_});

    local_ = new LocalFilesPanel(this);
    lower_ = new QSplitter(Qt::Horizontal, this);
    lower_->addWidget(local_);
    lower_->addWidget(contentsPane);
    // The contents side takes twice the share of any width change given to the local files.
    lower_->setStretchFactor(1, 2);
    QWidget* upper = TitledPane("Backup Tasks", {taskView_});
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upper);
    split->addWidget(lower_);
    // A larger window shows more tasks too.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    setCentralWidget(split);
    // The panel starts visible, so its menu entry starts checked.
    actions_->LocalFiles->setChecked(true);
}

void MainWindow::BuildStatusBar() {
    statusTask_ = new QLabel(this);
    statusText_ = new QLabel(this);
    statusText_->setObjectName("statusText");
    statusPicture_ = new QLabel(this);
    statusPicture_->setFixedSize(18, 18);
    statusBar()->addWidget(statusPicture_);
    statusBar()->addWidget(statusTask_);
    statusBar()->addWidget(statusText_, 1);
}

// An exception from the command is shown against the signal's sender when there is one, else the
// window; commands are updated in either case, so the states follow whatever the command changed
// before it stopped.
template <typename Command> void MainWindow::Guarded(Command command) {
    try {
        command();
    } catch (const std::exception& error) {
        ShowApplicationError(sender() ? sender() : this, error);
    }
    UpdateCommands();
}

void MainWindow::Connect() {
    MainActions& a = *actions_;
    // Each action's triggered signal runs its command, kept by value in the connection, inside
    // Guarded.
    auto on = [this](QAction* action, auto command) {
        connect(action, &QAction::triggered, this, [this, command] { Guarded(command); });
    };
    on(a.StartBackup, [this] { StartTask(*Selected()); });
    // One button for both: while the task runs it stops it, otherwise it starts it.
    on(a.ToolStart, [this] {
        if (Selected()->Busy())
            StopSelected();
        else
            StartTask(*Selected());
    });
    on(a.Execute, [this] { StartTask(*Selected()); });
    on(a.Stop, [this] { StopSelected(); });
    on(a.EntryStop, [this] { StopSelected(); });
    on(a.EntryExecute, [this] { ExecuteFocused(); });
    on(a.Delete, [this] {
        // Del on the contents removes items from the task; on the local
        // files it does nothing; elsewhere it deletes the task.
        if (contentsView_->hasFocus()) {
            if (actions_->EntryRemove->isEnabled())
                actions_->EntryRemove->trigger();
        } else if (!local_->View()->hasFocus()) {
            DeleteSelected();
        }
    });
    on(a.Duplicate, [this] { DuplicateSelected(); });
    // The flag tells the receiver which kind is wanted: false for a backup task, true for a sync
    // task.
    on(a.NewBackup, [this] { Q_EMIT NewTaskRequested(false); });
    on(a.NewSync, [this] { Q_EMIT NewTaskRequested(true); });
    on(a.Options, [this] { Q_EMIT OptionsRequested(); });
    on(a.Edit, [this] {
        if (TBackup* entry = Selected())
            Q_EMIT EditTaskRequested(entry);
    });
    on(a.Import, [this] { ImportTask(); });
    on(a.Restore, [this] {
        if (TBackup* entry = Selected())
            Q_EMIT RestoreRequested(entry, false);
    });
    on(a.Decrypt, [this] { Q_EMIT DecryptRequested(Selected()); });
    on(a.PopupDecrypt, [this] { Q_EMIT DecryptRequested(Selected()); });
    on(a.RestoreTo, [this] {
        if (TBackup* entry = Selected())
            Q_EMIT RestoreRequested(entry, true);
    });
    on(a.Refresh, [this] { LoadContents(); });
    on(a.EntryRemove, [this] { entryCommands_->RemoveChosen(); });
    // An empty target restores to the entries' original places, keeping their folders.
    on(a.EntryRestore, [this] { entryCommands_->RestoreChosen({}, true); });
    on(a.EntryRestoreTo, [this] { entryCommands_->RestoreChosenTo(); });
    on(a.EntryRefresh, [this] { LoadContents(); });
    // The wanted state comes from the log window's real visibility, and ShowLogWindow then sets
    // the check mark, so the mark ends up matching the window whatever the click made of it.
    on(a.ViewLog, [this] { ShowLogWindow(!log_.isVisible()); });
    on(a.LocalFiles, [this] { SetLocalPanel(!local_->isVisible()); });
    on(a.WelcomeScreen, [this] {
        hide();
        Q_EMIT WelcomeRequested();
    });
    on(a.Close, [this] { Q_EMIT ExitRequested(); });
    on(a.About, [this] { Q_EMIT AboutRequested(); });
    on(a.HelpContents, [this] { Q_EMIT HelpRequested(help::kWelcome); });
    on(a.OnlineSupport, [this] { Q_EMIT HelpRequested(help::kSupport); });
    on(a.SendFeedback, [this] { Q_EMIT UrlFileRequested("feedback.url"); });
    on(a.VisitWebsite, [this] { Q_EMIT UrlFileRequested("backup.url"); });
    // Closing the panel by its X, or the log window by any means, goes through the same setters,
    // so check marks and the saved option stay in step.
    connect(local_, &LocalFilesPanel::CloseRequested, this, [this] { SetLocalPanel(false); });
    connect(&log_, &LogWindow::Closed, this, [this] { ShowLogWindow(false); });
    // Row changes only: moving between cells of one task does not reload its log and contents.
    connect(taskView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainWindow::SelectionChanged);
    // Typing finds a task by its name from any column: the current cell
    // stays in the name column.
    connect(taskView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.column() != TaskListModel::kName)
                    taskView_->selectionModel()->setCurrentIndex(
                        current.siblingAtColumn(TaskListModel::kName),
                        QItemSelectionModel::NoUpdate);
            });
    // A reset loses the current index, so the log, contents and commands are brought up to date at
    // once.
    connect(&tasks_, &QAbstractItemModel::modelReset, this, &MainWindow::SelectionChanged);
    // The contents commands depend on the focused entry, so every focus move rechecks them.
    connect(contentsView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainWindow::UpdateCommands);
    // Columns from kSortableColumns onward ignore clicks. A click on the column already sorted
    // ascending sorts it descending; any other click sorts ascending. Clicking Size three times
    // gives ascending, descending, then ascending again.
    connect(contentsView_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column >= ContentsSortModel::kSortableColumns)
            return;
        const bool again = sortedContents_.sortColumn() == column &&
                           sortedContents_.sortOrder() == Qt::AscendingOrder;
        const Qt::SortOrder order = again ? Qt::DescendingOrder : Qt::AscendingOrder;
        sortedContents_.sort(column, order);
        contentsView_->header()->setSortIndicator(column, order);
    });
    // A double-click on a task edits it, as "Edit Task" does.
    connect(taskView_, &QTableView::doubleClicked, this, [this] {
        if (actions_->Edit->isEnabled())
            actions_->Edit->trigger();
    });
    connect(taskView_, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& at) { actions_->TaskPopup->popup(taskView_->mapToGlobal(at)); });
    // The point comes in the viewport's coordinates, so the viewport maps it to the screen.
    connect(contentsView_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) {
        actions_->ContentsPopup->popup(contentsView_->viewport()->mapToGlobal(at));
    });
}

// The task is taken from the current index, not from the selection; there is none when the index
// is invalid.
TBackup* MainWindow::Selected() const {
    const QModelIndex current = taskView_->selectionModel()->currentIndex();
    return current.isValid() ? tasks_.EntryAt(current.row()) : nullptr;
}

// A null or unknown entry gives row -1 and leaves the selection as it was.
void MainWindow::Select(const TBackup* entry) {
    const int row = tasks_.RowOf(entry);
    if (row >= 0)
        taskView_->selectRow(row);
}

// Starts from the current task's facts and adds those of the focused contents entry. An entry
// counts as focused only while a task is chosen, and as a branch only at the root or just below
// it.
TaskSelection MainWindow::CurrentSelection() const {
    TaskSelection selection = SelectionOf(Selected());
    const QModelIndex focused = contentsView_->currentIndex();
    const ContentsNode* node = ContentsModel::NodeOf(sortedContents_.mapToSource(focused));
    selection.EntryFocused = node != nullptr && selection.Selected;
    selection.EntryIsBranch =
        node && node->Kind == ContentsKind::Branch && (!node->Parent || !node->Parent->Parent);
    // Climbs until the node's parent is the root, which has no parent: a file three levels down
    // ends at the top node that holds it.
    while (node && node->Parent && node->Parent->Parent)
        node = node->Parent;
    // The first top branch holds the files and folders.
    selection.EntryUnderFiles = node && node->Parent && !node->Parent->Children.empty() &&
                                node->Parent->Children.front().get() == node &&
                                node->Kind == ContentsKind::Branch;
    return selection;
}

void MainWindow::UpdateCommands() {
    const TaskCommandStates states = CommandStatesOf(CurrentSelection());
    // Repaint calls this every 100 ms, so an unchanged set is not applied again; the first call
    // always applies.
    if (applied_ && states == *applied_)
        return;
    applied_ = states;
    ApplyStates(states);
}

void MainWindow::ApplyStates(const TaskCommandStates& s) {
    MainActions& a = *actions_;
    a.Duplicate->setEnabled(s.Duplicate);
    a.Edit->setEnabled(s.Edit);
    a.Delete->setEnabled(s.Delete);
    a.Refresh->setEnabled(s.Refresh);
    a.EntryRefresh->setEnabled(s.Refresh);
    a.StartBackup->setEnabled(s.StartBackup);
    a.Execute->setEnabled(s.Execute);
    a.Stop->setEnabled(s.Stop);
    a.EntryStop->setEnabled(s.EntryStop);
    a.EntryRemove->setEnabled(s.EntryRemove);
    // Entry restore is enabled only where it is also shown, that is for tasks that show the backup
    // commands.
    a.EntryRestore->setEnabled(s.EntryRestore && s.BackupCommandsShown);
    a.EntryRestoreTo->setEnabled(s.EntryRestore && s.BackupCommandsShown);
    a.ViewLog->setEnabled(s.ViewLog);
    a.LocalFiles->setEnabled(s.LocalFiles);
    // Exactly one of StartBackup and Execute is shown at a time, and the entry commands follow the
    // same split.
    a.StartBackup->setVisible(s.BackupCommandsShown);
    a.Restore->setVisible(s.BackupCommandsShown);
    a.EntryRestore->setVisible(s.BackupCommandsShown);
    a.EntryRestoreTo->setVisible(s.BackupCommandsShown);
    a.Execute->setVisible(!s.BackupCommandsShown);
    a.EntryExecute->setVisible(!s.BackupCommandsShown);
    a.PopupDecrypt->setVisible(s.DecryptInMenu);
    // The tool bar's button starts the task, or stops it while it runs.
    const bool stop = s.StartShowsStop;
    a.ToolStart->setIconText(stop ? "Stop"
                                  : (s.BackupCommandsShown ? "Start Backup" : "Execute Task"));
    a.ToolStart->setIcon(ActionIcon(stop ? "process-stop" : "media-playback-start"));
    // A stop button needs Stop enabled; a start button needs either start command enabled.
    a.ToolStart->setEnabled(stop ? s.Stop : (s.StartBackup || s.Execute));
    a.EntryExecute->setEnabled(s.EntryExecute);
    a.Restore->setEnabled(s.Restore);
    a.RestoreTo->setEnabled(s.Restore);
    a.PopupDecrypt->setEnabled(s.DecryptInMenu);
}

void MainWindow::SelectionChanged() {
    TBackup* entry = Selected();
    if (entry) {
        // The task's row is kept in the options.
        options_.backupIndex = tasks_.RowOf(entry);
        log_.ShowLog(entry->Task().Log());
        // Moving to a task of type 1 hides a visible local files panel and remembers that it was
        // open; moving on to a task of another type brings it back. Backup with panel, then sync
        // (hidden, flag set), then backup shows it again and clears the flag; a panel the user
        // closed on a backup task stays closed.
        const bool sync = entry->Task().FGeneral.Type == 1;
        if (sync && local_->isVisible()) {
            localBeforeSync_ = true;
            SetLocalPanel(false);
        } else if (!sync && localBeforeSync_) {
            localBeforeSync_ = false;
            SetLocalPanel(true);
        }
    } else {
        log_.ShowNothing();
    }
    // Runs with no task too, and then empties the contents.
    LoadContents();
    UpdateCommands();
}

void MainWindow::LoadContents() {
    TBackup* entry = Selected();
    // Read again for the same task, the folders open before stay open.
    const std::vector<std::string> open =
        entry == contentsOf_ ? OpenFolders(QModelIndex()) : std::vector<std::string>();
    contentsOf_ = entry;
    // No task, or one that is not enabled, shows empty contents.
    if (!entry || !entry->Task().FGeneral.Enabled) {
        contents_.Clear();
        return;
    }
    contents_.SetContents(
        std::make_unique<TaskContents>(entry->Task(), entry->Environment(), store_));
    // Each warning from reading the contents is added to the task's log as a warning entry.
    for (const std::string& warning : contents_.Contents()->Warnings())
        entry->Task().Log().AddEntry(1, kLogWarning, warning);
    // The first top line is always opened.
    contentsView_->expand(sortedContents_.index(0, 0));
    // The encrypted archive's one line spans the columns.
    const QModelIndex first = sortedContents_.index(0, 0);
    const ContentsNode* line = ContentsModel::NodeOf(sortedContents_.mapToSource(first));
    // Set on every load, so a span left by an encrypted archive is taken off when the next
    // contents start otherwise.
    contentsView_->setFirstColumnSpanned(0, QModelIndex(),
                                         line && line->Kind == ContentsKind::EncryptedLine);
    // A path that no longer has an entry gives an invalid index and is skipped.
    for (const std::string& path : open)
        RevealLocal(path);
}

// Walks only open nodes, since the children of a closed one are not shown. With A open and B open
// inside it, the list holds B alone; with A open and nothing open inside, it holds A. Open nodes
// that are not folders are never listed themselves, but the open folders below them are.
std::vector<std::string> MainWindow::OpenFolders(const QModelIndex& parent) const {
    std::vector<std::string> open;
    for (int row = 0; row < sortedContents_.rowCount(parent); ++row) {
        const QModelIndex index = sortedContents_.index(row, 0, parent);
        const ContentsNode* node = ContentsModel::NodeOf(sortedContents_.mapToSource(index));
        if (!node || !contentsView_->isExpanded(index))
            continue;
        const std::vector<std::string> below = OpenFolders(index);
        // The deepest open folders are enough: revealing them opens the rest.
        if (below.empty() && node->Kind == ContentsKind::Folder)
            open.push_back(node->Path);
        open.insert(open.end(), below.begin(), below.end());
    }
    return open;
}

bool MainWindow::RevealLocal(const std::string& path) {
    // The path is looked up in the contents model and mapped into the sorted view.
    const QModelIndex found = sortedContents_.mapFromSource(contents_.Reveal(path));
    if (!found.isValid())
        return false;
    // Every ancestor is opened first, then the folder itself, so it ends up open and in sight.
    for (QModelIndex up = found.parent(); up.isValid(); up = up.parent())
        contentsView_->expand(up);
    contentsView_->expand(found);
    contentsView_->scrollTo(found);
    return true;
}

void MainWindow::ReloadTasks() {
    // The selection is kept by entry, not by row; when the entry is gone from the reloaded list,
    // Select leaves the selection as it is.
    const TBackup* selected = Selected();
    tasks_.Reload();
    Select(selected);
    Q_EMIT TasksChanged();
}

void MainWindow::StartTask(TBackup& entry, const std::string& syncEntry) {
    FinishNotify(entry);
    // The status line speaks of this run from its start, not of the last one.
    ShowStatus(&entry, Q(Msg("_Executing")), 1);
    // An empty name runs the whole task; otherwise only the named sync entry runs.
    if (syncEntry.empty())
        entry.StartRun();
    else
        entry.StartSyncEntry(syncEntry);
    // The row is only marked here; it is repainted on the next timer tick.
    MarkRow(entry);
}

void MainWindow::ExecuteFocused() {
    TBackup* entry = Selected();
    // The focused index is mapped through the sort proxy before its node is read.
    const QModelIndex focused = sortedContents_.mapToSource(contentsView_->currentIndex());
    const ContentsNode* node = ContentsModel::NodeOf(focused);
    if (!entry || !node)
        return;
    // "Files & Folders" stands for everything the task takes.
    const bool whole = node->Kind == ContentsKind::Branch && node->Parent &&
                       node->Parent->Children.front().get() == node;
    // The first top branch runs the whole task through an empty name; any other node runs by its
    // path.
    StartTask(*entry, whole ? std::string() : node->Path);
}

void MainWindow::StopSelected() {
    if (TBackup* entry = Selected())
        entry->StopRun();
}

void MainWindow::DeleteSelected() {
    TBackup* entry = Selected();
    if (!entry)
        return;
    // Answering No leaves the task untouched.
    if (!MessageBox::YesNo(this, Q(Msg("AppName")),
                           "Are you sure you want to delete this backup task?"))
        return;
    registry_.Delete(entry);
    ReloadTasks();
}

void MainWindow::DuplicateSelected() {
    if (TBackup* entry = Selected()) {
        // The copy is selected after the reload, so the user lands on it.
        TBackup* copy = registry_.Duplicate(*entry);
        ReloadTasks();
        Select(copy);
    }
}

void MainWindow::ImportTask() {
    const QString file =
        FileDialog::OpenFileName(this, "Import Task ...", "Kelvo Backup Task (*.kbt)");
    // A cancelled dialog returns an empty name and nothing happens.
    if (file.isEmpty())
        return;
    // A task of the same name, or a file that is no task, is refused with
    // its reason; nothing changes then.
    TBackup* imported = nullptr;
    try {
        imported = registry_.ImportTaskFile(S(file));
    } catch (const std::exception& error) {
        MessageBox::Warn(this, Q(Msg("AppName")), Q(error.what()));
        return;
    }
    ReloadTasks();
    Select(imported);
}

void MainWindow::ShowLogWindow(bool show) {
    // The first time, over this window.
    if (show && !log_.isVisible() && !logPlaced_ && isVisible()) {
        logPlaced_ = true;
        // Subtracting the log's own centre from the window's centre puts the two centres together:
        // a 640 by 420 log over a window centred at (500, 400) moves to about (181, 191). Later
        // shows keep wherever the user left it.
        log_.move(frameGeometry().center() - log_.rect().center());
    }
    log_.setVisible(show);
    actions_->ViewLog->setChecked(show);
    // The option is written only when it changes.
    if (options_.viewLog != show) {
        options_.viewLog = show;
        options_.Save();
    }
}

void MainWindow::SetLocalPanel(bool show) {
    local_->setVisible(show);
    actions_->LocalFiles->setChecked(show);
}

void MainWindow::ShowStatus(TBackup* entry, const QString& text, int code) {
    // The task's name is remembered, so a call without an entry keeps showing it and changes only
    // the text.
    if (entry)
        runningTask_ = Q(entry->Name());
    statusTask_->setText(runningTask_);
    statusText_->setText(text);
    statusCode_ = code;
    statusPicture_->setPixmap(StatusIcon(code, WarningsOnlyStatus(S(text))).pixmap(16, 16));
    // The line reads, for example, Running "Docs" - followed by the status text.
    Q_EMIT StatusLine("Running \"" + runningTask_ + "\" - " + text);
    // A status told after the run (its report) goes as the run's line.
    if (entry && !entry->Busy())
        Q_EMIT StatusLineEnded();
}

QString MainWindow::StatusText() const {
    return statusText_->text();
}

void MainWindow::MarkRow(const TBackup& entry) {
    tasks_.MarkChanged(&entry);
}

void MainWindow::Repaint() {
    tasks_.RepaintMarked();
    // What the commands depend on changes during a run without a call here
    // (the size-only pass ends, a stop is asked): they follow every repaint.
    UpdateCommands();
}

void MainWindow::RunEnded(TBackup& entry) {
    // An entry whose row is gone was deleted while it ran and is ignored.
    if (tasks_.RowOf(&entry) < 0)
        return; // deleted meanwhile
    MarkRow(entry);
    const auto pending = finishNotify_.find(&entry);
    const bool notify = pending != finishNotify_.end();
    // Each pending notice counts down one per run end, and the entry leaves the map at zero.
    if (notify && --pending.value() == 0)
        finishNotify_.erase(pending);
    // The contents are reloaded only for a notice that was pending and only when the entry is the
    // chosen task.
    if (notify && Selected() == &entry)
        LoadContents();
    // However it was started (window, schedule, tray), the run's line goes.
    if (Q(entry.Name()) == runningTask_)
        Q_EMIT StatusLineEnded();
    UpdateCommands();
}

void MainWindow::Notify(const RunNotification& notification) {
    // An empty sound name plays nothing, and a notification of kind None opens no report.
    if (!notification.Sound.empty())
        PlaySound(Q(notification.Sound));
    if (notification.Kind != NotificationKind::None)
        ReportWindow::Open(Q(notification.Caption), Q(notification.Text));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; the program is left through the Close command's ExitRequested
    // signal.
    event->ignore();
    hide();
}

// Back from the tray: the log window comes back with it when it was open.
void MainWindow::showEvent(QShowEvent* event) {
    // The base class handles the event first; the log window then comes back only when its menu
    // entry is checked and it is hidden.
    QMainWindow::showEvent(event);
    if (actions_->ViewLog->isChecked() && !log_.isVisible())
        log_.show();
}

} // namespace kelvo::ui
