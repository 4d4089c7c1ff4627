#pragma once

#include <string>

namespace kelvo {

// The error window of the desktop program, for an error that escaped a
// user's command: its caption and its text.
std::string ApplicationErrorCaption();
std::string ApplicationErrorText(const std::string& senderClass, const std::string& namePath,
                                 const std::string& senderName, const std::string& message);

} // namespace kelvo
