#pragma once

#include <string>
#include <vector>

namespace kelvo {

struct TmGeneral;

// What a run's lists hold when it ends: entries of kind 2, 1 and 5.
struct RunCategories {
    std::vector<std::string> Errors, Warnings, Summaries;
};

enum class NotificationKind { None, Error, Warning, Summary };

// The end-of-run sound and notification window a task asks for. The host
// plays the sound (a bare file name) and shows the window without waiting.
struct RunNotification {
    std::string Sound; // empty: none
    NotificationKind Kind = NotificationKind::None;
    std::string Caption; // task name + " Error Notification", ...
    std::string Subject; // the task name
    std::string Text;    // the lines, each after a line break
};

RunNotification BuildRunNotification(const TmGeneral& general, const RunCategories& run);

// What a successful backup is about to do to the session, told to the host
// first: a window shows it for Seconds and may cancel it.
struct SessionEndNotice {
    bool LogOff = false, PowerOff = false;
    int Seconds = 30;
    std::string Text;
};

SessionEndNotice BuildSessionEndNotice(bool logOff, bool powerOff);

} // namespace kelvo
