/*
 * Reads and writes the saved FTP connection list as lines of "|"-ended fields, and checks the
 * required fields of the two settings dialogs. FormatLine and ParseLine map the thirteen fields in
 * the same order, passing passwords through EncryptString and DecryptString. Load splits the file
 * into lines and parses each non-empty one. Save refuses the whole list if any connection has a
 * text problem, and only then writes the file atomically.
 */
#include "app/FtpConnections.h"

#include "crypto/StoredPassword.h"
#include "log/MessageTable.h"
#include "platform/FileIO.h"

#include <charconv>

namespace kelvo::FtpConnections {

namespace {

std::optional<int64_t> Decimal(const std::string& text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // For example, "21" gives 21, while "", "21 " or a value beyond int64_t gives nullopt.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::string FormatLine(const TConnection& c) {
    // Without a proxy, the proxy fields are written blank and the port "0" whatever the connection
    // holds, so ParseLine reads them back empty.
    const bool proxy = c.SavProx;
    const std::string fields[] = {c.ConnName,
                                  c.Host,
                                  std::to_string(c.Port),
                                  c.UserName,
                                  EncryptString(c.Pass),
                                  c.InitDir,
                                  c.PsvMode ? "1" : "0",
                                  proxy ? c.ProxyHost : "",
                                  proxy ? std::to_string(c.ProxyPort) : "0",
                                  proxy ? c.ProxyUN : "",
                                  proxy ? EncryptString(c.ProxyPass) : "",
                                  proxy ? c.ProxyMeth : "",
                                  proxy ? "1" : "0"};
    std::string line;
    for (const std::string& field : fields)
        line += field + "|";
    return line;
}

TConnection ParseLine(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
        fields.push_back(line.substr(start, bar - start));
    // Short lines are padded with empty fields, and extra fields beyond thirteen are cut. An empty
    // port field keeps TConnection's default port, and an empty proxy port gives 0.
    fields.resize(13);
    TConnection c;
    c.ConnName = fields[0];
    c.Host = fields[1];
    c.Port = Decimal(fields[2]).value_or(c.Port);
    c.UserName = fields[3];
    c.Pass = DecryptString(fields[4]);
    c.InitDir = fields[5];
    c.PsvMode = fields[6] == "1";
    c.ProxyHost = fields[7];
    c.ProxyPort = Decimal(fields[8]).value_or(0);
    c.ProxyUN = fields[9];
    c.ProxyPass = DecryptString(fields[10]);
    c.ProxyMeth = fields[11];
    c.SavProx = fields[12] == "1";
    return c;
}

std::vector<TConnection> Load(const std::string& path) {
    std::vector<TConnection> connections;
    // A missing file reads as empty text, so the loop never runs.
    const std::string text = ReadWholeFile(path).value_or("");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without '\n' is still read, and both CRLF and LF endings work.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            connections.push_back(ParseLine(line));
        start = end + 1;
    }
    return connections;
}

bool Save(const std::string& path, const std::vector<TConnection>& connections) {
    // A field that would break its line is never written (the dialogs refuse it).
    for (const TConnection& connection : connections)
        if (FindTextProblem(connection, true))
            return false;
    std::string text;
    for (const TConnection& connection : connections)
        text += FormatLine(connection) + "\r\n";
    return WriteFileAtomically(path, text);
}

std::optional<Problem> CheckConnection(const std::string& name, const std::string& host,
                                       const std::string& port) {
    // The checks run in order name, host, port, and only the first failure is returned; the port
    // is tested for emptiness, not for being a number.
    if (name.empty())
        return Problem{Msg("_SpecifyConnectionName"), "name"};
    if (host.empty())
        return Problem{Msg("_SpecifyConnectionHost"), "host"};
    if (port.empty())
        return Problem{Msg("_SpecifyConnectionPort"), "port"};
    return std::nullopt;
}

std::optional<Problem> CheckProxy(const std::string& host, const std::string& port,
                                  const std::string& method) {
    if (host.empty())
        return Problem{Msg("_PleaseSpecifyHost"), "host"};
    if (port.empty())
        return Problem{Msg("_PleaseSpecifyPort"), "port"};
    if (method.empty())
        return Problem{Msg("_PleaseSpecifyMethod"), "method"};
    return std::nullopt;
}

const std::vector<std::string>& ProxyMethods() {
    // Built once, on the first call, and then shared.
    static const std::vector<std::string> methods = {
        "fpcmNone",        "fpcmUserSite",        "fpcmSite", "fpcmOpen", "fpcmUserPass",
        "fpcmTransparent", "fpcmHttpProxyWithFtp"};
    return methods;
}

} // namespace kelvo::FtpConnections
