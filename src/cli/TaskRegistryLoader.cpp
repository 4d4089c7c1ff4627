/*
 * Loads the installation's options and task registry the way the program does at start, but only
 * for a command line. The options come first, built from the startup's install path and logon user
 * and the autostart entry. Next come the plug-in descriptors, then a TBackups that shares the
 * host, the options and an environment pointing at the plug-ins. Last the project is loaded; load
 * problems and project damage are printed to standard error without stopping.
 */
#include "TaskRegistryLoader.h"

#include "app/StartupSettings.h"
#include "platform/AutostartEntry.h"
#include "platform/RegistryStore.h"

#include <iostream>

namespace kelvo::cli {

LoadedRegistry::LoadedRegistry()
    : options(CurrentStartup().InstallPath, CurrentStartup().LogonUser, TheAutostartEntry()) {
    const StartupSettings& startup = CurrentStartup();
    plugins.LoadFolders(PluginFolders(startup.InstallPath), TheRegistry());
    // The log limits come from options, which the initializer list has already built.
    TaskEnvironment environment{startup.TasksFolder, {options.LimitLog, options.LimitLogSize}};
    // TBackups keeps this pointer, so plugins must outlive backups; the member order in
    // LoadedRegistry destroys backups first.
    environment.Plugins = &plugins;
    // A command's loading is no news for the tasks' logs (the desktop
    // program notes its own).
    environment.QuietLoad = true;
    backups = std::make_unique<TBackups>(startup.InstallPath, startup.LogonUser, environment, host,
                                         &options);
    // These problems are only printed; the command goes on with what did load.
    for (const std::string& problem : options.LoadProblems)
        std::cerr << problem << "\n";
    backups->LoadProject(false);
    if (!backups->ProjectDamage().empty())
        std::cerr << backups->ProjectDamage() << "\n";
}

} // namespace kelvo::cli
