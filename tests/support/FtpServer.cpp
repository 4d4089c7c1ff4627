#include "support/FtpServer.h"

namespace kelvo::test {

FtpServer::FtpServer(const std::string& home, bool mlsd)
    : TestServer("ftp_server.py", mlsd ? std::vector<std::string>{home}
                                       : std::vector<std::string>{home, "--no-mlsd"}) {}

} // namespace kelvo::test
