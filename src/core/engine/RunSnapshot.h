#pragma once

#include <cstdint>
#include <string>

namespace kelvo {

// A task's run as a window sees it, taken at once and safe to take from any
// thread while the worker writes.
struct RunSnapshot {
    bool Busy = false;     // the engine holds a command: a run is on
    bool Prescan = false;  // the size-only pass
    bool Stopping = false; // asked to stop, not yet ended
    int StatusCode = 0;    // 0 none, 1 working, 2 success, 3 problems
    std::string StatusText;
    std::string TaskStatus; // the text on the task's row
    int64_t TotalSize = 0, Transferred = 0;
    int64_t FilesProcessed = 0, FilesTransferred = 0;
    int32_t Errors = 0;
};

// The fourth cell of a task's row: a bar with its percentage while a run
// works, else the task's status text.
struct ProgressCell {
    bool Bar = false;
    int Percent = 0; // 0 to 100
    std::string Text;
};

// Transferred × 100 / total, truncated, at most 100, 0 without a total; a
// negative count holds the percentage itself. The waiting text shows as text.
ProgressCell ProgressCellOf(const RunSnapshot& run);

// The cell's text when no snapshot can be had (the task is gone).
inline constexpr const char* kUndefinedCell = "UNDEFINED";

} // namespace kelvo
