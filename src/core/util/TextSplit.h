#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// The non-empty pieces of text between separators: "/home//ann/" gives home, ann.
std::vector<std::string> SplitNonEmpty(std::string_view text, char separator);
// The text without the blanks at its start, or at both ends.
std::string WithoutLeadingBlanks(std::string_view text);
std::string WithoutBlanks(std::string_view text);

} // namespace kelvo
