/*
 * Runs the FTP endpoint against a local test FtpServer that serves a temporary home folder. The
 * fixture points a shared TConnection at that server with user "u", password "pw" and passive
 * mode. Endpoint builds a fresh TfDestination of kind kFtpServer over a root named "/backup-root".
 * ConnectError turns Connect into its exception text, or "connected" on success. The last tests
 * check functions that need no server: FtpBasePath, PlanLogin's proxy methods, and
 * FindConnectionProblem.
 */
#include "files/Transfer.h"
#include "files/fDestination.h"
#include "files/fSource.h"
#include "files/ftp/FtpClient.h"
#include "support/FtpServer.h"
#include "support/TestEnvironment.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;

namespace {

class FtpEndpointTest : public ::testing::Test {
protected:
    std::string home = test::MakeTempFolder("ftp");
    test::FtpServer server{home};
    TDir root{2};
    // Shared with each endpoint, so a change a test makes here reaches the next endpoint built.
    std::shared_ptr<TConnection> settings = std::make_shared<TConnection>();

    void SetUp() override {
        root.SetPath("/backup-root");
        settings->Host = "127.0.0.1";
        settings->Port = server.Port();
        settings->UserName = "u";
        settings->Pass = "pw";
        settings->PsvMode = true;
    }
    std::unique_ptr<TfDestination> Endpoint() {
        auto endpoint = std::make_unique<TfDestination>(&root);
        endpoint->FFtpSettings = settings;
        endpoint->SetKind(kFtpServer);
        return endpoint;
    }
    std::string ConnectError() {
        try {
            Endpoint()->Connect();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "connected";
    }
};

} // namespace

// A wrong password gives the fixed prefix with the server's reply in parentheses.
TEST_F(FtpEndpointTest, LoginFailureAndAMissingServerRaiseTheConnectText) {
    settings->Pass = "wrong";
    EXPECT_EQ(ConnectError(), "Cannot connect to FTP (Login incorrect.)");
    settings->Pass = "pw";
    EXPECT_EQ(ConnectError(), "connected");
    {
        const std::string gone = test::MakeTempFolder("gone");
        int port = 0;
        {
            test::FtpServer stopped(gone);
            port = stopped.Port();
        }
        settings->Port = port;
    }
    const std::string text = ConnectError();
    // rfind with a start of 0 tests only for a prefix: the error text varies, but its frame does
    // not.
    EXPECT_EQ(text.rfind("Cannot connect to FTP (", 0), 0u) << text;
    EXPECT_EQ(text.back(), ')');
}

TEST_F(FtpEndpointTest, ActiveModeTransfersToo) {
    settings->PsvMode = false;
    auto endpoint = Endpoint();
    MemoryStream stream("active");
    // Write answers the byte count: "active" has 6 bytes.
    EXPECT_EQ(endpoint->Write(stream, "active.txt"), 6);
    EXPECT_EQ(test::ReadFile(home + "/active.txt"), "active");
    EXPECT_TRUE(endpoint->FileExists("active.txt"));
}

TEST_F(FtpEndpointTest, BaseFolderUploadsAndDownloads) {
    settings->InitDir = "/backup/";
    auto endpoint = Endpoint();
    // With InitDir "/backup/", folders go under the base and then the given subfolder, giving
    // home/backup/Daily/x/y.
    ASSERT_TRUE(endpoint->MakeDir("x/y", "Daily"));
    struct stat info {};
    EXPECT_EQ(::stat((home + "/backup/Daily/x/y").c_str(), &info), 0);
    const std::string local = test::MakeTempFolder("local");
    test::WriteFile(local + "/Task.kbt", "<task/>");
    test::WriteFile(local + "/data.txt", "data");
    // An empty subfolder puts the file directly in the base under its bare name. A named subfolder
    // keeps the full local path below it.
    EXPECT_TRUE(endpoint->UploadFile(local + "/Task.kbt", ""));
    EXPECT_EQ(test::ReadFile(home + "/backup/Task.kbt"), "<task/>") << "task files go to the base";
    EXPECT_TRUE(endpoint->UploadFile(local + "/data.txt", "Daily"));
    EXPECT_EQ(test::ReadFile(home + "/backup/Daily" + local + "/data.txt"), "data");
    test::WriteFile(local + "/data.txt", "changed");
    EXPECT_TRUE(endpoint->UploadFile(local + "/data.txt", "Daily")) << "replaces the remote file";
    EXPECT_EQ(test::ReadFile(home + "/backup/Daily" + local + "/data.txt"), "changed");
    EXPECT_TRUE(endpoint->DownloadFile(local + "/data.txt", local + "/back.txt", "Daily"));
    EXPECT_EQ(test::ReadFile(local + "/back.txt"), "changed");
    // A download of a missing remote file answers false and creates no local file.
    EXPECT_FALSE(endpoint->DownloadFile(local + "/none.txt", local + "/none.txt", "Daily"));
    EXPECT_FALSE(test::Exists(local + "/none.txt"));
}

TEST_F(FtpEndpointTest, TransfersUploadAndDownloadThroughTheEndpoint) {
    auto endpoint = Endpoint();
    const std::string local = test::MakeTempFolder("local");
    test::WriteFile(local + "/up.txt", "upload me");
    TfSource source;
    TTransfer transfer(nullptr, kFtpServer);
    // Both directions answer the bytes moved: "upload me" is 9 bytes. A missing remote file
    // answers 0.
    EXPECT_EQ(transfer.SourceToDestination(source, *endpoint, "up.txt", local + "/up.txt"), 9);
    EXPECT_EQ(test::ReadFile(home + "/up.txt"), "upload me");
    EXPECT_EQ(transfer.DestinationToSource(*endpoint, source, local + "/down.txt", "up.txt"), 9);
    EXPECT_EQ(test::ReadFile(local + "/down.txt"), "upload me");
    EXPECT_EQ(transfer.DestinationToSource(*endpoint, source, local + "/x", "missing.txt"), 0);
}

TEST_F(FtpEndpointTest, ListTreeFillsTheRootsFlatListsWithTheMasks) {
    test::WriteFile(home + "/My Files/a b.txt", "12345");
    test::WriteFile(home + "/My Files/sub/deep.log", "1");
    test::WriteFile(home + "/My Files/skip.tmp", "x");
    test::WriteFile(home + "/top.txt", "123");
    auto endpoint = Endpoint();
    // Accepts every folder and rejects files ending in ".tmp". The size check comes first so that
    // substr is never given a start before 0.
    endpoint->ListTree(root, [](const std::string& name, bool folder) {
        return folder || name.size() < 4 || name.substr(name.size() - 4) != ".tmp";
    });
    std::vector<std::string> folders, files;
    for (const auto& folder : root.FFoundDirs)
        folders.push_back(folder->FullName());
    for (const auto& file : root.FFoundFiles)
        files.push_back(file->FullName() + " " + std::to_string(file->FSize));
    // Sorted so that the comparison does not depend on the order of the listing.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(folders,
              (std::vector<std::string>{"/backup-root/My Files", "/backup-root/My Files/sub"}));
    EXPECT_EQ(files, (std::vector<std::string>{"/backup-root/My Files/a b.txt 5",
                                               "/backup-root/My Files/sub/deep.log 1",
                                               "/backup-root/top.txt 3"}));
    // FTime holds a value taken from the listing, so it is not left at zero.
    EXPECT_GT(root.FFoundFiles.front()->FTime, 40000.0) << "listed times are kept";
}

