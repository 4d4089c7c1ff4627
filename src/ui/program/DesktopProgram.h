#pragma once

#include "app/Options.h"
#include "bridge/GuiRegistryHost.h"
#include "schedule/Scheduler.h"
#include "sources/KelvoPlugin.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

class QSessionManager;

namespace kelvo {
class RunHost;
class FolderMonitor;
class ShutdownWatch;
class TBackups;
} // namespace kelvo

namespace kelvo::ui {

class AnnouncementsWindow;
class GuiRunHost;
class LogWindow;
class MainWindow;
class TaskEditors;
class TaskFilesWatch;
class TrayIcon;
class WelcomeWindow;

// The resident program: its start in a fixed order, its windows and
// long-lived objects, the scheduler's timers, and the ways it ends.
class DesktopProgram : public QObject {
    Q_OBJECT
public:
    explicit DesktopProgram(std::vector<std::string> arguments);
    ~DesktopProgram() override;

    // Everything up to the running message loop; false when the program is
    // to end at once (a refused password).
    bool Start();

    void ShowWelcome();
    void ShowTasks();
    // "Close" and "Exit": end, or keep running in the background while a
    // task is scheduled or busy.
    void Exit();
    // The tray's "Shutdown": asks about a busy task, stops it and ends.
    void Shutdown();
    // The desktop session is ending: answers whether it may end now.
    bool SessionEnding();

    MainWindow& Main() { return *main_; }
    WelcomeWindow& Welcome() { return *welcome_; }
    LogWindow& Log() { return *log_; }
    // Made when the welcome window is first shown; none before.
    AnnouncementsWindow* News() { return news_.get(); }
    TrayIcon& Tray() { return *tray_; }
    TBackups& Registry() { return *registry_; }
    // The runs' host: questions and progress reach the windows through it.
    RunHost& Host();
    Scheduler& Schedule() { return *scheduler_; }
    TOptions& Options() { return *options_; }
    // Whether the program ends when the runs under way have ended.
    bool EndsWhenIdle() const { return endWhenIdle_; }

Q_SIGNALS:
    // The program ends now.
    void Ending();

private:
    void CreateWindows();
    void ConnectWindows();
    void ConnectRegistry();
    bool AskProgramPassword();
    void LoadTasks();
    void StartScheduler();
    void ShowTray();
    void StopAllAndQuit();
    void Quit();
    void QuitWhenIdle();
    void About();
    void NewTask(bool synchronization, bool offerRun);
    void EditTask(TBackup* entry);
    void OpenRestore(TBackup* entry, bool restoreTo);
    void OpenDecrypt(TBackup* entry);
    void EditOptions(int page);
    void Help(const QString& topic);
    void UrlFile(const QString& name);
    void TellAFriend();

    std::vector<std::string> arguments_;
    std::unique_ptr<TOptions> options_;
    TKelvoPluginsCollection plugins_;
    GuiRegistryHost registryHost_;
    SchedulerHost schedulerHost_;
    std::unique_ptr<LogWindow> log_;
    std::unique_ptr<WelcomeWindow> welcome_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<GuiRunHost> runHost_;
    std::unique_ptr<TBackups> registry_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<FolderMonitor> monitor_;
    std::unique_ptr<ShutdownWatch> shutdownWatch_;
    std::unique_ptr<TaskFilesWatch> taskFiles_;
    std::unique_ptr<TaskEditors> editors_;
    std::unique_ptr<AnnouncementsWindow> news_;
    QTimer timed_, changes_, shutdownTicks_, idleCheck_;
    bool endWhenIdle_ = false;
};

} // namespace kelvo::ui
