#pragma once

#include <string>
#include <vector>

namespace kelvo {

class KBT;

// Whether a name is one NewStackName makes: "March 3, 2007 (14.5)" or with
// the seconds, whatever the month's name in the user's language.
bool IsStackName(const std::string& stack);

// The stacked sets of the task that lie complete in the destination folder
// but are missing from its list: a run killed after it named its set left
// them. A plain set counts when it holds its record, an archive when it is
// there under the task's name; oldest first.
std::vector<std::string> UnlistedStacks(const KBT& task, const std::string& destination);

} // namespace kelvo
