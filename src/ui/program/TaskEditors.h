#pragma once

#include "app/TaskRegistryHost.h"

#include <QObject>
#include <functional>

class QWidget;

namespace kelvo {
class RegistryStore;
class TBackup;
class TBackups;
class TKelvoPluginsCollection;
class TOptions;
} // namespace kelvo

namespace kelvo::ui {

// Opens a task's editor when the registry asks for it (a new task, an
// edit), with what the editor needs of the program: the other tasks, the
// options, the plug-ins, the registry, the drives and the disc writer.
class TaskEditors {
public:
    TaskEditors(TBackups& registry, TOptions& options, const TKelvoPluginsCollection& plugins,
                RegistryStore& store);

    // The registry's request; true when the editor ended with OK.
    bool Edit(TBackup& entry, const TaskEditRequest& request);
    // The last editor ended with "Start backup now".
    bool StartNowChosen() const { return startNow_; }
    // The window editors open over.
    QWidget* Parent = nullptr;
    // The options dialog, at the masks' page or at the first.
    std::function<void(int page)> OpenOptions;

private:
    bool EditBackup(TBackup& entry, bool wizard);
    bool EditSync(TBackup& entry, bool wizard);

    TBackups& registry_;
    TOptions& options_;
    const TKelvoPluginsCollection& plugins_;
    RegistryStore& store_;
    bool startNow_ = false;
};

} // namespace kelvo::ui
