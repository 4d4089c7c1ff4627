#pragma once

#include "support/TestServer.h"

#include <string>

namespace kelvo::test {

// Python's http.server on 127.0.0.1, serving the files of a folder and
// noting each request (path, protocol, agent) in its requests.log.
class HttpServer : public TestServer {
public:
    explicit HttpServer(const std::string& folder) : TestServer("http_server.py", {folder}) {}
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(Port()) + path;
    }
};

} // namespace kelvo::test
