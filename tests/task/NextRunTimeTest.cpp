/*
 * Tests the schedule code that turns ScheduleSettings into the NextRunTime text of a TmGeneral and
 * reads a date back from that text, together with the helpers for day sets. SaveSchedule finds the
 * first run from a given now, and SaveScheduleAfterRun looks again from the following day.
 * PlannedDate parses the text back into a date. Day sets are decimal numbers whose digits 1 to 7
 * stand for Monday to Sunday.
 */
#include "task/NextRunTime.h"
#include "log/MessageTable.h"
#include "schedule/ScheduleSettings.h"
#include "task/TmGeneral.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Encodes a calendar date and time; an invalid date fails the test and returns 0.
TDateTime Day(int year, int month, int day, int hour = 0, int minute = 0) {
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDateTime({year, month, day, hour, minute, 0, 0}, value));
    return value;
}

// Functions, not constants: the encoder's tables are not there before main.
TDateTime Thursday() {
    return Day(2026, 12, 10, 9, 15);
}
TDateTime Friday() {
    return Day(2026, 12, 11, 9, 15);
}

// A daily schedule every DaysCount working days, with WorkDays as a digit set, at 08:30.
// 1899-12-30 is serial day 0, so DaysHour holds just the time of day.
ScheduleSettings Every(int64_t days, int64_t workDays) {
    ScheduleSettings settings;
    settings.Days = true;
    settings.DaysCount = days;
    settings.WorkDays = workDays;
    settings.DaysWhen = 2;
    settings.DaysHour = Day(1899, 12, 30, 8, 30);
    return settings;
}

// A weekly schedule on the given day digits; as the table shows, when 2 gives a clock time, 0
// gives start-up and 1 gives shut-down.
ScheduleSettings OnWeekDays(int64_t days, int64_t when) {
    ScheduleSettings settings;
    settings.Weeks = true;
    settings.WeekDays = days;
    settings.WeeksWhen = when;
    settings.WeeksHour = Day(1899, 12, 30, 10, 0);
    return settings;
}

} // namespace

