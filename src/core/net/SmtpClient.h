#pragma once

#include <string>
#include <vector>

namespace kelvo {

// One message to an SMTP server without authentication: connect, send,
// disconnect. Never raises; false when the server did not take it.
bool SendSmtpMail(const std::string& host, long port, const std::string& fromAddress,
                  const std::vector<std::string>& recipients, const std::string& message);

// The current time as a mail Date header reads it.
std::string MailDateNow();

} // namespace kelvo
