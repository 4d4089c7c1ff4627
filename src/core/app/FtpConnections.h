#pragma once

#include "files/Connection.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// The saved FTP connections, "FTPConnections.txt" in the program's folder:
// one line each of thirteen fields, every field followed by "|" (name, host,
// port, user, password, initial folder, passive, proxy host, proxy port,
// proxy user, proxy password, proxy method, use proxy), passwords in the
// stored-password encoding, the proxy fields empty (its port 0) without a proxy.
namespace FtpConnections {

constexpr const char* kFileName = "FTPConnections.txt";

std::string FormatLine(const TConnection& connection);
// Fields are what stands before each "|", text after the last one is
// dropped; missing fields keep their defaults, a port that is not a
// number too.
TConnection ParseLine(const std::string& line);

// A missing file is an empty list; empty lines are no connections.
std::vector<TConnection> Load(const std::string& path);
// The whole list replaces the file, readable by its owner only.
bool Save(const std::string& path, const std::vector<TConnection>& connections);

// The first failing check of the FTP settings dialog's "Ok" and the field
// it concerns: the connection's name, host and port (its text).
struct Problem {
    std::string Message, Field;
};
std::optional<Problem> CheckConnection(const std::string& name, const std::string& host,
                                       const std::string& port);
// The proxy settings dialog's "Ok": host, port and a chosen method.
std::optional<Problem> CheckProxy(const std::string& host, const std::string& port,
                                  const std::string& method);
// The proxy methods in the dialog's order.
const std::vector<std::string>& ProxyMethods();

} // namespace FtpConnections

} // namespace kelvo
