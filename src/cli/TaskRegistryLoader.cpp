#include "TaskRegistryLoader.h"

#include "app/StartupSettings.h"
#include "platform/AutostartEntry.h"
#include "platform/RegistryStore.h"

namespace kelvo::cli {

LoadedRegistry::LoadedRegistry(bool lookOnly)
    : options(CurrentStartup().InstallPath, CurrentStartup().LogonUser, TheAutostartEntry()) {
    const StartupSettings& startup = CurrentStartup();
    plugins.LoadFolders(PluginFolders(startup.InstallPath), TheRegistry());
    TaskEnvironment environment{startup.TasksFolder, {options.LimitLog, options.LimitLogSize}};
    environment.Plugins = &plugins;
    environment.QuietLoad = lookOnly;
    backups = std::make_unique<TBackups>(startup.InstallPath, startup.LogonUser, environment, host,
                                         &options);
    backups->LoadProject(false);
}

} // namespace kelvo::cli
