#pragma once

#include "engine/RunNotification.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class TOptions;

// The e-mail report of a run, before it is sent.
struct ReportMail {
    int Kind = 1; // 1 summary, 2 warning, 3 error
    std::string FromName, FromAddress;
    std::string To; // the task's Email text
    std::string Subject;
    std::vector<std::string> Body;
};

// The report a task's settings ask for after a run; none when the task has
// no address or no category asks for a mail.
std::optional<ReportMail> BuildReportMail(const TmGeneral& general, const RunCategories& run,
                                          const TOptions& options);

// The addresses of an Email text: separated by ";", "," or blanks.
std::vector<std::string> MailRecipients(const std::string& to);

// The message as it goes on the wire: headers, a blank line, the body, with
// CR LF line ends; date is the Date header's text.
std::string MailMessageText(const ReportMail& mail, const std::string& date);

} // namespace kelvo
