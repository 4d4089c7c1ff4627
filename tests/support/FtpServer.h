#pragma once

#include "support/TestServer.h"

#include <string>

namespace kelvo::test {

// A pyftpdlib server on 127.0.0.1 serving home to the user "u" (password
// "pw"); stopped when the object goes.
class FtpServer : public TestServer {
public:
    explicit FtpServer(const std::string& home, bool mlsd = true);
};

} // namespace kelvo::test
