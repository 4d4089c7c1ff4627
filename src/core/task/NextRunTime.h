#pragma once

#include "util/DateTime.h"

#include <cstdint>
#include <string>

namespace kelvo {

struct TmGeneral;

// The "when" values of day schedules: at the start of the session, at its
// end, or at a time of day.
constexpr int64_t kAtSessionStart = 0, kAtSessionEnd = 1, kAtTimeOfDay = 2;

// A date later than any: what a planned date that cannot be read stands for.
constexpr TDateTime kNeverDate = 2147483647;

// Whether the ISO week day of a date (1 Monday to 7 Sunday) is in a day set:
// an integer whose decimal digits name the days.
int WeekDay(TDateTime date);
bool InDaySet(int64_t days, int weekDay);

// Computes NextRunTime from the schedule; fromEditor (the user saved the
// schedule) also sets CreateDate to today, else it is the text after a run.
void ComputeNextRunTime(TmGeneral& general, bool fromEditor, TDateTime now);

// The planned date of a NextRunTime text: the text up to its first blank as
// "dd/MM/yyyy", else "MM/dd/yyyy"; kNeverDate for "Never." or what reads as
// neither.
TDateTime PlannedDate(const std::string& nextRunTime);

} // namespace kelvo
