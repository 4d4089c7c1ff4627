#pragma once

namespace kelvo::cli {

// Ctrl+C and the service manager's stop become a request the loops look at.
void CatchInterrupt();
bool Interrupted();

} // namespace kelvo::cli
