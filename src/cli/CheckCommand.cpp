/*
 * Implements the check subcommand. AddCheckCommand registers --max-age and --json, and RunCheck
 * then loads the task registry, reads each task's run record and computes its backup age against
 * the current time. The result is printed as a tab-separated table or a JSON array. The exit code
 * is errors when any task's age fails, when a registered task file is not loaded, or when no task
 * is registered at all, and success otherwise.
 */
#include "Commands.h"
#include "JsonWriter.h"
#include "TaskRegistryLoader.h"
#include "WatchCommands.h"

#include "app/RunRecord.h"
#include "app/StartupSettings.h"
#include "schedule/BackupAge.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace kelvo::cli {

namespace {

// One decimal place: 2.345 becomes "2.3 d".
std::string Days(double days) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f d", days);
    return text;
}

std::string Status(const BackupAge& age) {
    const std::string status = age.Overdue ? "OVERDUE" : "OK";
    // A disabled task still shows its age status, for example "OVERDUE (disabled)".
    return age.Enabled ? status : status + " (disabled)";
}

void WriteTable(const std::vector<std::pair<std::string, BackupAge>>& ages) {
    std::cout << "Name\tLast success\tAge\tAllowed\tStatus\n";
    // A task that never succeeded shows "never", and an unknown age shows "-".
    for (const auto& [name, age] : ages)
        std::cout << name << '\t' << (age.LastSuccess.empty() ? "never" : age.LastSuccess) << '\t'
                  << (age.AgeDays ? Days(*age.AgeDays) : "-") << '\t' << Days(age.AllowedDays)
                  << '\t' << Status(age) << '\n';
}

void WriteJson(const std::vector<std::pair<std::string, BackupAge>>& ages) {
    JsonWriter json;
    json.BeginArray();
    for (const auto& [name, age] : ages) {
        // Unlike the table, the JSON status carries no "(disabled)" suffix; "enabled" is a field
        // of its own.
        json.BeginObject().Key("name").String(name).Key("enabled").Bool(age.Enabled);
        json.Key("lastSuccess");
        if (age.LastSuccess.empty())
            json.Null();
        else
            json.String(age.LastSuccess);
        json.Key("ageDays");
        if (age.AgeDays)
            json.Number(*age.AgeDays);
        else
            json.Null();
        json.Key("allowedDays").Number(age.AllowedDays);
        json.Key("status").String(age.Overdue ? "OVERDUE" : "OK").EndObject();
    }
    std::cout << json.EndArray().Text();
}

} // namespace

CLI::App* AddCheckCommand(CLI::App& app, CheckRequest& request) {
    CLI::App* check = app.add_subcommand(
        "check", "Every task's last successful run; exit code 2 when an enabled task has had "
                 "none within its allowed age");
    // The validator accepts a value only when the whole text parses as a number strictly between 0
    // and 100000. "3" is accepted, while "3d" is rejected because strtod stops at 'd'. An empty
    // returned string means accepted.
    check->add_option("--max-age", request.maxAgeDays, "Days allowed for every task")
        ->check(CLI::Validator(
            [](const std::string& text) {
                char* end = nullptr;
                const double days = std::strtod(text.c_str(), &end);
                return *end == '\0' && days > 0 && days < 100000
                           ? std::string()
                           : "--max-age takes a number of days greater than 0, not \"" + text +
                                 "\"";
            },
            "DAYS"));
    check->add_flag("--json", request.json, "As JSON");
    check->footer(
        "A task's allowed age, without --max-age: twice the longest gap between two runs its "
        "schedule plans (every N working days, or on chosen days of the week: Monday only "
        "allows 14 days), and 7 days for a task without such a schedule. A task that never "
        "succeeded is overdue. Disabled tasks are listed but do not fail the check.");
    return check;
}

int RunCheck(const CheckRequest& request) {
    LoadedRegistry loaded;
    const std::time_t now = std::time(nullptr);
    std::vector<std::pair<std::string, BackupAge>> ages;
    bool failed = false;
    for (const auto& entry : loaded.backups->Items()) {
        const KBT& task = entry->Task();
        const BackupAge age =
            CheckBackupAge(task.FGeneral, RunRecord::Read(task.Folder(), task.FGeneral.Name), now,
                           request.maxAgeDays);
        // The loop goes on after a failure, so that every task is still listed.
        failed = failed || age.Fails();
        ages.emplace_back(task.FGeneral.Name, age);
    }
    if (request.json)
        WriteJson(ages);
    else
        WriteTable(ages);
    // A watch that sees nothing must not pass for ever: a registered task
    // whose file is gone, or no task at all (a wrong --home), fails it.
    for (const std::string& path : loaded.backups->ProjectPaths())
        if (!std::any_of(loaded.backups->Items().begin(), loaded.backups->Items().end(),
                         [&](const auto& entry) { return entry->Task().FileName() == path; })) {
            std::cerr << "The task file " << path << " is registered but not there.\n";
            failed = true;
        }
    if (loaded.backups->Items().empty()) {
        std::cerr << "No task is registered in " << CurrentStartup().InstallPath
                  << ": there is nothing to watch.\n";
        failed = true;
    }
    return failed ? kExitErrors : kExitSuccess;
}

} // namespace kelvo::cli