// Friday 11/12 at 09:15 with Monday to Friday as work days: one working day ahead is Monday 14/12
// and two is Tuesday 15/12, and an empty set gives "Never.". Folder change only counts for the
// Synchronization editor.
TEST(NextRunTimeTest, TheEditorsScheduleGivesTheNextPlannedRun) {
    ScheduleSettings oneTime;
    oneTime.OneTime = true;
    oneTime.OneTimeDate = Day(2006, 12, 25);
    oneTime.OneTimeTime = Day(1899, 12, 30, 14, 30);
    ScheduleSettings notScheduled;
    notScheduled.NotScheduled = true;
    ScheduleSettings startup, shutdown, folders;
    startup.WindowsStartup = true;
    shutdown.WindowsShutDown = true;
    folders.FolderChange = true;
    struct Row {
        const char* what;
        ScheduleSettings settings;
        ScheduleEditor editor;
        TDateTime now;
        std::string text;
    } rows[] = {
        {"every working day from a Friday", Every(1, 12345), ScheduleEditor::Backup, Friday(),
         "14/12/2026 at 08:30:00 o'clock"},
        {"every two working days from a Friday", Every(2, 12345), ScheduleEditor::Backup, Friday(),
         "15/12/2026 at 08:30:00 o'clock"},
        {"no working day", Every(1, 0), ScheduleEditor::Backup, Friday(), "Never."},
        {"week days 135 from a Thursday", OnWeekDays(135, 2), ScheduleEditor::Backup, Thursday(),
         "11/12/2026 at 10:00:00 o'clock"},
        {"week days at start-up", OnWeekDays(4, 0), ScheduleEditor::Synchronization, Thursday(),
         "10/12/2026 At Startup"},
        {"week days at shut-down", OnWeekDays(7, 1), ScheduleEditor::Backup, Thursday(),
         "13/12/2026 At ShutDown."},
        {"one time", oneTime, ScheduleEditor::Backup, Friday(), "25/12/2006 14:30:00"},
        {"not scheduled", notScheduled, ScheduleEditor::Backup, Friday(), "Never."},
        {"start-up", startup, ScheduleEditor::Backup, Friday(), " At Next StartUp."},
        {"shut-down", shutdown, ScheduleEditor::Synchronization, Friday(), " At ShutDown."},
        {"folder change", folders, ScheduleEditor::Synchronization, Friday(), "On Folder Change."},
        {"folder change is not the backup editor's", folders, ScheduleEditor::Backup, Friday(),
         "Never."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TmGeneral general;
        // The editor decides which kinds of schedule count when NextRunTime is filled.
        SaveSchedule(general, row.settings, row.editor, row.now);
        EXPECT_EQ(general.NextRunTime, row.text);
    }
}

TEST(NextRunTimeTest, AfterARunTheNextDayIsTheFirstToLookAt) {
    TmGeneral general;
    // From Friday at 09:15, set 135 includes Friday and 10:00 is still ahead, so the first run
    // falls on that same day.
    SaveSchedule(general, OnWeekDays(135, 2), ScheduleEditor::Backup, Friday());
    EXPECT_EQ(general.NextRunTime, "11/12/2026 at 10:00:00 o'clock");
    // SaveSchedule also stamps CreateDate with the date part of now.
    EXPECT_EQ(general.CreateDate, DateOf(Friday()));
    // After a run the search starts at Saturday; 135 skips the weekend and gives Monday 14/12.
    SaveScheduleAfterRun(general, Friday());
    EXPECT_EQ(general.NextRunTime, "14/12/2026 at 10:00:00 o'clock");
    TmGeneral daily;
    // DaysCount 0 with every day listed: the first run is Friday 11/12 itself even though 08:30
    // has passed, and after a run it is Saturday 12/12.
    SaveSchedule(daily, Every(0, 1234567), ScheduleEditor::Backup, Friday());
    EXPECT_EQ(daily.NextRunTime, "11/12/2026 at 08:30:00 o'clock");
    SaveScheduleAfterRun(daily, Friday());
    EXPECT_EQ(daily.NextRunTime, "12/12/2026 at 08:30:00 o'clock");
    daily.EnabledScheduler = false; // a one-time run took it off
    SaveScheduleAfterRun(daily, Friday());
    EXPECT_EQ(daily.NextRunTime, "Never.");
}

TEST(NextRunTimeTest, ThePlannedDateIsReadBackOrNever) {
    // PlannedDate reads the leading date day first, falls back to month first, and returns
    // kNeverDate when no valid date leads the text; 31/31 fails both ways.
    EXPECT_EQ(PlannedDate("14/12/2026 at 10:00:00 o'clock"), Day(2026, 12, 14));
    EXPECT_EQ(PlannedDate("12/31/2026 At Startup"), Day(2026, 12, 31)) << "month first";
    EXPECT_EQ(PlannedDate("Never."), kNeverDate);
    EXPECT_EQ(PlannedDate(" At Next StartUp."), kNeverDate);
    EXPECT_EQ(PlannedDate("31/31/2026"), kNeverDate);
    EXPECT_EQ(PlannedDate(""), kNeverDate);
}

TEST(NextRunTimeTest, DaySetsAndTheirDialog) {
    // WeekDay numbers Monday 1 through Sunday 7, also for serials before day 0.
    EXPECT_EQ(WeekDay(Friday()), 5);
    EXPECT_EQ(WeekDay(Day(2026, 12, 13)), 7);
    EXPECT_EQ(WeekDay(Day(1899, 12, 29)), 5) << "before day 0";
    const CheckedDays checked = CheckedFromDaySet(135);
    EXPECT_EQ(checked, (CheckedDays{true, false, true, false, true, false, false}));
    EXPECT_EQ(DaySetFromChecked(checked), 135);
    // The checked array runs Monday first, so rebuilding a set gives its digits in ascending order
    // whatever order they came in.
    EXPECT_EQ(DaySetFromChecked(CheckedFromDaySet(7531)), 1357) << "Monday first";
    EXPECT_EQ(DaySetFromChecked({}), 0);
    // With no day checked the dialog error is the _SelectLeastOneDay message; otherwise it is
    // nullopt.
    EXPECT_EQ(DaySelectionError({}), Msg("_SelectLeastOneDay"));
    EXPECT_EQ(DaySelectionError(checked), std::nullopt);
}

// A Days schedule checks only WorkDays and a Weeks schedule only WeekDays; digits outside 1 to 7,
// as in 890, count as no day, and a scheduler that is off or NotScheduled yields no problem.
TEST(NextRunTimeTest, ADayScheduleWithNoDayIsRefusedAsOneThatNeverRuns) {
    struct Case {
        bool Days, Weeks, NotScheduled, SchedulerOn;
        int64_t WorkDays, WeekDays;
        const char* Field; // the set to fill; empty when the schedule can run
    };
    const Case cases[] = {
        {true, false, false, true, 0, 135, "SWork_days"},
        {true, false, false, true, 890, 0, "SWork_days"}, // digits that are no day
        {true, false, false, true, 12345, 0, ""},
        {false, true, false, true, 12345, 0, "SWeeks_days"},
        {false, true, false, true, 0, 7, ""},
        {true, false, false, false, 0, 0, ""}, // the scheduler is off
        {false, false, true, true, 0, 0, ""},
    };
    for (const Case& c : cases) {
        ScheduleSettings settings;
        settings.Days = c.Days;
        settings.Weeks = c.Weeks;
        settings.NotScheduled = c.NotScheduled;
        settings.WorkDays = c.WorkDays;
        settings.WeekDays = c.WeekDays;
        const auto problem = EmptyDaySetProblem(settings, c.SchedulerOn);
        EXPECT_EQ(problem ? problem->Field : "", c.Field) << c.WorkDays << " " << c.WeekDays;
        if (problem) {
            // rfind starting at 0 checks that the message begins with the _SelectLeastOneDay text.
            EXPECT_EQ(problem->Message.rfind(Msg("_SelectLeastOneDay"), 0), 0u);
        }
    }
}
