#pragma once

#include "support/TestServer.h"

#include <string>
#include <vector>

namespace kelvo::test {

// An aiosmtpd server on 127.0.0.1 keeping every message it takes in a
// folder of its own; stopped when the object goes.
class SmtpServer : public TestServer {
public:
    SmtpServer();
    // The messages taken so far, in arrival order, each with X-Envelope-From
    // and X-Envelope-To lines before its own text.
    std::vector<std::string> Messages() const;

private:
    explicit SmtpServer(const std::string& folder);
    std::string folder_;
};

} // namespace kelvo::test
