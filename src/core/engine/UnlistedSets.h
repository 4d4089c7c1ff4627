#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kelvo {

class KBT;

// Whether a name is one NewStackName makes: "March 3, 2007 (14.5)" or with
// the seconds, whatever the month's name in the user's language.
bool IsStackName(const std::string& stack);

// An entry of the folder the task's sets lie in.
struct SetEntry {
    std::string Name;
    bool Folder = false;
    double When = 0; // for the order only
};

// The stacked sets of the task among entries that its list lacks: a run
// killed after it named its set left them. A plain set counts when
// complete answers that it holds its record, an archive when it is there
// under the task's name; oldest first.
std::vector<std::string> UnlistedStacks(const KBT& task, const std::vector<SetEntry>& entries,
                                        const std::function<bool(const std::string&)>& complete);
// The same for a destination folder of this machine.
std::vector<std::string> UnlistedStacks(const KBT& task, const std::string& destination);

} // namespace kelvo
