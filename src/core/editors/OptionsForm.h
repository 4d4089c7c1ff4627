#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

// What the options dialog shows and decides, without a window.
namespace OptionsForm {

enum Page : int { kGeneral = 0, kEmail, kFtpConnections, kMasks, kLogs };
// The navigation's captions and the help topic of each page.
const char* CaptionOf(int page);
const char* HelpTopicOf(int page);

// The start-up wait: the box is checked when a wait is stored; the field
// shows the stored minutes, 5 when none; an unchecked box stores 0. A day
// at most: the options file takes no longer wait.
constexpr int64_t kShortestWait = 3, kLongestWait = 1440;
// A mail server's port, as the options file takes it.
constexpr int64_t kLowestPort = 1, kHighestPort = 65535;
bool WaitChecked(int64_t stored);
int64_t WaitField(int64_t stored);
int64_t StoredWait(bool checked, int64_t field);

// What the options dialog's fields must be before OK stores them: the
// field's name and the message; none when they may be stored. A folder for
// temporary files is a whole path; mail fields hold no line break (it would
// start another line of the mail's header).
struct InputProblem {
    std::string Field, Message;
};
std::optional<InputProblem> CheckInputs(const std::string& temporaryPath,
                                        const std::string& smtpServer, const std::string& fromName,
                                        const std::string& fromEmail);

// Unchecking "start at logon" while a task runs at logon asks this first.
std::string StartupOffQuestion();

// The row to select after a list of count rows changed, where row was
// selected: the same row while it is there, else the last; none when the
// list is empty.
std::optional<size_t> RowAfterChange(size_t row, size_t count);

// The mask lists: "Temporary & Useless Files" and "Inclusion/Exclusion
// Mask", and their files.
struct MaskListChoice {
    const char* Caption;
    const char* File;
};
const MaskListChoice (&MaskLists())[2];

} // namespace OptionsForm

} // namespace kelvo
