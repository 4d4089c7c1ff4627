/*
 * Opens the backup or synchronization editor for a registry entry as a modal dialog, filling its
 * setup from the registry, the options, the startup settings and the plug-ins. Edit gives a
 * wizard's new task its defaults and picks the editor. EditBackup and EditSync each build a setup,
 * run the editor modally and return whether it ended with OK. The owner sets Parent and
 * OpenOptions beforehand; the editors' links to the mask and connection lists reach the options
 * dialog only through OpenOptions and do nothing while it is empty.
 */
#include "program/TaskEditors.h"

#include "app/FtpConnections.h"
#include "app/Options.h"
#include "app/StartupSettings.h"
#include "dialogs/ModalRun.h"
#include "editors/OptionsForm.h"
#include "editors/TaskEditorRules.h"
#include "engine/Backups.h"
#include "forms/BackupEditor.h"
#include "forms/SyncTaskEditor.h"
#include "platform/DiscWriter.h"
#include "task/KBT.h"

#include <QApplication>

namespace kelvo::ui {

namespace {

// True only when a disc writer can be made, its layer reports ready and a disc device is chosen
// for it; the writer is released when this returns.
bool WriterFound() {
    const std::unique_ptr<DiscWriter> writer = MakeDiscWriter();
    return writer && writer->LayerReady() && !ChosenDiscDevice(*writer).empty();
}

} // namespace

TaskEditors::TaskEditors(TBackups& registry, TOptions& options,
                         const TKelvoPluginsCollection& plugins, RegistryStore& store)
    : registry_(registry), options_(options), plugins_(plugins), store_(store) {}

bool TaskEditors::Edit(TBackup& entry, const TaskEditRequest& request) {
    // Reset first, so that a sync edit or a cancelled edit never reports the previous editor's
    // "Start backup now".
    startNow_ = false;
    const bool wizard = request.EditMode == TaskEditRequest::Mode::Wizard;
    // A new task starts as the command line's does: no compression,
    // replaced with incremental copies, or the lists' defaults.
    if (wizard) {
        KBT& task = entry.Task();
        // Wizard only: the task gets the new-task defaults, keeping the name and destination
        // folder it already carries.
        TaskEditorRules::StartNewTask(task, request.Synchronization, task.FGeneral.Name,
                                      task.FDestination.Folder.FullName());
    }
    return request.Synchronization ? EditSync(entry, wizard) : EditBackup(entry, wizard);
}

bool TaskEditors::EditBackup(TBackup& entry, bool wizard) {
    BackupEditorSetup setup;
    setup.Wizard = wizard;
    setup.Existing = !wizard;
    setup.Options = &options_;
    // An existing task may keep its own name; a new one is not listed yet.
    for (const auto& other : registry_.Items())
        if (other.get() != &entry) {
            setup.OtherNames.push_back(other->Task().FGeneral.Name);
            // These pointers refer to tasks the registry holds; the editor that reads them is
            // local and ends within this method.
            setup.OtherTasks.push_back(&other->Task());
        }
    const StartupSettings& startup = CurrentStartup();
    setup.Destination.LocalFolder = startup.BackupFolder;
    setup.Destination.ConnectionsFile = startup.InstallPath + FtpConnections::kFileName;
    setup.Destination.StallSeconds = options_.StallTimeout;
    // The wait cursor shows while WriterFound probes for a disc writer, and it is restored before
    // the editor opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setup.Destination.DiscWriter = WriterFound();
    QApplication::restoreOverrideCursor();
    setup.Source.Plugins = &plugins_;
    setup.Source.Registry = &store_;
    setup.Source.Options = &options_;
    // Each link opens the options dialog at its own page. The lambdas read OpenOptions when
    // clicked, so they use whatever callback is set at that moment.
    setup.Source.EditMaskLists = [this] {
        if (OpenOptions)
            OpenOptions(OptionsForm::kMasks);
    };
    setup.Destination.EditConnections = [this] {
        if (OpenOptions)
            OpenOptions(OptionsForm::kFtpConnections);
    };
    // Unlike the links, this copies the callback as it is now.
    setup.OpenOptions = OpenOptions;
    BackupEditor editor(entry.Task(), std::move(setup), Parent);
    const bool ok = ModalRun::Exec(editor);
    // StartNow is asked only of an accepted editor, so Cancel never starts a run.
    startNow_ = ok && editor.StartNow();
    return ok;
}

bool TaskEditors::EditSync(TBackup& entry, bool wizard) {
    SyncEditorSetup setup;
    setup.Wizard = wizard;
    // Unlike the backup editor, every task's name is listed, the edited one included; EditedName
    // marks the editor's own task and stays empty for a new one.
    for (const auto& other : registry_.Items())
        setup.TaskNames.push_back(other->Task().FGeneral.Name);
    if (!wizard)
        setup.EditedName = entry.Task().FGeneral.Name;
    const StartupSettings& startup = CurrentStartup();
    setup.Folders.BackupFolder = startup.BackupFolder;
    setup.Folders.ConnectionsFile = startup.InstallPath + FtpConnections::kFileName;
    setup.Folders.ListFolder = options_.OptionsFolder;
    setup.Folders.StallSeconds = options_.StallTimeout;
    setup.Folders.EditConnections = [this] {
        if (OpenOptions)
            OpenOptions(OptionsForm::kFtpConnections);
    };
    setup.Folders.EditMaskLists = [this] {
        if (OpenOptions)
            OpenOptions(OptionsForm::kMasks);
    };
    SyncTaskEditor editor(entry.Task(), std::move(setup), Parent);
    return ModalRun::Exec(editor);
}

} // namespace kelvo::ui
