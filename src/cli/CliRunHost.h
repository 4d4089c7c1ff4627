#pragma once

#include "PasswordSource.h"

#include "engine/RunHost.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace kelvo::cli {

// The command line's side of a run: progress on stderr (one line rewritten
// on a terminal, plain lines otherwise), the report on stdout, questions
// answered from the password sources or the terminal.
// What a restore does with files that exist: ask on the terminal, replace
// them all, or keep them all.
enum class OverwritePolicy { Ask, All, None };

// The exit code of a run's final status text.
int ExitCodeOf(const std::string& status);

class CliRunHost : public RunHost {
public:
    CliRunHost(PasswordSource passwords, bool severalTasks,
               OverwritePolicy overwrite = OverwritePolicy::None);

    void ShowStatus(TBackup& entry, const std::string& text, int code) override;
    void RepaintRow(TBackup& entry) override;
    std::optional<std::string> AskPassword(TBackup& entry, PasswordKind kind,
                                           const std::string& prompt) override;
    bool AskToClose(TBackup& entry, const std::string& application) override;
    void ShowMessage(TBackup& entry, const std::string& text) override;
    bool ConfirmSessionEnd(TBackup& entry, const SessionEndNotice& notice) override;
    bool OverwritesAll(TBackup&) override { return overwrite_ == OverwritePolicy::All; }
    OverwriteAnswer AskOverwrite(TBackup& entry, const std::string& target) override;
    RetryAnswer AskRetry(TBackup& entry, const std::string& target,
                         const std::string& reason) override;
    bool AskForDisc(TBackup& entry, const std::string& text) override;
    void NextDisc(TBackup& entry, const std::string& text) override;
    void RunEnded(TBackup& entry, const ReportOutcome& report) override;
    void PassFinished(TBackup& entry) override;
    // Waits until a run ends, or at most the time given.
    void WaitForRuns(std::chrono::milliseconds most);

private:
    // A file status: the text that names the file the run is at.
    static bool IsFileStatus(const std::string& text);
    void Progress(TBackup& entry, bool force);
    void Line(const std::string& text);
    void ClearProgress();
    std::string Prefix(const TBackup& entry) const;

    PasswordSource passwords_;
    OverwritePolicy overwrite_;
    bool several_;
    bool terminal_;
    std::mutex lock_;
    std::string file_; // the file the run is at
    std::chrono::steady_clock::time_point shown_{};
    bool lineOpen_ = false; // a progress line waits to be rewritten
    std::condition_variable ended_;
    int finished_ = 0; // runs ended and not yet waited for
};

} // namespace kelvo::cli
