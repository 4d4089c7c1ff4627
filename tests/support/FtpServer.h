#pragma once

#include "support/TestServer.h"

#include <string>

namespace kelvo::test {

// A pyftpdlib server on 127.0.0.1 serving home to the user "u" (password
// "pw"); stopped when the object goes. A throttled server takes uploads at
// that many bytes a second.
class FtpServer : public TestServer {
public:
    explicit FtpServer(const std::string& home, bool mlsd = true, long throttle = 0);
};

} // namespace kelvo::test
