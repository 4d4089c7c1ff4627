#pragma once

#include "engine/Backups.h"
#include "app/Options.h"
#include "sources/KelvoPlugin.h"

#include <memory>

namespace kelvo::cli {

// The options and the task registry of the installation, loaded as the
// program loads them at start. No window shows anything.
struct LoadedRegistry {
    LoadedRegistry();
    TaskRegistryHost host;
    TOptions options;
    TKelvoPluginsCollection plugins; // the descriptors, loaded once
    std::unique_ptr<TBackups> backups;
};

} // namespace kelvo::cli
