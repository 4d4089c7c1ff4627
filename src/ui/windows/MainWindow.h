#pragma once

#include "bridge/RunWindow.h"
#include "engine/RunNotification.h"
#include "engine/TaskCommands.h"
#include "models/ContentsModel.h"
#include "models/ContentsSortModel.h"
#include "models/TaskListModel.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QSplitter;
class QTableView;
class QTreeView;

namespace kelvo {
class RegistryStore;
class TBackup;
class TBackups;
class TOptions;
} // namespace kelvo

namespace kelvo::ui {

class ContentsCommands;
class LocalFilesPanel;
class LogWindow;
class MainActions;

// "My Tasks": the task list with live progress, the selected task's
// contents compared with its last backup, the local files to drag into it,
// and the commands on tasks. Closing it only hides it.
class MainWindow : public QMainWindow, public RunWindow {
    Q_OBJECT
public:
    MainWindow(TBackups& registry, TOptions& options, RegistryStore& store, LogWindow& log,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    MainActions& Actions() { return *actions_; }
    TaskListModel& Tasks() { return tasks_; }
    ContentsModel& Contents() { return contents_; }
    QTableView* TaskView() const { return taskView_; }
    QTreeView* ContentsView() const { return contentsView_; }
    LocalFilesPanel* LocalPanel() const { return local_; }
    TBackup* Selected() const;
    void Select(const TBackup* entry);
    QString StatusText() const;
    int StatusCode() const { return statusCode_; }

    // The registry gained, lost or replaced entries.
    void ReloadTasks();
    // Reads the selected task's contents again.
    void LoadContents();
    // Opens the contents view down to a local path of the task and shows it.
    bool RevealLocal(const std::string& path);
    void UpdateCommands() override;
    // Starts the task as the user does: its end reloads the contents.
    // Starts the task's run with the finish notification: a backup or a
    // whole synchronization, or the synchronization of one entry of it.
    void StartTask(TBackup& entry, const std::string& syncEntry = {});
    // "&Execute": the synchronization of the focused entry of the contents.
    void ExecuteFocused();
    // The entry's next run ends with the contents read again.
    void FinishNotify(const TBackup& entry) { ++finishNotify_[&entry]; }
    ContentsCommands& EntryCommands() { return *entryCommands_; }
    void ShowLogWindow(bool show);

    // The run's side (window thread; GuiRunHost carries the calls here).
    QWidget* QuestionParent() override { return this; }
    void ShowStatus(TBackup* entry, const QString& text, int code) override;
    void MarkRow(const TBackup& entry) override;
    void RunEnded(TBackup& entry) override;
    void Notify(const RunNotification& notification) override;

Q_SIGNALS:
    // "New Backup" (false) or "New Synchronize" (true).
    void NewTaskRequested(bool synchronization);
    void EditTaskRequested(TBackup* entry);
    // "Restore ..." and "Restore To ..." on the selected task (none from
    // elsewhere): the restore window.
    void RestoreRequested(TBackup* entry, bool restoreTo);
    // "Decrypt Archive": the decryption tool, for the selected task if any.
    void DecryptRequested(TBackup* entry);
    void OptionsRequested();
    void ExitRequested();
    void WelcomeRequested();
    void AboutRequested();
    void HelpRequested(const QString& topic);
    void UrlFileRequested(const QString& name);
    // The tray's run menu must follow.
    void TasksChanged();
    // The welcome window's status line: a run's text, and its end.
    void StatusLine(const QString& text);
    void StatusLineEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildViews();
    // The local paths of the deepest folders open in the contents view.
    std::vector<std::string> OpenFolders(const QModelIndex& parent) const;
    // A pane with its title above the widgets.
    QWidget* TitledPane(const QString& title, std::initializer_list<QWidget*> widgets);
    void BuildStatusBar();
    void Connect();
    void SelectionChanged();
    void ApplyStates(const TaskCommandStates& states);
    TaskSelection CurrentSelection() const;
    void StopSelected();
    void DeleteSelected();
    void DuplicateSelected();
    void ImportTask();
    void SetLocalPanel(bool show);
    void Repaint();
    // Runs a user command; an error it raises is shown, never dropped.
    template <typename Command> void Guarded(Command command);

    TBackups& registry_;
    TOptions& options_;
    RegistryStore& store_;
    LogWindow& log_;
    TaskListModel tasks_;
    ContentsModel contents_;
    ContentsSortModel sortedContents_;
    MainActions* actions_;
    ContentsCommands* entryCommands_;
    QTableView* taskView_;
    QTreeView* contentsView_;
    LocalFilesPanel* local_;
    QSplitter* lower_;
    QLabel* statusTask_;
    QLabel* statusText_;
    QLabel* statusPicture_;
    int statusCode_ = 0;
    QString runningTask_;
    std::optional<TaskCommandStates> applied_; // the commands' states shown
    QTimer repaint_;
    bool logPlaced_ = false;
    bool localBeforeSync_ = false; // the panel was open when a synchronization was selected
    // Runs started by the user and not yet ended, per entry: a late end of
    // one run never uses up the notice of the next.
    QHash<const TBackup*, int> finishNotify_;
    const TBackup* contentsOf_ = nullptr; // the task whose contents are shown
};

} // namespace kelvo::ui
