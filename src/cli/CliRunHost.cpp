/*
 * Implements the command line's run host. Status texts that name a file become a throttled
 * progress line on stderr, and any other text is printed as a line of its own. Reports go to
 * stdout, and questions go to the password source or the terminal. One mutex serializes the
 * callbacks, so several tasks' output does not interleave; lineOpen_ records whether a progress
 * line must be erased before other output. PassFinished and WaitForRuns share a counter and a
 * condition variable, so the caller can sleep until a run ends.
 */
#include "CliRunHost.h"

#include "engine/Backup.h"
#include "log/MessageTable.h"
#include "log/SizeText.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kelvo::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How often the progress is shown: a terminal line is cheap to rewrite,
// a log file should not fill with it.
constexpr auto kTerminalEvery = std::chrono::milliseconds(100);
// Without a terminal, progress is written as a full line at most once every 2 seconds.
constexpr auto kPlainEvery = std::chrono::seconds(2);

// Gives the column count of the terminal behind stderr, or 80 when the ioctl fails or reports 0
// columns.
size_t TerminalWidth() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

CliRunHost::CliRunHost(PasswordSource passwords, bool severalTasks, OverwritePolicy overwrite)
    : passwords_(std::move(passwords)), overwrite_(overwrite), several_(severalTasks),
      terminal_(::isatty(STDERR_FILENO)) {}

bool CliRunHost::IsFileStatus(const std::string& text) {
    // The keys are looked up once, on the first call. A text is a file status when it starts with
    // one of them (rfind at position 0).
    static const std::string keys[] = {Msg("_ProcessingFile"), Msg("_UploadingFile"),
                                       Msg("_AddingFileToArch")};
    return std::any_of(std::begin(keys), std::end(keys),
                       [&](const std::string& key) { return text.rfind(key, 0) == 0; });
}

std::string CliRunHost::Prefix(const TBackup& entry) const {
    // Lines are prefixed with the task's name only when several tasks run together.
    return several_ ? entry.Name() + ": " : std::string();
}

void CliRunHost::ClearProgress() {
    // Carriage return followed by erase-to-end-of-line, sent only when a progress line is actually
    // on screen.
    if (lineOpen_)
        std::cerr << "\r\033[K" << std::flush;
    lineOpen_ = false;
}

void CliRunHost::Line(const std::string& text) {
    ClearProgress();
    std::cerr << text << '\n' << std::flush;
}

void CliRunHost::ShowStatus(TBackup& entry, const std::string& text, int code) {
    (void)code;
    std::lock_guard guard(lock_);
    // A file status prints no line of its own. It only updates the file named in the progress
    // line, which is throttled.
    if (IsFileStatus(text)) {
        file_ = text;
        Progress(entry, false);
        return;
    }
    // Forgotten here, so that later progress lines do not name a file the run has left.
    file_.clear();
    Line(Prefix(entry) + text);
}

void CliRunHost::RepaintRow(TBackup& entry) {
    std::lock_guard guard(lock_);
    Progress(entry, false);
}

void CliRunHost::Progress(TBackup& entry, bool force) {
    const Clock::time_point now = Clock::now();
    // Calls that come within the interval of the last shown progress are dropped unless force is
    // set.
    if (!force && now - shown_ < (terminal_ ? kTerminalEvery : kPlainEvery))
        return;
    const TBOThread* thread = entry.Engine().FThread.get();
    const RunSnapshot run = entry.Engine().Snapshot();
    // Nothing is shown before the thread exists, during the prescan or before a start time is set.
    // shown_ is left unchanged, so the next call tries again at once.
    if (!thread || run.Prescan || thread->FStartTime == 0)
        return;
    shown_ = now;
    const int64_t done = std::max<int64_t>(run.Transferred, 0);
    // A TDateTime difference is in days, so it is multiplied by 86400 to get seconds. For example,
    // 1,000,000,000 bytes in 0.01 day (864 s) gives about 1,157,407 bytes/s.
    const double seconds =
        (DateTimeFromSystem(std::chrono::system_clock::now()) - thread->FStartTime) * 86400.0;
    const auto speed = static_cast<uint64_t>(seconds > 0 ? static_cast<double>(done) / seconds : 0);
    // The same figure as the window's progress cell.
    std::string text = Prefix(entry) + ProgressCellOf(run).Text + "  " +
                       SizeText(static_cast<uint64_t>(std::max<int64_t>(done, 0))) + "  " +
                       SizeText(speed) + "/s  " + file_;
    if (!terminal_) {
        Line(text);
        return;
    }
    // One line of the terminal's width, so that nothing wraps and the next
    // rewrite leaves no stale text.
    const size_t width = TerminalWidth();
    // The head and tail of the text are kept around "...". With width 80 and a 100-character text,
    // 38 + 3 + 38 = 79 characters remain. At a width of 8 or less the text is left as it is.
    if (text.size() >= width && width > 8)
        text = text.substr(0, width / 2 - 2) + "..." + text.substr(text.size() - (width / 2 - 2));
    std::cerr << "\r\033[K" << text << std::flush;
    lineOpen_ = true;
}

