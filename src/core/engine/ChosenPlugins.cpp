/*
 * Connects a task's plug-in choices to the loaded plug-ins and drives them during a run.
 * ChosenPlugins pairs each stored choice with the plug-in registered under its Guid. BeginPlugin
 * reports the status and hands the choice over through TakeChoice, and ForEachItem then visits
 * every item once per identity. CheckPluginApplications runs before that and asks, one application
 * at a time, that each running chosen application be closed.
 */
#include "engine/ChosenPlugins.h"

#include "engine/MailIdentity.h"

#include "engine/Backup.h"
#include "log/MessageTable.h"
#include "platform/ProcessTable.h"
#include "sources/KelvoPlugin.h"
#include "task/KBTPlugin.h"
#include "util/TextReplace.h"

#include <algorithm>
#include <stdexcept>

namespace kelvo {

namespace {

bool IsRunning(ProcessTable& processes, const std::string& executable) {
    for (const ProcessInfo& process : processes.List()) {
        const size_t slash = process.Path.rfind('/');
        // Only the executable's file name is compared, ignoring case, so any folder it runs from
        // matches.
        if (EqualsNoCase(slash == std::string::npos ? process.Path : process.Path.substr(slash + 1),
                         executable))
            return true;
    }
    return false;
}

// The first chosen application that runs, or none.
TKelvoPlugin* RunningApplication(TBO& bo) {
    const TaskEnvironment& environment = bo.FBackup.Environment();
    // A process table given in the environment is used; otherwise the shared one.
    ProcessTable& processes = environment.Processes ? *environment.Processes : TheProcessTable();
    for (const ChosenPlugin& chosen : ChosenPlugins(bo.FBackup.Task(), environment))
        if (!chosen.Plugin->FRunExe.empty() && IsRunning(processes, chosen.Plugin->FRunExe))
            return chosen.Plugin;
    return nullptr;
}

} // namespace

std::vector<ChosenPlugin> ChosenPlugins(const KBT& task, const TaskEnvironment& environment) {
    std::vector<ChosenPlugin> chosen;
    // Without a plug-in registry no choice is chosen; choices naming an unloaded plug-in are
    // skipped.
    if (!environment.Plugins)
        return chosen;
    for (const TKBTPlugin& choice : task.FSource.Plugins)
        if (TKelvoPlugin* plugin = environment.Plugins->Find(choice.Guid))
            chosen.push_back({plugin, &choice});
    return chosen;
}

void TakeChoice(TKelvoPlugin& plugin, const TKBTPlugin& choice) {
    // Everything is cleared first so a previous choice, or an earlier identity mapping, is not
    // carried over.
    plugin.FMailFiles.clear();
    plugin.FIdents.clear();
    plugin.OldIds.clear();
    plugin.NewIds.clear();
    plugin.NewNames.clear();
    if (plugin.FItemName == "Mails" && plugin.FAppName == "Microsoft Outlook")
        plugin.FMailFiles = choice.Files;
    if (plugin.FAppName == kIdentityMailClient)
        for (const TKBTPlugin::Identity& ident : choice.Idents)
            plugin.FIdents.push_back(ident.Value);
}

void BeginPlugin(TBO& bo, TKelvoPlugin& plugin, const TKBTPlugin& choice) {
    bo.SetStatus(Msg("_ProcessingPlugin") + plugin.FAppName + " - " + plugin.FItemName);
    bo.Refresh();
    TakeChoice(plugin, choice);
}

void ForEachItem(TBO& bo, TKelvoPlugin& plugin,
                 const std::function<void(TTRes& item, const std::string& ident)>& each) {
    const std::vector<std::string> idents =
        plugin.FIdents.empty() ? std::vector<std::string>{""} : plugin.FIdents;
    for (TTRes& item : plugin.Items) {
        for (const std::string& ident : idents) {
            // The stop is checked before every call, so a stop ends the walk between items.
            if (bo.IsStopRequested())
                return;
            const auto at = std::find(plugin.OldIds.begin(), plugin.OldIds.end(), ident);
            const size_t index = static_cast<size_t>(at - plugin.OldIds.begin());
            // A mapping is applied only when the identity is in OldIds and both NewIds and
            // NewNames have an element at that index; otherwise both new fields are emptied.
            const bool mapped = !ident.empty() && at != plugin.OldIds.end() &&
                                index < plugin.NewIds.size() && index < plugin.NewNames.size();
            item.CurrentIdent = ident;
            item.NewIdent = mapped ? plugin.NewIds[index] : "";
            item.NewUserName = mapped ? plugin.NewNames[index] : "";
            item.ResetPath();
            each(item, ident);
        }
    }
}

std::string DataFilePath(const std::string& entry) {
    // "k?/m/a.pst" gives "/m/a.pst"; an entry without "?" is returned whole.
    const size_t mark = entry.find('?');
    return mark == std::string::npos ? entry : entry.substr(mark + 1);
}

void CheckPluginApplications(TBO& bo) {
    // The search restarts from the first chosen application after each close, and ends only when
    // none runs.
    while (TKelvoPlugin* running = RunningApplication(bo)) {
        bo.FAskedPlugin = running->FRunTitle;
        // With no host the answer is false, which aborts the run.
        bo.FPluginAnswer = bo.Host() && bo.Host()->AskToClose(bo.FBackup, running->FRunTitle);
        if (!bo.FPluginAnswer) {
            bo.FAbortAfterPrescan = true;
            throw std::runtime_error(Msg("_Aborted"));
        }
    }
}

} // namespace kelvo
