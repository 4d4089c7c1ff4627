#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// A control character (below a blank, or DEL) ends lines, commands and
// fields of the files and protocols the program writes.
bool HasControlCharacter(std::string_view text);
// The text with each control character shown as "?", for messages.
std::string Printable(const std::string& text);

} // namespace kelvo
