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

// Before anything else in a pass: each chosen application that runs must be
// closed first. The user closes it (checked again from the first) or
// declines, which ends the run as aborted.
void CheckPluginApplications(TBO& bo);

} // namespace kelvo
