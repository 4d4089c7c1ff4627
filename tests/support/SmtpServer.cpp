/*
 * Starts the SMTP test server on a temporary folder of its own, then reads back the messages the
 * server stored there as numbered files.
 */
#include "support/SmtpServer.h"

#include "support/TestEnvironment.h"

#include <filesystem>

namespace kelvo::test {

SmtpServer::SmtpServer() : SmtpServer(MakeTempFolder("smtp")) {}

SmtpServer::SmtpServer(const std::string& folder)
    : TestServer("smtp_server.py", {folder}), folder_(folder) {}

std::vector<std::string> SmtpServer::Messages() const {
    std::vector<std::string> messages;
    // Files are named 1.eml, 2.eml and so on, and the first missing number ends the list, so with
    // 1.eml and 3.eml present only the first is returned.
    for (int n = 1;; ++n) {
        const std::string path = folder_ + "/" + std::to_string(n) + ".eml";
        if (!std::filesystem::exists(path))
            return messages;
        messages.push_back(ReadFile(path));
    }
}

} // namespace kelvo::test
