#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// Every occurrence of from replaced by to, left to right.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);
// Every occurrence of from, in any letter case (ASCII), replaced by to.
std::string ReplaceAllNoCase(std::string text, std::string_view from, std::string_view to);
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace kelvo
