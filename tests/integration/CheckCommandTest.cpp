/*
 * Runs the command-line program's check command against imported tasks and hand-written run
 * records, and asserts on its exit code, its JSON and its tab-separated table. The fixture imports
 * tasks with XML edits and writes each task's ".runs" record with a chosen last-success age, so a
 * test sets every input the check reads. Statuses reduces the JSON to sorted tuples, so the
 * expected text does not depend on the order the program prints tasks in. Exit code 2 means some
 * enabled task is overdue or a task is missing, 0 means all pass, and 64 means bad usage.
 */
#include "TaskSpec.h"

#include "app/RecordTime.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Seconds in a day; ages given in days are multiplied by it, so 6.5 days becomes 561600 seconds.
constexpr std::time_t kDay = 86400;

class CheckCommandTest : public CliRunTest {
protected:
    // A task of the name with its schedule and enabled settings edited.
    void ImportTask(const std::string& name,
                    std::vector<std::pair<std::string, std::string>> edits = {}) {
        // Name and set are both given the task's name, so the record path in Record and the names
        // in the output follow it.
        TaskSpec spec = Spec();
        spec.name = spec.set = name;
        spec.edits = std::move(edits);
        Import(spec);
    }
    // The record of a task whose last success was days ago (none: never).
    void Record(const std::string& name, std::optional<double> daysAgo) {
        // LastEnd is always a day back and LastResult is always Successful, so only LastSuccess
        // differs between tasks; a record without it reads as never succeeded.
        std::string text = "[Runs]\nLastEnd=" + RecordTimeText(std::time(nullptr) - kDay) +
                           "\nLastResult=Successful\n";
        // Fractional days are multiplied before the cast truncates, so 0.1 days becomes 8640
        // seconds back.
        if (daysAgo)
            text += "LastSuccess=" +
                    RecordTimeText(std::time(nullptr) - static_cast<std::time_t>(*daysAgo * kDay)) +
                    "\n";
        // The record must sit beside the task file under home/Tasks, named after the task, for the
        // check to read it.
        WriteFile(home + "/Tasks/" + name + ".runs", text);
    }
    // Each task's status and allowed days, from the JSON form.
    std::string Statuses(const ProcessResult& check) {
        // The expression runs over the parsed JSON list d; sorting the tuples orders tasks by
        // name, so Fresh comes first and Weekly last.
        return JsonValue(check.out, "sorted((t['name'], t['status'], t['allowedDays'], "
                                    "t['lastSuccess'] is None, t['enabled']) for t in d)");
    }
};

// Applied together, these two edits give a task 14 allowed days instead of the default 7, as the
// Weekly expectation shows.
const std::pair<std::string, std::string> kMondays[] = {
    {"<SWeeks>false</SWeeks>", "<SWeeks>true</SWeeks>"},
    {"<SWeeks_days>0</SWeeks_days>", "<SWeeks_days>1</SWeeks_days>"}};
// A disabled task is still listed and can be OVERDUE, but it alone does not make the check fail.
const std::pair<std::string, std::string> kDisabled = {"<Enabled>true</Enabled>",
                                                       "<Enabled>false</Enabled>"};

} // namespace

