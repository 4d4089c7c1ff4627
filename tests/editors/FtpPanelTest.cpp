#include "editors/FtpPanel.h"
#include "app/FtpConnections.h"
#include "support/FtpServer.h"
#include "support/TestEnvironment.h"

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
              "Status: Cannot connect to FTP (Login incorrect.\r\n)");
    int port = 0;
    {
        test::FtpServer gone(test::MakeTempFolder("gone"));
        port = gone.Port();
    }
    connection.Port = port;
    const std::string down = FtpPanel::TestConnection(connection, 10, {});
    EXPECT_EQ(down.rfind("Status: Cannot connect to FTP (", 0), 0u) << down;
}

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
    connection.UserName = "ann";
    FtpPanel::SaveConnection(file, connection, "21");
    const std::vector<TConnection> kept = FtpConnections::Load(file);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].ConnName, "nas.local");
    EXPECT_EQ(kept[0].UserName, "ann");
}
