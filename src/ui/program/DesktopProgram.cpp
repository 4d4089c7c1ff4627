/*
 * Runs the desktop program. Start sets the startup settings, loads plugins and options, builds the
 * windows and the task registry, asks for the program password, loads the tasks, starts the
 * scheduler's timers and folder monitor, and then shows the tray and the welcome window. Signals
 * from the main, welcome and tray windows go to the methods here, and the registry reaches the
 * main window through registryHost_ callbacks. The program ends through Quit, either at once or
 * after QuitWhenIdle has waited until no task is busy.
 */
#include "program/DesktopProgram.h"

#include "app/HelpTopics.h"
#include "app/InternetShortcuts.h"
#include "app/StartupSettings.h"
#include "bridge/GuiRunHost.h"
#include "bridge/WindowThread.h"
#include "desktop/Browser.h"
#include "desktop/Icons.h"
#include "desktop/TrayIcon.h"
#include "dialogs/AskPasswordDialog.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "engine/Backups.h"
#include "forms/OptionsDialog.h"
#include "log/MessageTable.h"
#include "platform/AutostartEntry.h"
#include "platform/FolderMonitor.h"
#include "platform/RegistryStore.h"
#include "platform/SessionControl.h"
#include "platform/ShutdownWatch.h"
#include "program/QtText.h"
#include "program/TaskEditors.h"
#include "program/TaskFilesWatch.h"
#include "restore/DecryptTool.h"
#include "restoring/DecryptDialog.h"
#include "restoring/RestoreDialog.h"
#include "schedule/LogonEntryRule.h"
#include "windows/AboutWindow.h"
#include "windows/AnnouncementsWindow.h"
#include "windows/LogWindow.h"
#include "windows/MainWindow.h"
#include "windows/WelcomeWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QUrl>
#include <iostream>
#include <thread>

