/*
 * Builds the e-mail report a task asks for after a run, splits its address text into recipients,
 * and renders the finished message as text with CR LF line ends. BuildReportMail decides whether
 * any mail is wanted and fills a ReportMail. MailMessageText then reads that ReportMail, using
 * MailRecipients for the To header and the encoding helpers for the sender name and the subject.
 */
#include "engine/ReportMail.h"

#include "app/Options.h"
#include "crypto/Base64.h"
#include "log/MessageTable.h"
#include "task/TmGeneral.h"

namespace kelvo {

namespace {

// A mail is wanted only when some category both has lines in this run and has its mail setting on.
bool WantsMail(const TmGeneral& general, const RunCategories& run) {
    return (general.OnSummaryEmail && !run.Summaries.empty()) ||
           (general.OnErrorEmail && !run.Errors.empty()) ||
           (general.OnWarningEmail && !run.Warnings.empty());
}

// A CR or LF counts as not plain, so text holding one is encoded rather than breaking its header
// line.
bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80 || c == '\r' || c == '\n')
            return false;
    return true;
}

// A header text as an encoded word when it is not plain ASCII.
std::string HeaderText(const std::string& text) {
    if (IsAscii(text))
        return text;
    return "=?UTF-8?B?" + Base64Encode(text) + "?=";
}

std::string QuotedName(const std::string& name) {
    if (!IsAscii(name))
        return HeaderText(name);
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::optional<ReportMail> BuildReportMail(const TmGeneral& general, const RunCategories& run,
                                          const TOptions& options) {
    if (general.Email.empty() || !WantsMail(general, run))
        return std::nullopt;
    ReportMail mail;
    // Errors outrank warnings, which outrank summaries. With no errors and two warnings, Kind is
    // 2, which picks subjects[1] and heads[1].
    mail.Kind = !run.Errors.empty() ? 3 : !run.Warnings.empty() ? 2 : 1;
    static const char* subjects[] = {"_MailSubjectSummary", "_MailSubjectWarning",
                                     "_MailSubjectError"};
    static const char* heads[] = {"_OnSummary", "_OnWarning", "_OnError"};
    mail.FromName = options.FromName;
    mail.FromAddress = options.FromEmail;
    mail.To = general.Email;
    mail.Subject = Msg(subjects[mail.Kind - 1]);
    mail.Body.push_back(Msg(heads[mail.Kind - 1]) + Msg("_MailNotificationNamed") + general.Name +
                        "\"");
    // Body layout: heading, blank line, the summary lines, two blank lines, signature.
    mail.Body.emplace_back();
    mail.Body.insert(mail.Body.end(), run.Summaries.begin(), run.Summaries.end());
    mail.Body.emplace_back();
    mail.Body.emplace_back();
    mail.Body.push_back(Msg("_MailSignature"));
    return mail;
}

std::vector<std::string> MailRecipients(const std::string& to) {
    std::vector<std::string> recipients;
    std::string current;
    // The appended ";" flushes the last address. Runs of separators add nothing, so "a@x; b@y,,c"
    // gives three addresses.
    for (char c : to + ";") {
        if (c == ';' || c == ',' || c == ' ' || c == '\t') {
            if (!current.empty())
                recipients.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return recipients;
}

std::string MailMessageText(const ReportMail& mail, const std::string& date) {
    std::string to;
    for (const std::string& address : MailRecipients(mail.To))
        to += (to.empty() ? "" : ", ") + address;
    std::string text = "From: " + QuotedName(mail.FromName) + " <" + mail.FromAddress + ">\r\n";
    text += "To: " + to + "\r\n";
    text += "Subject: " + HeaderText(mail.Subject) + "\r\n";
    text += "Date: " + date + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    for (const std::string& line : mail.Body) {
        // A line break inside a line would end it early on the wire.
        for (char c : line)
            text += (c == '\r' || c == '\n') ? ' ' : c;
        text += "\r\n";
    }
    return text;
}

} // namespace kelvo
