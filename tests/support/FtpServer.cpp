/*
 * Starts the test FTP server script through TestServer with options built from the constructor's
 * arguments, and builds connections to it. Only settings that differ from the defaults add flags.
 */
#include "support/FtpServer.h"

namespace kelvo::test {

namespace {

// The home folder comes first; --perm follows only for a non-empty permission string, --no-mlsd
// only when MLSD is off, and each throttle flag only for a positive rate.
std::vector<std::string> Arguments(const std::string& home, bool mlsd, long throttle,
                                   const std::string& perm, long throttleDownloads) {
    std::vector<std::string> arguments = {home};
    if (!perm.empty())
        arguments.insert(arguments.end(), {"--perm", perm});
    if (!mlsd)
        arguments.push_back("--no-mlsd");
    if (throttle > 0)
        arguments.insert(arguments.end(), {"--throttle", std::to_string(throttle)});
    if (throttleDownloads > 0)
        arguments.insert(arguments.end(),
                         {"--throttle-downloads", std::to_string(throttleDownloads)});
    return arguments;
}

} // namespace

FtpServer::FtpServer(const std::string& home, bool mlsd, long throttle, const std::string& perm,
                     long throttleDownloads)
    : TestServer("ftp_server.py", Arguments(home, mlsd, throttle, perm, throttleDownloads)) {}

// A connection to the server on the loopback address at its port, with fixed test credentials,
// passive mode and the given start folder.
std::shared_ptr<TConnection> FtpServer::Connection(const std::string& initDir) const {
    auto connection = std::make_shared<TConnection>();
    connection->Host = "127.0.0.1";
    connection->Port = Port();
    connection->UserName = "u";
    connection->Pass = "pw";
    connection->PsvMode = true;
    connection->InitDir = initDir;
    return connection;
}

} // namespace kelvo::test
