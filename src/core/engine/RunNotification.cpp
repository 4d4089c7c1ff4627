/*
 * Turns a task's end-of-run settings and the run's message lists into a notification: which sound
 * to play, and which lines, kind and caption the window shows. It also builds the text of the
 * log-off or power-off notice shown before a session ends.
 */
#include "engine/RunNotification.h"

#include "log/MessageTable.h"
#include "task/TmGeneral.h"

namespace kelvo {

namespace {

// Only these two settings show a window; any other value leaves that category's lines out.
bool Shows(const std::string& setting) {
    return setting == "Tray" || setting == "Popup";
}

// Each line is preceded by a break, so the text begins with "\n". An empty list gives empty text,
// which means the category has nothing to show.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

// The first category with lines and its play setting on decides the sound. With errors present but
// their sound off, and warnings present with theirs on, the result is wwarning.wav.
std::string ChooseSound(const TmGeneral& general, const RunCategories& run) {
    if (!run.Errors.empty() && general.OnErrorPlay)
        return "werror.wav";
    if (!run.Warnings.empty() && general.OnWarningPlay)
        return "wwarning.wav";
    if (!run.Summaries.empty() && general.OnSummaryPlay)
        return "wsummary.wav";
    return {};
}

} // namespace

RunNotification BuildRunNotification(const TmGeneral& general, const RunCategories& run) {
    RunNotification notification;
    notification.Sound = ChooseSound(general, run);
    const struct {
        const std::vector<std::string>& lines;
        const std::string& show;
    } categories[] = {{run.Errors, general.OnErrorShow},
                      {run.Warnings, general.OnWarningShow},
                      {run.Summaries, general.OnSummaryShow}};
    // A later category's text replaces an earlier one's.
    for (const auto& category : categories) {
        // Errors come first and summaries last. If errors and summaries are both shown, the window
        // holds only the summary lines.
        const std::string text = Lines(category.lines);
        if (!text.empty() && Shows(category.show))
            notification.Text = text;
    }
    // Without text the notification keeps Kind None and no caption, but a chosen sound still
    // stands.
    if (notification.Text.empty())
        return notification;
    notification.Subject = general.Name;
    // The kind and caption follow the most severe non-empty list, not the category whose text was
    // kept.
    if (!run.Errors.empty()) {
        notification.Kind = NotificationKind::Error;
        notification.Caption = general.Name + Msg("_NotifError");
    } else if (!run.Warnings.empty()) {
        notification.Kind = NotificationKind::Warning;
        notification.Caption = general.Name + Msg("_NotifWarning");
    } else {
        notification.Kind = NotificationKind::Summary;
        notification.Caption = general.Name + Msg("_NotifSummary");
    }
    return notification;
}

SessionEndNotice BuildSessionEndNotice(bool logOff, bool powerOff) {
    SessionEndNotice notice;
    notice.LogOff = logOff;
    notice.PowerOff = powerOff;
    notice.Text = std::string("The backup ended successfully: ") +
                  (logOff && powerOff ? "the session will be logged off and the computer "
                                        "powered off."
                   : logOff           ? "the session will be logged off."
                                      : "the computer will be powered off.");
    return notice;
}

} // namespace kelvo
