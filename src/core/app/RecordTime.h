#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace kelvo {

// The moments of run records, "YYYY-MM-DD HH:MM:SS" in local time.
std::string RecordTimeText(std::time_t when);
// None for an empty or malformed text.
std::optional<std::time_t> ParseRecordTime(const std::string& text);

} // namespace kelvo
