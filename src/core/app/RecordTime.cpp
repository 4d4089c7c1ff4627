/*
 * Formats a time_t as local "YYYY-MM-DD HH:MM:SS" and parses that form back into a time_t.
 */
#include "app/RecordTime.h"

#include <cstdio>

namespace kelvo {

std::string RecordTimeText(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    // A zero from strftime means the text did not fit, and then the result is empty. The 19
    // characters fit easily in 32.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? text : "";
}

std::optional<std::time_t> ParseRecordTime(const std::string& text) {
    std::tm local{};
    char rest = 0;
    // The trailing %c catches extra characters: a text with anything after the seconds converts 7
    // fields and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &rest) != 6)
        return std::nullopt;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1; // whatever the zone said on that day
    // mktime normalizes out-of-range fields, so month 13 rolls into the next year instead of
    // failing. Only -1 counts as failure.
    const std::time_t when = std::mktime(&local);
    if (when == static_cast<std::time_t>(-1))
        return std::nullopt;
    return when;
}

} // namespace kelvo
