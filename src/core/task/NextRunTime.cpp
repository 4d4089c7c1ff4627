/*
 * Works out a task's next-run text from its schedule, and reads the planned date back out of such
 * a text. ComputeNextRunTime starts from the never text and lets each schedule kind that is set
 * replace it in a fixed order. For day and week schedules it counts days ahead of today with
 * WorkingDaysAhead or WeekDaysAhead, which test each day through WeekDay and InDaySet. PlannedDate
 * reverses only the date part.
 */
#include "task/NextRunTime.h"

#include "log/MessageTable.h"
#include "task/TmGeneral.h"
#include "util/TaskFileFormats.h"

#include <cmath>

namespace kelvo {

namespace {

// Search bounds: a day set that matches no day (such as 0) makes the loops stop here and answer
// -1, never, instead of running on.
constexpr int kWorkingDayLimit = 500;
constexpr int kWeekDayLimit = 100;

// " at " and the time, or the start-up or shut-down words.
std::string WhenText(int64_t when, TDateTime hour) {
    if (when == kAtSessionStart)
        return Msg("_AtStartup");
    if (when == kAtSessionEnd)
        return Msg("_AtShutDown");
    // The table's text brings its own blanks besides the one it adds.
    std::string at = Msg("_At");
    // Only one of two leading blanks is dropped, so the text keeps a single blank before the time.
    if (at.rfind("  ", 0) == 0)
        at.erase(0, 1);
    return at + TaskFileFormats::FormatLongTime(hour) + Msg("_Clock");
}

// Every N working days: the day count from today, or -1 for never.
int WorkingDaysAhead(const TmGeneral& general, bool afterRun, TDateTime today) {
    const int64_t every = general.SDays_days;
    // After a run with every = 0 the search starts tomorrow, so a task that just ran is not
    // planned for today again.
    int ahead = afterRun && every == 0 ? 1 : 0;
    auto working = [&] { return InDaySet(general.SWork_days, WeekDay(today + ahead)); };
    // Each of the every steps first skips days off, then moves one day on. Example: every = 2,
    // work days 12345, from the editor on a Friday: Friday is a working day so ahead = 1; Saturday
    // and Sunday are skipped to 3, then ahead = 4; Tuesday is a working day, so the answer is 4.
    for (int64_t n = 0; n < every; ++n) {
        while (!working() && ahead <= kWorkingDayLimit)
            ++ahead;
        ++ahead;
    }
    while (!working() && ahead <= kWorkingDayLimit)
        ++ahead;
    return ahead > kWorkingDayLimit ? -1 : ahead;
}

int WeekDaysAhead(const TmGeneral& general, bool afterRun, TDateTime today) {
    // After a run the search starts tomorrow; from the editor today counts if it is in
    // SWeeks_days.
    int ahead = afterRun ? 1 : 0;
    while (!InDaySet(general.SWeeks_days, WeekDay(today + ahead)) && ahead <= kWeekDayLimit)
        ++ahead;
    return ahead > kWeekDayLimit ? -1 : ahead;
}

} // namespace

int WeekDay(TDateTime date) {
    // Day 0, 30 December 1899, was a Saturday.
    const auto days = static_cast<int64_t>(std::floor(date));
    // The inner modulo can be negative for days before day 0; adding 7 and taking it again keeps
    // the result 1 to 7. Day 0: (0 + 5) % 7 + 1 = 6, Saturday.
    return static_cast<int>(((days + 5) % 7 + 7) % 7) + 1;
}

bool InDaySet(int64_t days, int weekDay) {
    // Example: days 135 gives "135", which holds '1', '3' and '5', Monday, Wednesday and Friday.
    return std::to_string(days).find(static_cast<char>('0' + weekDay)) != std::string::npos;
}

void ComputeNextRunTime(TmGeneral& general, bool fromEditor, TDateTime now) {
    const TDateTime today = DateOf(now);
    const bool afterRun = !fromEditor;
    std::string text = Msg("_Never");
    if (afterRun && !general.EnabledScheduler) {
        general.NextRunTime = text;
        return;
    }
    // Later kinds overwrite earlier ones; an editor sets only one.
    if (!general.SOneTimeRun.empty())
        text = general.SOneTimeRun;
    if (general.SWindowsStartup)
        text = Msg("_AtNextStartup");
    if (general.SWindowsShutDown)
        text = Msg("_AtShutDown");
    if (general.SFolderChange)
        text = Msg("_OnFolderChange");
    // Sets the date text, or never when the count found no day. Only day and week schedules set
    // CreateDate.
    auto planned = [&](int ahead, int64_t when, TDateTime hour) {
        if (fromEditor)
            general.CreateDate = today;
        text = ahead < 0 ? Msg("_Never")
                         : TaskFileFormats::FormatDate(today + ahead) + WhenText(when, hour);
    };
    if (general.SDays)
        planned(WorkingDaysAhead(general, afterRun, today), general.SDays_when, general.SDays_hour);
    // Checked after days, so a week schedule wins when both are set.
    if (general.SWeeks)
        planned(WeekDaysAhead(general, afterRun, today), general.SWeeks_when, general.SWeeks_hour);
    general.NextRunTime = text;
}

TDateTime PlannedDate(const std::string& nextRunTime) {
    // The never text anywhere in the string counts, not only at its start.
    if (nextRunTime.find(Msg("_Never")) != std::string::npos)
        return kNeverDate;
    // With no blank, find gives npos and the whole text is taken as the date.
    const std::string date = nextRunTime.substr(0, nextRunTime.find(' '));
    // Day first is tried first, so a date whose day and month are both 12 or less reads as
    // day-month-year.
    for (auto order :
         {TaskFileFormats::DateOrder::DayMonthYear, TaskFileFormats::DateOrder::MonthDayYear})
        if (const auto parsed = TaskFileFormats::ParseDate(date, order))
            return *parsed;
    return kNeverDate;
}

} // namespace kelvo
