#pragma once

#include <functional>
#include <string>

namespace kelvo {

// Starts the program file directly, its path the whole command line (no
// shell) and, when asked, waits for its end, looking every 50 ms; a stop
// request ends the wait, not the program. False when it could not be
// started. A program not waited for is reaped when it ends.
bool RunProgram(const std::string& path, bool wait, const std::function<bool()>& stopRequested);

} // namespace kelvo
