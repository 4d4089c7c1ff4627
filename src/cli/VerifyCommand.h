#pragma once

// verify: whether a task's backup can still be read, byte for byte.

#include <string>

namespace CLI {
class App;
}

namespace kelvo {
class TBackup;
class TOptions;
} // namespace kelvo

namespace kelvo::cli {

class PasswordSource;

struct VerifyRequest {
    std::string task;
    bool allSets = false, againstSource = false;
    std::string passwordFile;
};
CLI::App* AddVerifyCommand(CLI::App& app, VerifyRequest& request);
int RunVerify(const VerifyRequest& request);
// Checks the entry's backup and says what was checked and each problem, on
// standard output and in the task's log; 0 when all is sound, else 2.
int VerifyEntry(TBackup& entry, const TOptions& options, const PasswordSource& passwords,
                bool allSets, bool againstSource);

} // namespace kelvo::cli
