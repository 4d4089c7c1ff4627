/*
 * Finds the task's chosen plug-ins among the loaded ones, prepares a plug-in for a backup or
 * restore, and holds a pass back while a chosen application runs. ChosenPlugins is the shared list
 * that both the running check and the callers go through. CheckPluginApplications keeps asking the
 * host to close the first running application until none runs, or ends the pass when the answer is
 * no.
 */
#include "engine/PluginCheck.h"

#include "app/Backup.h"
#include "log/MessageTable.h"
#include "platform/ProcessTable.h"
#include "sources/KBTPlugin.h"
#include "sources/KelvoPlugin.h"
#include "util/TextReplace.h"

#include <stdexcept>

namespace kelvo {

namespace {

bool IsRunning(ProcessTable& processes, const std::string& executable) {
    for (const ProcessInfo& process : processes.List()) {
        // Only the last path component is compared, case-insensitively: "/usr/bin/App" matches
        // "app"; a path without a slash is compared whole.
        const size_t slash = process.Path.rfind('/');
        if (EqualsNoCase(slash == std::string::npos ? process.Path : process.Path.substr(slash + 1),
                         executable))
            return true;
    }
    return false;
}

// The first chosen application that runs, or none.
TKelvoPlugin* RunningApplication(TBO& bo) {
    const TaskEnvironment& environment = bo.FBackup.Environment();
    // The environment's own process table is used when it has one, else the shared one.
    ProcessTable& processes = environment.Processes ? *environment.Processes : TheProcessTable();
    for (const ChosenPlugin& chosen : ChosenPlugins(bo.FBackup.Task(), environment))
        if (!chosen.Plugin->FRunExe.empty() && IsRunning(processes, chosen.Plugin->FRunExe))
            return chosen.Plugin;
    return nullptr;
}

} // namespace

std::vector<ChosenPlugin> ChosenPlugins(const KBT& task, const TaskEnvironment& environment) {
    std::vector<ChosenPlugin> chosen;
    // Without loaded plug-ins nothing is chosen, so nothing is checked or backed up.
    if (!environment.Plugins)
        return chosen;
    for (const TKBTPlugin& choice : task.FSource.Plugins)
        if (TKelvoPlugin* plugin = environment.Plugins->Find(choice.Guid))
            chosen.push_back({plugin, &choice});
    return chosen;
}

void BeginPlugin(TBO& bo, TKelvoPlugin& plugin, const TKBTPlugin& choice) {
    bo.SetStatus(Msg("_ProcessingPlugin") + plugin.FAppName + " - " + plugin.FItemName);
    bo.Refresh();
    // Both lists are cleared first so nothing from an earlier pass stays; each is filled from the
    // choice for only one plug-in kind.
    plugin.FMailFiles.clear();
    plugin.FIdents.clear();
    if (plugin.FItemName == "Mails" && plugin.FAppName == "Microsoft Outlook")
        plugin.FMailFiles = choice.Files;
    if (plugin.FAppName == "Outlook Express")
        for (const TKBTPlugin::Identity& ident : choice.Idents)
            plugin.FIdents.push_back(ident.Value);
}

std::vector<std::string> IdentitiesOf(const TKelvoPlugin& plugin) {
    // A single empty identity makes the items be gone through once, with no identity.
    return plugin.FIdents.empty() ? std::vector<std::string>{""} : plugin.FIdents;
}

std::string DataFilePath(const std::string& entry) {
    const size_t mark = entry.find('?');
    // "x?/data/a" gives "/data/a"; an entry without "?" is its own path.
    return mark == std::string::npos ? entry : entry.substr(mark + 1);
}

void CheckPluginApplications(TBO& bo) {
    // Each answer leads to a new check from the first chosen application; without a host the
    // answer is no, the abort after prescan is marked and the pass ends.
    while (TKelvoPlugin* running = RunningApplication(bo)) {
        bo.FAskedPlugin = running->FRunTitle;
        bo.FPluginAnswer = bo.Host() && bo.Host()->AskToClose(bo.FBackup, running->FRunTitle);
        if (!bo.FPluginAnswer) {
            bo.FAbortAfterPrescan = true;
            throw std::runtime_error(Msg("_Aborted"));
        }
    }
}

} // namespace kelvo
