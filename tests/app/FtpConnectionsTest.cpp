/*
 * Checks how stored FTP connections are written and read back. Each connection is one line of 13
 * fields, each followed by a bar. Passwords pass through EncryptString, and proxy fields are
 * written only when the proxy is saved. Parsing tolerates short and malformed lines. The file
 * keeps the order of the list, duplicates included, and only its owner may read it. The dialog
 * checks report the first missing field along with its message.
 */
#include "app/FtpConnections.h"

#include "crypto/StoredPassword.h"
#include "log/MessageTable.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;

TEST(FtpConnectionsTest, LinesHoldThirteenFieldsEachFollowedByABar) {
    TConnection plain;
    plain.ConnName = "Office";
    plain.Host = "ftp.example";
    plain.UserName = "ann";
    plain.InitDir = "/up";
    plain.ProxyHost = "kept out"; // no proxy in use: the proxy fields are written empty
    // The 13 fields are: name, host, port (21 by default), user, password, start folder, passive
    // flag, proxy host, proxy port, proxy user, proxy password, proxy method, and the proxy-saved
    // flag.
    EXPECT_EQ(FtpConnections::FormatLine(plain), "Office|ftp.example|21|ann||/up|0||0||||0|")
        << "an empty password is an empty field";

    TConnection proxied = plain;
    proxied.Pass = "secret";
    proxied.PsvMode = proxied.SavProx = true;
    proxied.ProxyHost = "proxy";
    proxied.ProxyPort = 8080;
    proxied.ProxyUN = "p";
    proxied.ProxyPass = "pp";
    proxied.ProxyMeth = "fpcmUserSite";
    const std::string line = FtpConnections::FormatLine(proxied);
    // Both passwords are written through EncryptString, so neither plain text appears in the line.
    EXPECT_EQ(line, "Office|ftp.example|21|ann|" + EncryptString("secret") +
                        "|/up|1|proxy|8080|p|" + EncryptString("pp") + "|fpcmUserSite|1|");
    // Parsing the formatted line gives back an equal connection, so the round trip loses nothing.
    EXPECT_EQ(FtpConnections::ParseLine(line), proxied);
    EXPECT_EQ(line.find("secret"), std::string::npos);

    // Without its closing bar the last field is lost: the proxy is off.
    const TConnection cut = FtpConnections::ParseLine(line.substr(0, line.size() - 1));
    EXPECT_FALSE(cut.SavProx);
    EXPECT_EQ(cut.ProxyMeth, "fpcmUserSite");
    // The port "twenty" keeps 21, "yes" is not "1" so passive stays off, and the proxy port "x"
    // becomes 0.
    const TConnection odd = FtpConnections::ParseLine("A|h|twenty|u||d|yes|ph|x|");
    EXPECT_EQ(odd.Port, 21) << "a port that is no number keeps the default";
    EXPECT_FALSE(odd.PsvMode) << "only 1 is on";
    EXPECT_EQ(odd.ProxyPort, 0);
}

TEST(FtpConnectionsTest, TheFileKeepsTheListInOrderAndOnlyItsOwnerReadsIt) {
    const std::string path = test::MakeTempFolder("program") + "/" + FtpConnections::kFileName;
    EXPECT_TRUE(FtpConnections::Load(path).empty()) << "a missing file is an empty list";
    TConnection first, second;
    first.ConnName = second.ConnName = "Same name twice";
    first.Host = "a";
    second.Host = "b";
    second.Pass = "pw";
    // The same connection twice, around another, must come back in the same order and with both
    // copies.
    ASSERT_TRUE(FtpConnections::Save(path, {first, second, first}));
    EXPECT_EQ(FtpConnections::Load(path), (std::vector<TConnection>{first, second, first}));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Masking with 0077 keeps the group and other permission bits; all must be clear.
    EXPECT_EQ(info.st_mode & 0077, 0u) << "it holds passwords";
    ASSERT_TRUE(FtpConnections::Save(path, {second}));
    EXPECT_EQ(FtpConnections::Load(path), std::vector<TConnection>{second}) << "replaced whole";
    // The blank line between the two lines is skipped rather than read as an empty connection.
    test::WriteFile(path, FtpConnections::FormatLine(first) + "\n\n" +
                              FtpConnections::FormatLine(second));
    EXPECT_EQ(FtpConnections::Load(path).size(), 2u) << "blank lines are no connections";
}

TEST(FtpConnectionsTest, TheDialogsCheckTheirFieldsInOrder) {
    const struct {
        std::string name, host, port, message, field;
    } connection[] = {{"", "", "", "_SpecifyConnectionName", "name"},
                      {"n", "", "", "_SpecifyConnectionHost", "host"},
                      {"n", "h", "", "_SpecifyConnectionPort", "port"}};
    for (const auto& row : connection) {
        // The problems are checked in order, name, host and then port; the first one found is
        // returned with its message and the field to focus.
        const auto problem = FtpConnections::CheckConnection(row.name, row.host, row.port);
        ASSERT_TRUE(problem) << row.field;
        EXPECT_EQ(problem->Message, Msg(row.message));
        EXPECT_EQ(problem->Field, row.field);
    }
    EXPECT_FALSE(FtpConnections::CheckConnection("n", "h", "21"));
    // The proxy check runs in order host, port and then method; "fpcmNone" counts as a chosen
    // method.
    EXPECT_EQ(FtpConnections::CheckProxy("", "1", "fpcmNone")->Message, Msg("_PleaseSpecifyHost"));
    EXPECT_EQ(FtpConnections::CheckProxy("h", "", "")->Message, Msg("_PleaseSpecifyPort"));
    EXPECT_EQ(FtpConnections::CheckProxy("h", "1", "")->Message, Msg("_PleaseSpecifyMethod"));
    EXPECT_FALSE(FtpConnections::CheckProxy("h", "1", "fpcmNone"));
    EXPECT_EQ(FtpConnections::ProxyMethods().size(), 7u);
}
