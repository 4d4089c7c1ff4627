/*
 * Checks how the allowed backup age in days follows from a task's schedule, and how a task's last
 * successful run is judged against that age. A small Schedule row is turned into the TmGeneral
 * fields the functions read.
 */
#include "schedule/BackupAge.h"

#include "app/RecordTime.h"
#include "app/RunRecord.h"
#include "task/TmGeneral.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Week-day sets are written as digit strings, for example 12345 for Monday to Friday. The defaults
// describe no day or week schedule with the scheduler switched on.
struct Schedule {
    const char* what;
    int allowed;
    bool days = false;
    int64_t every = 0, workDays = 0;
    bool weeks = false;
    int64_t weekDays = 0;
    bool scheduler = true;
};

TmGeneral General(const Schedule& schedule) {
    TmGeneral general;
    general.SDays = schedule.days;
    general.SDays_days = schedule.every;
    general.SWork_days = schedule.workDays;
    general.SWeeks = schedule.weeks;
    general.SWeeks_days = schedule.weekDays;
    general.EnabledScheduler = schedule.scheduler;
    return general;
}

} // namespace

TEST(BackupAgeTest, TheAllowedAgeIsTwiceTheLongestGapTheScheduleLeaves) {
    // The longest gap is doubled. Every 3 days gives 6. Mondays leave 7 days, giving 14. Mondays
    // and Thursdays leave 4 days from Thursday to Monday, giving 8. When there is no schedule, the
    // scheduler is off, or the task can never run, the age falls back to 7.
    const Schedule schedules[] = {
        // what, allowed, days, every, working days, weeks, week days, scheduler
        {"no schedule", 7},
        {"every working day of the week", 2, true, 0, 1234567},
        {"every day, written as 1", 2, true, 1, 1234567},
        {"every 3 days", 6, true, 3, 1234567},
        {"every working day, Monday to Friday: Friday to Monday", 6, true, 0, 12345},
        {"every 2 working days, Monday to Friday", 8, true, 2, 12345},
        {"no working day: never runs", 7, true, 1, 0},
        {"Mondays", 14, false, 0, 0, true, 1},
        {"Mondays and Thursdays", 8, false, 0, 0, true, 14},
        {"every day of the week", 2, false, 0, 0, true, 1234567},
        {"both: the shorter", 6, true, 3, 1234567, true, 1},
        {"scheduler switched off", 7, true, 1, 1234567, false, 0, false},
    };
    for (const Schedule& schedule : schedules)
        EXPECT_EQ(AllowedAgeDays(General(schedule)), schedule.allowed) << schedule.what;
}

TEST(BackupAgeTest, OnlyAnEnabledTaskWithoutASuccessWithinItsAgeFails) {
    // The cases are measured from noon on 2026-03-10, with the allowed age at 7 days unless maxAge
    // replaces it.
    const std::time_t now = ParseRecordTime("2026-03-10 12:00:00").value();
    struct Case {
        const char* lastSuccess;
        bool enabled;
        std::optional<double> maxAge;
        bool overdue, fails;
    } cases[] = {
        {"2026-03-04 12:00:00", true, {}, false, false}, // 6 of 7 days
        {"2026-03-03 11:59:59", true, {}, true, true},   // just over 7 days
        {"", true, {}, true, true},                      // never
        {"garbled", true, {}, true, true},
        {"", false, {}, true, false},                     // disabled: listed only
        {"2026-03-09 12:00:00", true, 0.5, true, true},   // a day is more than half
        {"2026-03-11 12:00:00", true, 0.5, false, false}, // a clock set back
    };
    for (const Case& c : cases) {
        // A default TmGeneral has no schedule, so the allowed age is 7 unless maxAge is given.
        TmGeneral general;
        general.Enabled = c.enabled;
        RunRecord record;
        record.LastSuccess = c.lastSuccess;
        // An empty or unreadable last success counts as overdue. A success time later than now is
        // not overdue. A disabled task can be overdue but never fails.
        const BackupAge age = CheckBackupAge(general, record, now, c.maxAge);
        EXPECT_EQ(age.Overdue, c.overdue) << c.lastSuccess;
        EXPECT_EQ(age.Fails(), c.fails) << c.lastSuccess;
        EXPECT_EQ(age.AllowedDays, c.maxAge.value_or(7));
    }
}
