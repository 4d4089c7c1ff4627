#pragma once

#include "files/Connection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// What the FTP panel of the backup editor does beyond its fields: keeping
// the connection among the saved ones, and trying it.
namespace FtpPanel {

// "Save Connection": refused without a host or a port (the text to show);
// else the connection, named by its host, joins the saved ones in
// connectionsFile (one of the same name is replaced) and the status line
// reads what is answered.
struct SaveOutcome {
    bool Saved = false;
    std::string Text; // the message to show, or the status line
};
SaveOutcome SaveConnection(const std::string& connectionsFile, TConnection connection,
                           const std::string& portText);

// "Test Connection": connects through the FTP endpoint as a run would and
// answers the status line: "Status: Connected gracefully." or "Status: "
// with the failure. A transfer making no progress for stallSeconds, or
// stopped, ends it.
std::string TestConnection(const TConnection& connection, int64_t stallSeconds,
                           const std::function<bool()>& stopped);
std::string ConnectingText();

// The folders of the server below a folder (its path from the login's home
// folder, "" for the home itself), sorted; the listing is the server's, so
// names that would lead elsewhere are left out. Raises FtpError with the
// status text's reason when the server cannot be reached.
std::vector<std::string> ServerFolders(const TConnection& connection, const std::string& below,
                                       int64_t stallSeconds, const std::function<bool()>& stopped);

// A saved connection chosen beside the editor: its server, login, folder
// and passive mode, and its proxy when it uses one.
void TakeSaved(TConnection& target, const TConnection& saved);
// The proxy settings dialog's "Ok": the proxy is used with these fields;
// the method only when one was chosen.
void TakeProxy(TConnection& target, const TConnection& proxy);

} // namespace FtpPanel

} // namespace kelvo
