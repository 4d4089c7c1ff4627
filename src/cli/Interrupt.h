#pragma once

namespace kelvo::cli {

// Ctrl+C, the service manager's stop and a closed terminal become a request
// the loops look at.
void CatchInterrupt();
bool Interrupted();

} // namespace kelvo::cli