std::optional<std::string> CliRunHost::AskPassword(TBackup& entry, PasswordKind kind,
                                                   const std::string& prompt) {
    std::lock_guard guard(lock_);
    ClearProgress();
    return passwords_.Ask(Prefix(entry) + PasswordCaption(kind) + " - " + prompt);
}

bool CliRunHost::ConfirmSessionEnd(TBackup& entry, const SessionEndNotice& notice) {
    std::lock_guard guard(lock_);
    // Always returns true, so the session end is never refused.
    Line(Prefix(entry) + notice.Text); // nobody to cancel it here: said before it is done
    return true;
}

bool CliRunHost::AskToClose(TBackup& entry, const std::string& application) {
    std::lock_guard guard(lock_);
    const std::optional<std::string> answer = AskTerminal(
        Prefix(entry) + application +
            " is running, please close before continue! (Enter checks again, n cancels the run) ",
        true);
    // No answer (no terminal) or "n"/"N" cancels the run; any other answer, an empty one included,
    // checks again.
    return answer && *answer != "n" && *answer != "N";
}

OverwriteAnswer CliRunHost::AskOverwrite(TBackup& entry, const std::string& target) {
    // With a fixed policy the answer comes without a question and without taking the lock.
    if (overwrite_ != OverwritePolicy::Ask)
        return overwrite_ == OverwritePolicy::All ? OverwriteAnswer::YesToAll
                                                  : OverwriteAnswer::NoToAll;
    std::lock_guard guard(lock_);
    ClearProgress();
    const std::optional<std::string> answer =
        AskTerminal(Prefix(entry) + "Destination file " + target +
                        " already exists. Overwrite? (y)es, (n)o, (c)ancel, (N)o to all, "
                        "(Y)es to all: ",
                    true);
    // Without a terminal, existing files are kept. Upper-case Y and N apply to all files, y or yes
    // to this one only, c or C cancels, and anything else means No.
    if (!answer)
        return OverwriteAnswer::NoToAll;
    if (*answer == "Y")
        return OverwriteAnswer::YesToAll;
    if (*answer == "N")
        return OverwriteAnswer::NoToAll;
    if (*answer == "y" || *answer == "yes")
        return OverwriteAnswer::Yes;
    if (*answer == "c" || *answer == "C")
        return OverwriteAnswer::Cancel;
    return OverwriteAnswer::No;
}

RetryAnswer CliRunHost::AskRetry(TBackup& entry, const std::string& target,
                                 const std::string& reason) {
    // With a fixed policy, a failed write is never retried.
    if (overwrite_ != OverwritePolicy::Ask)
        return RetryAnswer::No;
    std::lock_guard guard(lock_);
    ClearProgress();
    const std::optional<std::string> answer =
        AskTerminal(Prefix(entry) + "Cannot write destination file " + target + " . Retry? (" +
                        reason + ") (y)es, (n)o, (c)ancel: ",
                    true);
    if (answer && (*answer == "y" || *answer == "Y"))
        return RetryAnswer::Yes;
    if (answer && (*answer == "c" || *answer == "C"))
        return RetryAnswer::Cancel;
    return RetryAnswer::No;
}

bool CliRunHost::AskForDisc(TBackup& entry, const std::string& text) {
    std::lock_guard guard(lock_);
    ClearProgress();
    const std::optional<std::string> answer =
        AskTerminal(Prefix(entry) + text + " (r)etry, (c)ancel: ", true);
    // Only r or R retries; no answer cancels.
    return answer && (*answer == "r" || *answer == "R");
}

void CliRunHost::NextDisc(TBackup& entry, const std::string& text) {
    std::lock_guard guard(lock_);
    ClearProgress();
    // Without a terminal nobody can change the disc: the line says why the
    // next volume goes where it goes.
    if (!AskTerminal(Prefix(entry) + text + " Press Enter when it is in. ", true))
        Line(Prefix(entry) + text);
}

void CliRunHost::ShowMessage(TBackup& entry, const std::string& text) {
    std::lock_guard guard(lock_);
    Line(Prefix(entry) + text);
}

void CliRunHost::RunEnded(TBackup& entry, const ReportOutcome& report) {
    std::lock_guard guard(lock_);
    ClearProgress();
    // With several tasks, each report is headed by the task's name.
    if (several_)
        std::cout << "== " << entry.Name() << '\n';
    for (const std::string& line : report.Lines)
        std::cout << line << '\n';
    std::cout << std::flush;
}

void CliRunHost::PassFinished(TBackup& entry) {
    (void)entry;
    std::lock_guard guard(lock_);
    // Counts the ended runs under the lock, so that WaitForRuns cannot miss one between its check
    // and its wait.
    ++finished_;
    ended_.notify_all();
}

void CliRunHost::WaitForRuns(std::chrono::milliseconds most) {
    std::unique_lock guard(lock_);
    // Returns as soon as at least one run has ended, or when the time is up. The counter is then
    // reset to 0, so several ends before a wait cause a single wake-up.
    ended_.wait_for(guard, most, [&] { return finished_ > 0; });
    finished_ = 0;
}

} // namespace kelvo::cli