TEST(FtpLoginTest, BasePathsAndProxyMethods) {
    // The home folder and InitDir are joined with slashes trimmed. An empty home leaves a relative
    // "backup", and an empty InitDir leaves the home.
    EXPECT_EQ(FtpBasePath("/home/u", "/backup/"), "/home/u/backup");
    EXPECT_EQ(FtpBasePath("/", "backup"), "/backup");
    EXPECT_EQ(FtpBasePath("", "/backup/"), "backup");
    EXPECT_EQ(FtpBasePath("/home/u", ""), "/home/u");
    TConnection c;
    c.Host = "ftp.example";
    c.Port = 21;
    c.UserName = "ann";
    c.Pass = "secret";
    c.SavProx = true;
    c.ProxyHost = "proxy";
    c.ProxyPort = 2121;
    c.ProxyUN = "pu";
    c.ProxyPass = "pp";
    struct Case {
        std::string method, host, user, password, httpProxy, unsupported;
    };
    for (const Case& k : std::vector<Case>{
             {"fpcmNone", "ftp.example", "ann", "secret", "", ""},
             {"fpcmTransparent", "ftp.example", "ann", "secret", "", ""},
             {"fpcmUserSite", "proxy", "ann@ftp.example", "secret", "", ""},
             {"fpcmUserPass", "proxy", "ann@ftp.example pu", "secret@pp", "", ""},
             {"fpcmHttpProxyWithFtp", "ftp.example", "ann", "secret", "http://proxy:2121", ""},
             {"fpcmSite", "proxy", "ann", "secret", "", "fpcmSite"},
             {"fpcmOpen", "proxy", "ann", "secret", "", "fpcmOpen"}}) {
        c.ProxyMeth = k.method;
        const FtpLogin login = PlanLogin(c);
        EXPECT_EQ(login.Host, k.host) << k.method;
        EXPECT_EQ(login.User, k.user) << k.method;
        EXPECT_EQ(login.Password, k.password) << k.method;
        EXPECT_EQ(login.HttpProxy, k.httpProxy) << k.method;
        EXPECT_EQ(login.Unsupported, k.unsupported) << k.method;
    }
    c.ProxyMeth = "fpcmSite";
    try {
        // An unsupported method fails at Connect, before any use of the network, with a message
        // that names the method.
        FtpClient(c).Connect();
        ADD_FAILURE() << "a method the client cannot speak is refused";
    } catch (const FtpError& error) {
        EXPECT_STREQ(error.what(), "The FTP proxy method fpcmSite is not supported: choose another "
                                   "in the connection's proxy settings.");
    }
    c.SavProx = false;
    c.ProxyMeth = "fpcmUserSite";
    EXPECT_EQ(PlanLogin(c).Host, "ftp.example") << "without SavProx no proxy";
}

