#pragma once

#include "app/Options.h"
#include "engine/Backups.h"
#include "sources/KelvoPlugin.h"

#include <functional>
#include <memory>

namespace kelvo::cli {

// The registry's side of the command line: an edit is what the command was
// asked to change (no window to open).
struct CliRegistryHost : TaskRegistryHost {
    std::function<bool(TBackup&, const TaskEditRequest&)> Edit;
    bool EditTask(TBackup& entry, const TaskEditRequest& request) override {
        return Edit && Edit(entry, request);
    }
};

// The options and the task registry of the installation, loaded as the
// program loads them at start. No window shows anything.
struct LoadedRegistry {
    LoadedRegistry();
    CliRegistryHost host;
    TOptions options;
    TKelvoPluginsCollection plugins; // the descriptors, loaded once
    std::unique_ptr<TBackups> backups;
};

} // namespace kelvo::cli
