/*
 * Carries out the FTP panel's buttons. SaveConnection checks the host and port text, names the
 * connection by its host and writes it into the saved list. TestConnection and ServerFolders each
 * build their own FtpClient, apply the stall timeout and the optional stop callback, and then
 * connect. TakeSaved and TakeProxy copy fields from a chosen connection into the edited one, and
 * TakeSaved passes the proxy fields to TakeProxy only when the saved connection uses a proxy.
 */
#include "editors/FtpPanel.h"

#include "app/FtpConnections.h"
#include "files/fDestination.h"
#include "files/ftp/FtpClient.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace kelvo::FtpPanel {

SaveOutcome SaveConnection(const std::string& connectionsFile, TConnection connection,
                           const std::string& portText) {
    if (connection.Host.empty())
        return {false, "You must specify the connection's host !!!"};
    if (portText.empty())
        return {false, "You must specify the connection's port !!!"};
    // The host is the key, so saving a connection to the same host again replaces the earlier
    // entry instead of adding a second one.
    connection.ConnName = connection.Host;
    std::vector<TConnection> saved = FtpConnections::Load(connectionsFile);
    const auto same = std::find_if(saved.begin(), saved.end(), [&](const TConnection& other) {
        return other.ConnName == connection.ConnName;
    });
    if (same != saved.end())
        *same = connection;
    else
        saved.push_back(connection);
    if (!FtpConnections::Save(connectionsFile, saved))
        return {false, "Status: the connection could not be saved in " + connectionsFile};
    return {true, "Status: FTP Connection saved successfully."};
}

std::string ConnectingText() {
    return "Status: Connecting to host ...";
}

std::string TestConnection(const TConnection& connection, int64_t stallSeconds,
                           const std::function<bool()>& stopped) {
    // Only FtpError is turned into a status line; any other exception leaves this function.
    try {
        FtpClient client(connection);
        client.SetStallTimeout(static_cast<long>(stallSeconds));
        if (stopped)
            client.SetCancel(stopped);
        client.Connect();
        return "Status: Connected gracefully.";
    } catch (const FtpError& error) {
        return "Status: " + FtpConnectFailure(error);
    }
}

std::vector<std::string> ServerFolders(const TConnection& connection, const std::string& below,
                                       int64_t stallSeconds, const std::function<bool()>& stopped) {
    TConnection home = connection;
    // Cleared so that the login lands in the home folder, from which below is measured, whatever
    // start folder the connection itself names.
    home.InitDir.clear();
    FtpClient client(home);
    client.SetStallTimeout(static_cast<long>(stallSeconds));
    if (stopped)
        client.SetCancel(stopped);
    // Unlike TestConnection, this does not catch failures: an FtpError from Connect or List
    // reaches the caller.
    client.Connect();
    std::vector<std::string> folders;
    for (const FtpItem& item : client.List(FtpBasePath(client.EntryPath(), below)))
        if (item.IsFolder)
            folders.push_back(item.Name);
    std::sort(folders.begin(), folders.end());
    return folders;
}

void TakeSaved(TConnection& target, const TConnection& saved) {
    target.Host = saved.Host;
    target.Port = saved.Port;
    target.UserName = saved.UserName;
    target.Pass = saved.Pass;
    target.InitDir = saved.InitDir;
    target.PsvMode = saved.PsvMode;
    target.SavProx = saved.SavProx;
    // Without a proxy, SavProx is now false, and the target's old proxy fields are left as they
    // were.
    if (saved.SavProx)
        TakeProxy(target, saved);
}

void TakeProxy(TConnection& target, const TConnection& proxy) {
    target.SavProx = true;
    target.ProxyHost = proxy.ProxyHost;
    target.ProxyPort = proxy.ProxyPort;
    target.ProxyUN = proxy.ProxyUN;
    target.ProxyPass = proxy.ProxyPass;
    // An empty method keeps the target's current one.
    if (!proxy.ProxyMeth.empty())
        target.ProxyMeth = proxy.ProxyMeth;
}

} // namespace kelvo::FtpPanel