TEST_F(FtpEndpointTest, ALineBreakNeverReachesTheServerAsAnotherCommand) {
    test::WriteFile(home + "/a.txt", "kept");
    // From the settings (typed into a field or a task file) ...
    settings->InitDir = "up\r\nDELE a.txt";
    // A CR LF in InitDir is refused at connect with a message about a line break, instead of being
    // sent to the server as a DELE.
    EXPECT_NE(ConnectError().find("line break"), std::string::npos) << ConnectError();
    // ... or from a name read back from a server.
    settings->InitDir = "/";
    FtpClient client(*settings);
    client.Connect();
    EXPECT_THROW(client.MakeFolders({"x\r\nDELE a.txt"}), FtpError);
    EXPECT_THROW(client.Rename("a.txt", "b\nDELE a.txt"), FtpError);
    // a.txt still holds "kept", which shows that no DELE reached the server.
    EXPECT_EQ(test::ReadFile(home + "/a.txt"), "kept");
}

TEST(FtpConnectionTest, SettingsThatWouldBreakACommandOrTheSavedLineAreNamed) {
    struct Case {
        std::function<void(TConnection&)> change;
        bool savedLine;
        const char* field; // empty: accepted
    };
    // '|' in ConnName is a problem only when the saved line is checked, while '|' in UserName is
    // named there too. Non-ASCII passwords and relative InitDirs are accepted, while padded hosts
    // and ports 0, 99999 or -1 are named.
    const Case cases[] = {
        {[](TConnection&) {}, true, ""},
        {[](TConnection& c) { c.InitDir = "../up dir/"; }, true, ""},
        {[](TConnection& c) { c.Pass = "pässwörd€ж"; }, true, ""},
        {[](TConnection& c) { c.Host = "h\r\nDELE x"; }, false, "ftp.Host"},
        {[](TConnection& c) { c.ProxyPass = std::string("a\0b", 3); }, false, "ftp.ProxyPass"},
        {[](TConnection& c) { c.ConnName = "Conn|1"; }, false, ""},
        {[](TConnection& c) { c.ConnName = "Conn|1"; }, true, "ftp.ConnName"},
        {[](TConnection& c) { c.UserName = "a|b"; }, true, "ftp.UserName"},
        {[](TConnection& c) { c.Host = " 127.0.0.1 "; }, false, "ftp.Host"},
        {[](TConnection& c) { c.Port = 99999; }, false, "ftp.Port"},
        {[](TConnection& c) { c.Port = 0; }, false, "ftp.Port"},
        {[](TConnection& c) { c.ProxyPort = -1; }, false, "ftp.ProxyPort"},
    };
    for (const Case& c : cases) {
        TConnection connection;
        connection.ConnName = "Office";
        connection.Host = "127.0.0.1";
        c.change(connection);
        const auto problem = FindConnectionProblem(connection, c.savedLine);
        // An empty field means the connection was accepted.
        EXPECT_EQ(problem ? problem->Field : "", c.field);
    }
}
