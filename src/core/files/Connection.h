#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

// The settings of an FTP destination or a saved FTP connection. Passwords are
// held in clear here; files store them encoded.
struct TConnection {
    std::string ConnName;
    std::string Host;
    int64_t Port = 21;
    std::string UserName;
    std::string Pass;
    std::string InitDir;
    bool PsvMode = false;
    bool SavProx = false;
    std::string ProxyHost;
    int64_t ProxyPort = 0;
    std::string ProxyUN;
    std::string ProxyPass;
    std::string ProxyMeth; // "fpcmNone", "fpcmUserSite", ... "fpcmHttpProxyWithFtp"

    bool operator==(const TConnection&) const = default;
};

// A setting that cannot be used: its key (as the task's settings name it,
// "ftp.Host") and the message.
struct ConnectionProblem {
    std::string Field, Message;
};
// The first setting that would break a command to the server (a line
// break or another control character: it would end the command and start
// another), a port out of range, a host with blanks; with savedLine, also a
// "|", which the saved connections' file puts between fields.
std::optional<ConnectionProblem> FindConnectionProblem(const TConnection& connection,
                                                       bool savedLine = false);
// Only the text fields' characters (what would break a line or a command).
std::optional<ConnectionProblem> FindTextProblem(const TConnection& connection, bool savedLine);

} // namespace kelvo