TEST_F(CheckCommandTest, AnEnabledTaskWithoutARecentSuccessFailsTheCheck) {
    ImportTask("Fresh");
    ImportTask("Stale");
    ImportTask("Never");
    // Weekly's success is 10 days old, beyond the default 7 but within its 14, so it stays OK.
    ImportTask("Weekly", {kMondays[0], kMondays[1]});
    ImportTask("Off", {kDisabled});
    Record("Fresh", 1);
    Record("Stale", 8);
    Record("Weekly", 10);

    const ProcessResult json = Cli({"check", "--json"});
    // Exit 2 comes from Stale (8 days against 7) and Never (no success), both enabled.
    EXPECT_EQ(json.exitCode, 2) << json.err;
    EXPECT_EQ(Statuses(json), "[('Fresh', 'OK', 7, False, True), "
                              "('Never', 'OVERDUE', 7, True, True), "
                              "('Off', 'OVERDUE', 7, True, False), "
                              "('Stale', 'OVERDUE', 7, False, True), "
                              "('Weekly', 'OK', 14, False, True)]");

    const ProcessResult table = Cli({"check"});
    EXPECT_EQ(table.exitCode, 2);
    const std::vector<std::string> lines = Lines(table.out);
    ASSERT_EQ(lines.size(), 6u) << table.out;
    EXPECT_EQ(lines[0], "Name\tLast success\tAge\tAllowed\tStatus");
    EXPECT_TRUE(HasLine(table.out, "Never\tnever\t-\t7.0 d\tOVERDUE")) << table.out;
    EXPECT_TRUE(HasLine(table.out, "Off\tnever\t-\t7.0 d\tOVERDUE (disabled)")) << table.out;
    // Skips "Fresh\t" (six characters) and the last-success time, which changes with the clock, so
    // the comparison starts at the Age column.
    const std::string fresh = lines[1].substr(lines[1].find('\t', 6));
    EXPECT_EQ(fresh, "\t1.0 d\t7.0 d\tOK") << lines[1];

    // One age for every task: a day-old success is too old for half a day.
    EXPECT_EQ(Statuses(Cli({"check", "--max-age", "0.5", "--json"})),
              "[('Fresh', 'OVERDUE', 0.5, False, True), "
              "('Never', 'OVERDUE', 0.5, True, True), "
              "('Off', 'OVERDUE', 0.5, True, False), "
              "('Stale', 'OVERDUE', 0.5, False, True), "
              "('Weekly', 'OVERDUE', 0.5, False, True)]");

    // Only the disabled task is left without a recent success: the check passes.
    Record("Stale", 6.5);
    // A zero-day age writes a success at the current time, so Never becomes fresh.
    Record("Never", 0);
    EXPECT_EQ(Cli({"check"}).exitCode, 0);
    // --max-age replaces each task's own allowance: Stale's 6.5 days pass the 7-day default but
    // fail a 6-day limit.
    EXPECT_EQ(Cli({"check", "--max-age", "6"}).exitCode, 2) << "Stale is 6.5 days old";
    // A maximum age of zero is refused as a usage error, not checked.
    EXPECT_EQ(Cli({"check", "--max-age", "0"}).exitCode, 64);
}

TEST_F(CheckCommandTest, ASuccessfulRunMovesTheLastSuccessAndAFailedOneDoesNot) {
    ImportTask("Docs");
    Record("Docs", 9);
    EXPECT_EQ(Cli({"check"}).exitCode, 2);

    ASSERT_EQ(Run("Docs").exitCode, 0);
    const ProcessResult after = Cli({"check", "--json"});
    EXPECT_EQ(after.exitCode, 0) << after.out;
    // Less than 0.01 days, about 14 minutes, proves the run just wrote a new last success.
    const std::string age = JsonValue(after.out, "d[0]['ageDays'] < 0.01");
    EXPECT_EQ(age, "True") << after.out;
    const std::string success = JsonValue(after.out, "d[0]['lastSuccess']");

    // With the source gone the next run fails, and the check must keep the success saved earlier.
    RunProcess({"/bin/rm", "-rf", source});
    EXPECT_EQ(Run("Docs").exitCode, 2);
    EXPECT_EQ(JsonValue(Cli({"check", "--json"}).out, "d[0]['lastSuccess']"), success);
}

// A watch that sees nothing must not pass for ever.
TEST_F(CheckCommandTest, AMissingTaskFileOrNoTaskAtAllFailsTheCheck) {
    // With no task registered the check fails instead of passing with nothing to check.
    const ProcessResult empty = Cli({"check"});
    EXPECT_EQ(empty.exitCode, 2) << "a wrong data folder holds no task";
    EXPECT_NE(empty.err.find("No task is registered"), std::string::npos) << empty.err;
    ImportTask("Fresh");
    ImportTask("Gone");
    Record("Fresh", 0.1);
    Record("Gone", 0.1);
    ASSERT_EQ(Cli({"check"}).exitCode, 0);
    // The record stays while the task file goes, so only the missing task file can explain the
    // failure.
    std::filesystem::remove(home + "/Tasks/Gone.kbt");
    const ProcessResult missing = Cli({"check"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("Gone.kbt is registered but not there"), std::string::npos)
        << missing.err;
}
