/*
 * Tests the FTP panel against a local FTP server started in a temporary folder. TestConnection
 * returns a status line for a good login, a wrong password or no server. SaveConnection checks the
 * host and the port text before writing the connections file, and it keeps one entry per host.
 * ServerFolders lists only folders, relative to the login's home, and it throws FtpError when the
 * login fails.
 */
#include "editors/FtpPanel.h"
#include "app/FtpConnections.h"
#include "support/FtpServer.h"
#include "support/TestEnvironment.h"

#include "files/ftp/FtpClient.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace kelvo;

// Test Connection goes to the server for real: a good login, a wrong
// password and a server that is not there each say so.
TEST(FtpPanelTest, TestConnectionTellsWhatTheServerAnswered) {
    test::FtpServer server(test::MakeTempFolder("served"));
    TConnection connection = *server.Connection("base");
    EXPECT_EQ(FtpPanel::TestConnection(connection, 10, {}), "Status: Connected gracefully.");
    connection.Pass = "wrong";
    EXPECT_EQ(FtpPanel::TestConnection(connection, 10, {}),
              "Status: Cannot connect to FTP (Login incorrect.)");
    // The port comes from a server that is destroyed at the end of the block, so the connection
    // then points at a port with no server behind it.
    int port = 0;
    {
        test::FtpServer gone(test::MakeTempFolder("gone"));
        port = gone.Port();
    }
    connection.Port = port;
    const std::string down = FtpPanel::TestConnection(connection, 10, {});
    // Using rfind at position 0 only checks that the text starts with the prefix. The reason given
    // by the system varies, so only the start is compared.
    EXPECT_EQ(down.rfind("Status: Cannot connect to FTP (", 0), 0u) << down;
}

// The host is checked before the port, and the port is judged by its text argument rather than
// connection.Port. A refused save does not create the file.
TEST(FtpPanelTest, SaveConnectionNeedsAHostAndAPortAndKeepsOneOfAName) {
    const std::string file = test::MakeTempFolder("program") + "/FTPConnections.txt";
    TConnection connection;
    connection.Port = 21;
    EXPECT_EQ(FtpPanel::SaveConnection(file, connection, "21").Text,
              "You must specify the connection's host !!!");
    connection.Host = "nas.local";
    EXPECT_EQ(FtpPanel::SaveConnection(file, connection, "").Text,
              "You must specify the connection's port !!!");
    EXPECT_FALSE(test::Exists(file));
    const FtpPanel::SaveOutcome saved = FtpPanel::SaveConnection(file, connection, "21");
    EXPECT_TRUE(saved.Saved);
    EXPECT_EQ(saved.Text, "Status: FTP Connection saved successfully.");
    // Saving again under the same host replaces the entry, so the file holds one connection named
    // after the host, with the new user name.
    connection.UserName = "ann";
    FtpPanel::SaveConnection(file, connection, "21");
    const std::vector<TConnection> kept = FtpConnections::Load(file);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].ConnName, "nas.local");
    EXPECT_EQ(kept[0].UserName, "ann");
}

// The folder picker lists the server's folders below the login's home.
TEST(FtpPanelTest, TheServersFoldersAreListedBelowTheHome) {
    const std::string served = test::MakeTempFolder("served");
    for (const char* folder : {"/photos/2025", "/photos/2026", "/docs"})
        std::filesystem::create_directories(served + folder);
    test::WriteFile(served + "/photos/notes.txt", "a file, no folder");
    test::FtpServer server(served);
    const TConnection connection = *server.Connection("docs");
    // Only folders are listed, sorted by name; photos/notes.txt is left out.
    EXPECT_EQ(FtpPanel::ServerFolders(connection, "", 10, {}),
              (std::vector<std::string>{"docs", "photos"}))
        << "the home, whatever the connection's own folder";
    EXPECT_EQ(FtpPanel::ServerFolders(connection, "photos", 10, {}),
              (std::vector<std::string>{"2025", "2026"}));
    TConnection wrong = connection;
    wrong.Pass = "wrong";
    EXPECT_THROW(FtpPanel::ServerFolders(wrong, "", 10, {}), FtpError);
}
