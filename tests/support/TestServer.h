#pragma once

#include "support/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvo::test {

// A server script of tests/servers on 127.0.0.1: started with the system's
// Python, ready once it printed "READY <port>", stopped when the object goes.
class TestServer {
public:
    TestServer(const std::string& script, std::vector<std::string> arguments);
    int Port() const { return port_; }
    // A signal to the server (SIGSTOP freezes it, SIGKILL ends it).
    void Signal(int signal) { process_->Signal(signal); }

private:
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};

} // namespace kelvo::test
