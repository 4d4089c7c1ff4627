#pragma once

#include "files/Connection.h"
#include "support/TestServer.h"

#include <memory>

#include <string>

namespace kelvo::test {

// A pyftpdlib server on 127.0.0.1 serving home to the user "u" (password
// "pw"); stopped when the object goes. A throttled server takes uploads at
// that many bytes a second; perm, when given, is the user's rights in
// pyftpdlib's letters ("d" deletes).
class FtpServer : public TestServer {
public:
    // throttle slows uploads, throttleDownloads downloads (bytes a second).
    explicit FtpServer(const std::string& home, bool mlsd = true, long throttle = 0,
                       const std::string& perm = "", long throttleDownloads = 0);
    // The settings that reach it as "u", passive, starting in initDir.
    std::shared_ptr<TConnection> Connection(const std::string& initDir) const;
};

} // namespace kelvo::test
