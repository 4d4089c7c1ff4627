#pragma once

#include "util/DateTime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

struct TmGeneral;

// What a task editor's scheduler page holds when the editor closes with OK;
// the window only fills this record.
struct ScheduleSettings {
    bool NotScheduled = false; // the backup editor's choices
    bool OneTime = false;
    TDateTime OneTimeDate = 0, OneTimeTime = 0;
    bool WindowsStartup = false, WindowsShutDown = false, FolderChange = false;
    bool Days = false, Weeks = false;
    // The checked sub-choice (0 at start-up, 1 at shut-down, 2 at a time)
    // when it is enabled; none leaves the stored one.
    std::optional<int64_t> DaysWhen, WeeksWhen;
    TDateTime DaysHour = 0, WeeksHour = 0;
    int64_t DaysCount = 0;
    int64_t WeekDays = 0, WorkDays = 0; // day sets, 0 when empty
};

enum class ScheduleEditor { Backup, Synchronization };

// Stores the page's schedule in the task and computes NextRunTime.
void SaveSchedule(TmGeneral& general, const ScheduleSettings& settings, ScheduleEditor editor,
                  TDateTime now);
// After a run: NextRunTime computed again.
void SaveScheduleAfterRun(TmGeneral& general, TDateTime now);

// The day-selection dialog: its seven boxes, Monday first.
using CheckedDays = std::array<bool, 7>;
CheckedDays CheckedFromDaySet(int64_t days);
// The digits of the checked days, Monday to Sunday; 0 when none is.
int64_t DaySetFromChecked(const CheckedDays& checked);
// The message OK shows when no day is checked; none when it may close.
std::optional<std::string> DaySelectionError(const CheckedDays& checked);

// A day schedule chosen with its day set empty would never run: the
// setting to fill ("SWork_days" or "SWeeks_days") and the message; none
// when the schedule can run or the scheduler is off.
struct ScheduleProblem {
    std::string Field, Message;
};
std::optional<ScheduleProblem> EmptyDaySetProblem(const ScheduleSettings& settings,
                                                  bool schedulerOn);

// The "Run every" days field: digits only, 0 to 99; none otherwise, when
// the editor shows DaysFieldError and keeps the focus there.
std::optional<int64_t> ParseDaysField(const std::string& text);
std::string DaysFieldError();

} // namespace kelvo
