/*
 * Starts a test server script with the system Python and reads its first output line to learn the
 * listening port.
 */
#include "support/TestServer.h"

#include <stdexcept>

namespace kelvo::test {

TestServer::TestServer(const std::string& script, std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"/usr/bin/python3", KELVO_TEST_SERVERS "/" + script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    process_ = std::make_unique<ChildProcess>(argv);
    const std::string line = process_->Line();
    if (line.rfind("READY ", 0) != 0)
        throw std::runtime_error(script + " did not start: " + line);
    // Skips the six characters of "READY ", so "READY 40123" gives port 40123.
    port_ = std::stoi(line.substr(6));
}

} // namespace kelvo::test
