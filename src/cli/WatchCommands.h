#pragma once

// The commands for keeping an eye on tasks without a desktop: whether their
// backups are recent (check), which sets they keep (sets), what their logs
// say (log).

#include <cstddef>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace kelvo::cli {

struct CheckRequest {
    std::optional<double> maxAgeDays; // instead of each task's own allowed age
    bool json = false;
};
CLI::App* AddCheckCommand(CLI::App& app, CheckRequest& request);
// Every task's last success; errors (2) when an enabled task has none recent enough.
int RunCheck(const CheckRequest& request);

CLI::App* AddSetsCommand(CLI::App& app, std::string& task);
int RunSets(const std::string& task);

struct LogRequest {
    std::string task;
    std::optional<size_t> tail; // the last lines only
    bool follow = false;
};
CLI::App* AddLogCommand(CLI::App& app, LogRequest& request);
int RunLog(const LogRequest& request);

} // namespace kelvo::cli
