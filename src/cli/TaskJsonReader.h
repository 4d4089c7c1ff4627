#pragma once

#include <set>
#include <string>

namespace kelvo {
class KBT;
}

namespace kelvo::cli {

// Takes the settings of a task from the JSON that `show` prints into task:
// every setting but the names (the new task keeps its own, and its own set)
// and what the program keeps; the sources, registry keys and plug-ins; the
// passwords the file holds in clear ("***" is none). Answers the keys set;
// raises std::invalid_argument naming what is wrong.
std::set<std::string> ApplyTaskJson(KBT& task, const std::string& file);
// Whether the settings in the file are a synchronization's; false when the
// file cannot say (ApplyTaskJson then tells why).
bool TaskJsonIsSynchronization(const std::string& file);

} // namespace kelvo::cli
