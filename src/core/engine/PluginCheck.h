#pragma once

#include <string>
#include <vector>

namespace kelvo {

class KBT;
class TBO;
struct TKBTPlugin;
class TKelvoPlugin;
struct TaskEnvironment;

// A task's choice with the loaded plug-in it names.
struct ChosenPlugin {
    TKelvoPlugin* Plugin;
    const TKBTPlugin* Choice;
};

// The task's choices in task order whose plug-in is loaded.
std::vector<ChosenPlugin> ChosenPlugins(const KBT& task, const TaskEnvironment& environment);

// The start of a plug-in's backup or restore: its status, and the task's
// data files (Microsoft Outlook's "Mails") and identities (Outlook Express)
// handed to the plug-in.
void BeginPlugin(TBO& bo, TKelvoPlugin& plugin, const TKBTPlugin& choice);
// The identities a plug-in's items go through: its own, or one without.
std::vector<std::string> IdentitiesOf(const TKelvoPlugin& plugin);
// The path of a data-file entry: the text after its first "?".
std::string DataFilePath(const std::string& entry);

// Before anything else in a pass: each chosen application that runs must be
// closed first. The user closes it (checked again from the first) or
// declines, which ends the run as aborted.
void CheckPluginApplications(TBO& bo);

} // namespace kelvo
