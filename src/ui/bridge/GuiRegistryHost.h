#pragma once

#include "app/TaskRegistryHost.h"

#include <functional>

namespace kelvo::ui {

// The task registry's changes, as the desktop follows them: the task list,
// the contents view, the tray's run menu, the scheduler's watches and the
// logon entry.
class GuiRegistryHost : public TaskRegistryHost {
public:
    std::function<void(TBackup*)> Shown;  // a row was added or replaced
    std::function<void()> Removed;        // a row goes away
    std::function<void()> StartupChanged; // the logon entry must follow
    std::function<void()> MonitorsChanged;
    std::function<void()> Cleared;
    std::function<bool(TBackup&, const TaskEditRequest&)> Edit; // opens the task's editor

    void ShowEntry(TBackup& entry) override { Call(Shown, &entry); }
    void RemoveEntry(TBackup&) override { Call(Removed); }
    void StartupTasksChanged() override { Call(StartupChanged); }
    void FolderMonitorsChanged() override { Call(MonitorsChanged); }
    void ContentsCleared() override { Call(Cleared); }
    bool EditTask(TBackup& entry, const TaskEditRequest& request) override {
        return Edit && Edit(entry, request);
    }

private:
    template <typename Function, typename... Args> static void Call(Function& f, Args... args) {
        if (f)
            f(args...);
    }
};

} // namespace kelvo::ui
