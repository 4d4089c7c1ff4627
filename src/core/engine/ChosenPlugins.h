#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kelvo {

class KBT;
class TBO;
struct TKBTPlugin;
class TKelvoPlugin;
class TTRes;
struct TaskEnvironment;

// A task's choice with the loaded plug-in it names.
struct ChosenPlugin {
    TKelvoPlugin* Plugin;
    const TKBTPlugin* Choice;
};

// The task's choices in task order whose plug-in is loaded.
std::vector<ChosenPlugin> ChosenPlugins(const KBT& task, const TaskEnvironment& environment);

// Hands the task's data files (Microsoft Outlook's "Mails") and identities
// (Outlook Express) to the plug-in and forgets an earlier identity mapping.
void TakeChoice(TKelvoPlugin& plugin, const TKBTPlugin& choice);
// The start of a plug-in's backup or restore: its status, and the choice.
void BeginPlugin(TBO& bo, TKelvoPlugin& plugin, const TKBTPlugin& choice);
// Calls each for every item of the plug-in once per identity (once without
// one when the plug-in has none), the item's identities set from the
// plug-in's mapping; a stop ends the calls.
void ForEachItem(TBO& bo, TKelvoPlugin& plugin,
                 const std::function<void(TTRes& item, const std::string& ident)>& each);
// The path of a data-file entry: the text after its first "?".
std::string DataFilePath(const std::string& entry);

// Before anything else in a pass: each chosen application that runs must be
// closed first. The user closes it (checked again from the first) or
// declines, which ends the run as aborted.
void CheckPluginApplications(TBO& bo);

} // namespace kelvo