namespace kelvo::ui {

namespace {

// The caption used as the title of every message box here.
QString AppName() {
    return Q(Msg("AppName"));
}

} // namespace

DesktopProgram::DesktopProgram(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {}

DesktopProgram::~DesktopProgram() {
    // Releases the shutdown watch and stops the folder monitor before the members are destroyed.
    shutdownWatch_.reset();
    if (monitor_)
        monitor_->Stop();
    TDebug::SetObserver(nullptr);
}

bool DesktopProgram::Start() {
    // Closing a window only hides it, and the program keeps running from the tray with no window
    // shown; without this, hiding the last window would end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName("Kelvo Backup");
    // Every window shows the program's picture (the log and the reports too).
    QApplication::setWindowIcon(ProgramIcon());
    // Set first, because every later step reads CurrentStartup().
    CurrentStartup() = StartupSettings::Establish(arguments_, TheRegistry());
    const StartupSettings& startup = CurrentStartup();
    plugins_.LoadFolders(PluginFolders(startup.InstallPath), TheRegistry());
    // Options must exist before CreateWindows, which reads them.
    options_ =
        std::make_unique<TOptions>(startup.InstallPath, startup.LogonUser, TheAutostartEntry());
    CreateWindows();
    // Asked after the windows exist but before any task is loaded; a refusal returns with no tasks
    // and no scheduler.
    if (!AskProgramPassword())
        return false;
    // This blocks the window thread for four seconds before the tasks load.
    if (startup.Switches.LogonStart)
        std::this_thread::sleep_for(std::chrono::seconds(4)); // lets the logon settle
    LoadTasks();
    if (!options_->Minimize && options_->viewLog)
        main_->ShowLogWindow(true);
    StartScheduler();
    // At a logon start, the startup tasks run before the tray or the welcome window appears.
    if (startup.Switches.LogonStart) {
        scheduler_->RunStartupTasks();
        // Started only for the start-up tasks: end when they have ended,
        // never in the middle of one.
        if (!options_->WindowsStartup) {
            // The program then ends without a tray or a welcome window once the runs are over.
            QuitWhenIdle();
            return true;
        }
    }
    ShowTray();
    if (!startup.Switches.Startup)
        ShowWelcome();
    return true;
}

void DesktopProgram::CreateWindows() {
    // The creation order follows the references: the log window before the main window that takes
    // *log_, and the registry before the main window, the tray and the editors.
    log_ = std::make_unique<LogWindow>();
    log_->SetShowTimeStamp(options_->ShowTimeStamp);
    welcome_ = std::make_unique<WelcomeWindow>();
    TaskEnvironment environment{CurrentStartup().TasksFolder,
                                {options_->LimitLog, options_->LimitLogSize}};
    environment.Options = options_.get();
    environment.Plugins = &plugins_;
    // The registry exists (empty) before the window that lists it; its
    // tasks are loaded after the password.
    registry_ = std::make_unique<TBackups>(CurrentStartup().InstallPath, CurrentStartup().LogonUser,
                                           environment, registryHost_, options_.get());
    main_ = std::make_unique<MainWindow>(*registry_, *options_, TheRegistry(), *log_);
    runHost_ = std::make_unique<GuiRunHost>(*main_);
    tray_ = std::make_unique<TrayIcon>(*registry_);
    editors_ = std::make_unique<TaskEditors>(*registry_, *options_, plugins_, TheRegistry());
    editors_->Parent = main_.get();
    // The wiring comes last, since it needs every object above.
    ConnectWindows();
    ConnectRegistry();
}

void DesktopProgram::ConnectWindows() {
    MainWindow* main = main_.get();
    WelcomeWindow* welcome = welcome_.get();
    connect(main, &MainWindow::ExitRequested, this, &DesktopProgram::Exit);
    connect(main, &MainWindow::WelcomeRequested, this, &DesktopProgram::ShowWelcome);
    connect(main, &MainWindow::AboutRequested, this, &DesktopProgram::About);
    connect(main, &MainWindow::HelpRequested, this, &DesktopProgram::Help);
    connect(main, &MainWindow::UrlFileRequested, this, &DesktopProgram::UrlFile);
    connect(main, &MainWindow::TasksChanged, tray_.get(), &TrayIcon::RebuildRunMenu);
    connect(main, &MainWindow::StatusLine, welcome, &WelcomeWindow::SetStatus);
    connect(main, &MainWindow::StatusLineEnded, welcome, &WelcomeWindow::StatusEnded);
    connect(welcome, &WelcomeWindow::TasksRequested, this, &DesktopProgram::ShowTasks);
    connect(welcome, &WelcomeWindow::HelpRequested, this, &DesktopProgram::Help);
    connect(welcome, &WelcomeWindow::AboutRequested, this, &DesktopProgram::About);
    connect(welcome, &WelcomeWindow::UrlFileRequested, this, &DesktopProgram::UrlFile);
    connect(welcome, &WelcomeWindow::TellAFriendRequested, this, &DesktopProgram::TellAFriend);
    connect(welcome, &WelcomeWindow::ExitRequested, this, &DesktopProgram::Exit);
    // The first showing of the welcome window writes the uninstall shortcut and creates the
    // announcements window.
    connect(welcome, &WelcomeWindow::FirstShown, this, [this] {
        WriteUninstallShortcut(CurrentStartup().InstallPath, CurrentStartup().LanguageId);
        // The announcements, asked for in the background once a run.
        news_ =
            std::make_unique<AnnouncementsWindow>(CurrentStartup().InstallPath, options_->NewsURL);
        news_->Fetch();
    });
    // Does nothing until FirstShown has created news_.
    connect(welcome, &WelcomeWindow::NewsRequested, this, [this] {
        if (news_) {
            news_->show();
            news_->raise();
        }
    });
    // A synchronization task from the main window is not offered a run; a backup task is.
    connect(main, &MainWindow::NewTaskRequested, this, [this](bool sync) { NewTask(sync, !sync); });
    connect(main, &MainWindow::EditTaskRequested, this, &DesktopProgram::EditTask);
    connect(main, &MainWindow::OptionsRequested, this, [this] { EditOptions(0); });
    connect(welcome, &WelcomeWindow::OptionsRequested, this, [this] { EditOptions(0); });
    editors_->OpenOptions = [this](int page) { EditOptions(page); };
    connect(welcome, &WelcomeWindow::BackupRequested, this, [this] { NewTask(false, true); });
    connect(welcome, &WelcomeWindow::RestoreRequested, this,
            [this] { OpenRestore(nullptr, false); });
    connect(main, &MainWindow::RestoreRequested, this, &DesktopProgram::OpenRestore);
    connect(main, &MainWindow::DecryptRequested, this, &DesktopProgram::OpenDecrypt);
    TrayIcon* tray = tray_.get();
    connect(tray, &TrayIcon::OpenRequested, this, &DesktopProgram::ShowWelcome);
    // A busy task is not started a second time from the tray.
    connect(tray, &TrayIcon::RunRequested, this, [main](TBackup* entry) {
        if (!entry->Busy())
            main->StartTask(*entry);
    });
    // scheduler_ is created in StartScheduler, and Start shows the tray only after that.
    connect(tray, &TrayIcon::RunAllRequested, this, [this] { scheduler_->RunAll(); });
    connect(tray, &TrayIcon::HelpRequested, this, [this] { Help(help::kWelcome); });
    connect(tray, &TrayIcon::ShutdownRequested, this, &DesktopProgram::Shutdown);
}

void DesktopProgram::ConnectRegistry() {
    MainWindow* main = main_.get();
    // The reload is queued, so it runs later from the event loop of the main window's thread
    // rather than inside the registry's call.
    registryHost_.Shown = [main](TBackup*) {
        QMetaObject::invokeMethod(main, &MainWindow::ReloadTasks, Qt::QueuedConnection);
    };
    registryHost_.Removed = [main] {
        QMetaObject::invokeMethod(main, &MainWindow::ReloadTasks, Qt::QueuedConnection);
    };
    // The logon entry is recomputed from the tasks and options whenever a task's startup setting
    // changes.
    registryHost_.StartupChanged = [this] { ApplyLogonEntryRule(*registry_, *options_); };
    // Folder monitors are registered again only once monitor_ exists.
    registryHost_.MonitorsChanged = [this] {
        if (monitor_)
            scheduler_->RegisterFolderMonitors(*monitor_);
    };
    registryHost_.Cleared = [main] { main->Contents().Clear(); };
    // Task editing goes to the editors, and their result is returned to the registry.
    registryHost_.Edit = [this](TBackup& entry, const TaskEditRequest& request) {
        return editors_->Edit(entry, request);
    };
}

// A new task from the editor's wizard; from the welcome window, the user
// may run it at once.
void DesktopProgram::NewTask(bool synchronization, bool offerRun) {
    TBackup* made = nullptr;
    try {
        // A failure to create the task is shown over whichever window is visible, and nothing else
        // happens.
        made = synchronization ? registry_->NewSyncTask() : registry_->NewBackupTask();
    } catch (const std::exception& error) {
        MessageBox::Warn(main_->isVisible() ? static_cast<QWidget*>(main_.get()) : welcome_.get(),
                         AppName(), Q(error.what()));
        return;
    }
    // A null task means the wizard made none.
    if (!made)
        return;
    main_->ReloadTasks();
    main_->Select(made);
    QWidget* over = main_->isVisible() ? static_cast<QWidget*>(main_.get()) : welcome_.get();
    // Saying yes brings up the task list and starts the new task there.
    if (offerRun &&
        MessageBox::YesNo(over, AppName(), "Would you like to run the backup task now?")) {
        ShowTasks();
        main_->StartTask(*made);
    }
}

// The options, over the window that asked; what they change takes effect
// at once.
void DesktopProgram::EditOptions(int page) {
    // A modal window that is open, such as a task editor calling OpenOptions, becomes the parent;
    // otherwise the main window if visible, else the welcome window.
    QWidget* over = QApplication::activeModalWidget();
    if (!over)
        over = main_->isVisible() ? static_cast<QWidget*>(main_.get()) : welcome_.get();
    OptionsDialog dialog(*options_, page, over);
    // The dialog asks whether any task runs at startup; the check returns true at the first task
    // that does.
    dialog.AnyStartupTask = [this] {
        for (const auto& entry : registry_->Items())
            if (RunsAtStartup(entry->Task().FGeneral))
                return true;
        return false;
    };
    // On cancel, none of the settings below are applied.
    if (!ModalRun::Exec(dialog))
        return;
    log_->SetShowTimeStamp(options_->ShowTimeStamp);
    registry_->SetLogLimit({options_->LimitLog, options_->LimitLogSize});
    ApplyLogonEntryRule(*registry_, *options_);
    // scheduler_ may not exist yet, and a wait of 0 minutes ends any wait now in progress.
    if (options_->WaitXMinutes == 0 && scheduler_)
        scheduler_->EndWait();
}

RunHost& DesktopProgram::Host() {
    return *runHost_;
}

// The restore window, over the window that asked; for a task of the list,
// its contents are read again after it (what its backup holds may differ).
void DesktopProgram::OpenRestore(TBackup* entry, bool restoreTo) {
    QWidget* over = main_->isVisible() ? static_cast<QWidget*>(main_.get()) : welcome_.get();
    RestoreDialog dialog(*registry_, *runHost_, entry, over);
    if (restoreTo)
        dialog.FocusRestoreTo();
    ModalRun::Exec(dialog);
    main_->ReloadTasks();
    if (entry)
        main_->Select(entry);
    main_->LoadContents();
}

// The decryption tool, its input the selected task's newest container when
// it keeps them.
void DesktopProgram::OpenDecrypt(TBackup* entry) {
    // With no task, the tool opens with an empty input.
    const QString input = entry ? Q(DecryptInputFor(entry->Task())) : QString();
    DecryptDialog dialog(input, main_.get());
    ModalRun::Exec(dialog);
}

void DesktopProgram::EditTask(TBackup* entry) {
    // A task that is running is not opened for editing.
    if (entry->Busy())
        return;
    // No planned run starts while its task is being changed.
    timed_.stop();
    changes_.stop();
    bool saved = false;
    // A save that failed (a full disk) is told, and the editor opens again
    // with the edits.
    for (;;)
        try {
            // TaskNotSaved repeats the loop after the warning; a normal return, saved or
            // cancelled, leaves it.
            saved = registry_->EditProperties(*entry);
            break;
        } catch (const TaskNotSaved& error) {
            MessageBox::Warn(main_.get(), AppName(), Q(error.what()));
        }
    // Both schedule timers run again whether or not the task was saved.
    timed_.start();
    changes_.start();
    if (saved) {
        main_->ReloadTasks();
        main_->Select(entry);
        // The editor may ask for the saved task to start at once.
        if (editors_->StartNowChosen())
            main_->StartTask(*entry);
    }
    main_->LoadContents();
}

bool DesktopProgram::AskProgramPassword() {
    // With no password set, the prompt is skipped.
    if (options_->Password.empty())
        return true;
    AskPasswordDialog prompt(options_->Password, options_->PasswordHint);
    return prompt.exec() == QDialog::Accepted;
}

void DesktopProgram::LoadTasks() {
    // Every task's runs, also of tasks made or reloaded later, report here.
    registry_->SetRunHost(runHost_.get());
    registry_->LoadProject(false);
    if (!registry_->ProjectDamage().empty())
        MessageBox::Warn(nullptr, AppName(), Q(registry_->ProjectDamage()));
    main_->ReloadTasks();
    // A stored index outside the list selects nothing: for example, backupIndex 3 with two tasks.
    const int row = static_cast<int>(options_->backupIndex);
    if (row >= 0 && row < static_cast<int>(registry_->Items().size()))
        main_->Select(registry_->Items()[row].get());
    // Watches the folder of the per-user project file, cut at its last '/', and the tasks folder.
    // Without a '/' the whole path is kept.
    const std::string project = registry_->PerUserProjectFile();
    taskFiles_ = std::make_unique<TaskFilesWatch>(
        std::vector<std::string>{project.substr(0, project.rfind('/')),
                                 registry_->Environment().TasksFolder},
        [this] {
            // Changes to the files are ignored while the registry is not following them.
            if (!registry_->FollowChanges())
                return;
            main_->ReloadTasks();
            main_->LoadContents();
        });
}

void DesktopProgram::StartScheduler() {
    scheduler_ = std::make_unique<Scheduler>(*registry_, SystemClock(), schedulerHost_,
                                             options_->WaitXMinutes);
    // Timed schedules are checked every 5 seconds and change-based ones every 15 seconds.
    timed_.setInterval(5000);
    connect(&timed_, &QTimer::timeout, this, [this] { scheduler_->TimeSchedule(); });
    timed_.start();
    changes_.setInterval(15000);
    connect(&changes_, &QTimer::timeout, this, [this] { scheduler_->ChangeSchedule(); });
    changes_.start();
    // The 100 ms shutdown ticks start only from SessionEnding and stop when ShutdownTick returns
    // false.
    shutdownTicks_.setInterval(100);
    connect(&shutdownTicks_, &QTimer::timeout, this, [this] {
        if (!scheduler_->ShutdownTick())
            shutdownTicks_.stop();
    });
    monitor_ = MakeFolderMonitor();
    scheduler_->RegisterFolderMonitors(*monitor_);
    // The session manager's request to end the session is cancelled when SessionEnding refuses it.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!SessionEnding())
            manager.cancel();
    });
    // The session manager's own notice of a shut-down, where there is one.
    if (!PowerActionsDisabled())
        shutdownWatch_ = WatchForShutdown([this] {
            // Each scheduler call goes through OnWindowThread, and the callback itself waits in
            // 100 ms steps until no task is busy.
            OnWindowThread(this, [this] { scheduler_->RunShutdownTasks(); });
            while (OnWindowThread(this, [this] { return scheduler_->AnyTaskBusy(); }))
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
}

void DesktopProgram::ShowTray() {
    // When the tray cannot be shown, the notice goes to standard error and to the welcome window's
    // status line.
    if (tray_->Show())
        return;
    const QString notice = "The desktop has no notification area: start Kelvo Backup again to "
                           "bring its windows back.";
    std::cerr << S(notice) << std::endl;
    welcome_->SetStatus(notice);
}

void DesktopProgram::ShowWelcome() {
    welcome_->showNormal();
    welcome_->raise();
    welcome_->activateWindow();
}

void DesktopProgram::ShowTasks() {
    main_->showNormal();
    main_->raise();
    main_->activateWindow();
}

void DesktopProgram::Exit() {
    // With tasks scheduled or running, Exit only hides the windows and the program stays in the
    // tray.
    if (!scheduler_->AnyTaskScheduledOrBusy()) {
        Quit();
        return;
    }
    main_->hide();
    welcome_->hide();
    log_->hide();
}

void DesktopProgram::Shutdown() {
    // The question is asked only while a task is running, and answering no leaves everything as it
    // was.
    if (scheduler_->AnyTaskBusy() &&
        !MessageBox::YesNo(nullptr, AppName(), Q(Scheduler::ShutdownQuestion()), true))
        return;
    StopAllAndQuit();
}

void DesktopProgram::StopAllAndQuit() {
    // Stops every running task, then waits for the runs to end before quitting.
    for (const auto& entry : registry_->Items())
        if (entry->Busy())
            entry->StopRun();
    QuitWhenIdle();
}

void DesktopProgram::QuitWhenIdle() {
    if (endWhenIdle_)
        return; // already waiting: a second Shutdown must not end it twice
    endWhenIdle_ = true;
    // The runs end on their threads; their last calls still reach the
    // windows, so the loop keeps turning until they are done.
    idleCheck_.setInterval(100);
    connect(&idleCheck_, &QTimer::timeout, this, [this] {
        if (!scheduler_->AnyTaskBusy()) {
            idleCheck_.stop();
            Quit();
        }
    });
    idleCheck_.start();
}

void DesktopProgram::Quit() {
    // Ending is emitted before the event loop is left.
    Q_EMIT Ending();
    // Not quit(): that first asks every window to close, and ours refuse
    // (closing them only hides them).
    QCoreApplication::exit(0);
}

bool DesktopProgram::SessionEnding() {
    try {
        // The scheduler decides whether the session may end, and it may ask the user through this
        // question.
        const bool allow = scheduler_->EndOfSession([this] {
            return MessageBox::YesNo(welcome_.get(), AppName(), Q(Scheduler::SessionEndQuestion()),
                                     true);
        });
        // The shutdown ticks start whatever the answer was.
        shutdownTicks_.start();
        return allow;
    } catch (const std::exception&) {
        // If the scheduler throws, the session is allowed to end.
        return true;
    }
}

void DesktopProgram::About() {
    AboutWindow about(main_->isVisible() ? static_cast<QWidget*>(main_.get()) : welcome_.get());
    connect(&about, &AboutWindow::UrlFileRequested, this, &DesktopProgram::UrlFile);
    connect(&about, &AboutWindow::HelpRequested, this, &DesktopProgram::Help);
    // Modal; its links and help requests go to UrlFile and Help while it is open.
    about.exec();
}

void DesktopProgram::Help(const QString& topic) {
    // Failure to open the help pages is reported in a message box with no parent.
    if (!Browser::OpenHelp(topic))
        MessageBox::Warn(nullptr, AppName(), "The help pages cannot be found.");
}

void DesktopProgram::UrlFile(const QString& name) {
    if (!Browser::OpenUrlFile(name))
        MessageBox::Warn(nullptr, AppName(), name + " cannot be opened.");
}

void DesktopProgram::TellAFriend() {
    // Opens a mail with the percent-encoded subject and body and no recipient.
    Browser::Open(QUrl("mailto:?subject=" + QUrl::toPercentEncoding("Kelvo Backup") + "&body=" +
                       QUrl::toPercentEncoding("I keep my files safe with Kelvo Backup: "
                                               "backups and folder synchronization for the "
                                               "desktop. Have a look!")));
}

} // namespace kelvo::ui
