#include "schedule/BackupAge.h"

#include "app/RecordTime.h"
#include "app/RunRecord.h"
#include "task/NextRunTime.h"
#include "task/TmGeneral.h"

#include <algorithm>
#include <limits>

namespace kelvo {

namespace {

constexpr int kUnscheduledDays = 7;
constexpr double kSecondsPerDay = 86400;

int WeekDayAfter(int weekDay, int days) {
    return (weekDay - 1 + days) % 7 + 1;
}

// Days from a run on weekDay to the next one, by the rule the next run time
// follows for "every N working days"; some day must be a working day.
int WorkingDaysGap(const TmGeneral& general, int weekDay) {
    auto working = [&](int ahead) {
        return InDaySet(general.SWork_days, WeekDayAfter(weekDay, ahead));
    };
    int ahead = general.SDays_days == 0 ? 1 : 0;
    for (int64_t n = 0; n < general.SDays_days; ++n) {
        while (!working(ahead))
            ++ahead;
        ++ahead;
    }
    while (!working(ahead))
        ++ahead;
    return ahead;
}

// The longest gap between two runs over the week's run days; none without any.
template <typename Gap> std::optional<int> LongestGap(int64_t runDays, Gap gap) {
    std::optional<int> longest;
    for (int day = 1; day <= 7; ++day)
        if (InDaySet(runDays, day))
            longest = std::max(longest.value_or(0), gap(day));
    return longest;
}

std::optional<int> DaysScheduleGap(const TmGeneral& general) {
    // Without a working day the task never runs (and the gap has no end).
    if (!general.SDays || !LongestGap(general.SWork_days, [](int) { return 0; }))
        return std::nullopt;
    return LongestGap(general.SWork_days, [&](int day) { return WorkingDaysGap(general, day); });
}

std::optional<int> WeeksScheduleGap(const TmGeneral& general) {
    if (!general.SWeeks)
        return std::nullopt;
    return LongestGap(general.SWeeks_days, [&](int day) {
        int ahead = 1;
        while (!InDaySet(general.SWeeks_days, WeekDayAfter(day, ahead)))
            ++ahead;
        return ahead;
    });
}

} // namespace

int AllowedAgeDays(const TmGeneral& general) {
    if (!general.EnabledScheduler)
        return kUnscheduledDays;
    const std::optional<int> days = DaysScheduleGap(general);
    const std::optional<int> weeks = WeeksScheduleGap(general);
    if (!days && !weeks)
        return kUnscheduledDays;
    constexpr int kNoGap = std::numeric_limits<int>::max();
    return 2 * std::min(days.value_or(kNoGap), weeks.value_or(kNoGap));
}

BackupAge CheckBackupAge(const TmGeneral& general, const RunRecord& record, std::time_t now,
                         std::optional<double> maxAgeDays) {
    BackupAge age;
    age.LastSuccess = record.LastSuccess;
    age.Enabled = general.Enabled;
    age.AllowedDays = maxAgeDays.value_or(AllowedAgeDays(general));
    if (const auto when = ParseRecordTime(record.LastSuccess))
        // A clock set back makes no success lie in the future.
        age.AgeDays = std::max(0.0, static_cast<double>(now - *when) / kSecondsPerDay);
    age.Overdue = !age.AgeDays || *age.AgeDays > age.AllowedDays;
    return age;
}

} // namespace kelvo
