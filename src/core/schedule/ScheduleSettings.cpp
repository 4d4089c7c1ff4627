/*
 * Moves a scheduler page's choices into a task and checks them. The page's day sets are numbers
 * made of day digits, which the day dialog turns into seven boxes and back. Before OK closes, the
 * days field and empty day sets are checked.
 */
#include "schedule/ScheduleSettings.h"

#include "log/MessageTable.h"
#include "task/NextRunTime.h"
#include "task/TmGeneral.h"
#include "util/TaskFileFormats.h"

#include <algorithm>

namespace kelvo {

// Only the backup editor writes the not-scheduled and one-time choices, and only the
// synchronization editor writes the folder-change one; every other field is written by both.
void SaveSchedule(TmGeneral& general, const ScheduleSettings& settings, ScheduleEditor editor,
                  TDateTime now) {
    if (editor == ScheduleEditor::Backup) {
        general.SNotScheduled = settings.NotScheduled;
        general.EnabledScheduler = !settings.NotScheduled;
        // The one-time text is cleared first, so unchecking it removes the run, while the stored
        // date and time fields keep their old values.
        general.SOneTimeRun.clear();
        if (settings.OneTime) {
            general.SOneTimeRunDate = DateOf(settings.OneTimeDate);
            general.SOneTimeRunTime = TimeOf(settings.OneTimeTime);
            general.SOneTimeRun = TaskFileFormats::FormatDate(settings.OneTimeDate) + " " +
                                  TaskFileFormats::FormatLongTime(settings.OneTimeTime);
        }
    } else {
        general.SFolderChange = settings.FolderChange;
    }
    general.SWindowsStartup = settings.WindowsStartup;
    general.SWindowsShutDown = settings.WindowsShutDown;
    general.SDays = settings.Days;
    general.SWeeks = settings.Weeks;
    // With no sub-choice given, the stored one is kept.
    if (settings.DaysWhen)
        general.SDays_when = *settings.DaysWhen;
    if (settings.WeeksWhen)
        general.SWeeks_when = *settings.WeeksWhen;
    general.SWeeks_hour = settings.WeeksHour;
    general.SDays_hour = settings.DaysHour;
    general.SDays_days = settings.DaysCount;
    general.SWeeks_days = settings.WeekDays;
    general.SWork_days = settings.WorkDays;
    ComputeNextRunTime(general, true, now);
}

void SaveScheduleAfterRun(TmGeneral& general, TDateTime now) {
    ComputeNextRunTime(general, false, now);
}

CheckedDays CheckedFromDaySet(int64_t days) {
    CheckedDays checked{};
    for (int day = 1; day <= 7; ++day)
        checked[static_cast<size_t>(day - 1)] = InDaySet(days, day);
    return checked;
}

// Mon, Wed and Fri checked build 1, then 13, then 135.
int64_t DaySetFromChecked(const CheckedDays& checked) {
    int64_t days = 0;
    for (int day = 1; day <= 7; ++day)
        if (checked[static_cast<size_t>(day - 1)])
            days = days * 10 + day;
    return days;
}

std::optional<std::string> DaySelectionError(const CheckedDays& checked) {
    if (std::find(checked.begin(), checked.end(), true) == checked.end())
        return Msg("_SelectLeastOneDay");
    return std::nullopt;
}

// Emptiness is judged by DaySelectionError, the same rule the day dialog uses.
std::optional<ScheduleProblem> EmptyDaySetProblem(const ScheduleSettings& settings,
                                                  bool schedulerOn) {
    const auto empty = [](int64_t days) {
        return DaySelectionError(CheckedFromDaySet(days)).has_value();
    };
    const auto problem = [](const char* field, const char* button) {
        return ScheduleProblem{field, Msg("_SelectLeastOneDay") + " (\"" + button +
                                          "\": with none, the task never runs.)"};
    };
    if (!schedulerOn || settings.NotScheduled)
        return std::nullopt;
    // Working days are checked first, so when both sets are empty only that problem is reported.
    if (settings.Days && empty(settings.WorkDays))
        return problem("SWork_days", "Set working days");
    if (settings.Weeks && empty(settings.WeekDays))
        return problem("SWeeks_days", "Set days");
    return std::nullopt;
}

// "007" gives 7, "000" gives 0; "", "-1", "1a" and "100" give none.
std::optional<int64_t> ParseDaysField(const std::string& text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // All zeros leaves no other digit, so first becomes the length and the value is 0.
    const size_t first = std::min(text.find_first_not_of('0'), text.size());
    if (text.size() - first > 2) // leading zeros aside, at most two digits
        return std::nullopt;
    return first == text.size() ? 0 : std::stoll(text.substr(first));
}

std::string DaysFieldError() {
    return Msg("_MustEnterANumber");
}

} // namespace kelvo
