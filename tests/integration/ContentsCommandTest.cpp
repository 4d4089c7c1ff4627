/*
 * Tests the contents command, which lists what a task's last backup holds beside the current
 * source: the top level, a folder as a tab-separated table or as JSON, and a registry key. Each
 * test imports the fixture's Docs task, runs it or not, then changes the source, so every item has
 * a known status. Paths outside the task and unknown tasks are usage errors (64); an encrypted
 * task shows only a notice. The FTP test shows that the stored side comes from the listing of the
 * last complete run, not from asking the server.
 */
#include "TaskSpec.h"
#include "support/FtpServer.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

using ContentsCommandTest = CliRunTest;

} // namespace

TEST_F(ContentsCommandTest, ShowsWhatTheLastBackupHoldsBesideTheSourceAsTextAndJson) {
    TaskSpec spec = Spec();
    // The registry key is included so that the top-level listing shows it under Registry Keys.
    spec.dtype = 1;
    spec.registry = {"HKEY_CURRENT_USER\\Software\\Nothing"};
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    // Changed after the run, so a.txt reads Different and new.txt reads New.
    WriteFile(source + "/a.txt", "alpha, changed");
    WriteFile(source + "/new.txt", "new");

    ProcessResult top = Cli({"contents", "Docs"});
    EXPECT_EQ(top.exitCode, 0) << top.err;
    // The source folder's last path component is the entry listed at the top level.
    const std::string name = source.substr(source.rfind('/') + 1);
    for (const std::string line :
         {"Files & Folders", "Registry Keys", "Mails", "User Settings", "      Nothing"})
        EXPECT_NE(top.out.find(line + "\n"), std::string::npos) << line << "\n" << top.out;
    EXPECT_NE(top.out.find(name + "/\n"), std::string::npos) << top.out;

    ProcessResult below = Cli({"contents", "Docs", source});
    EXPECT_EQ(below.exitCode, 0) << below.err;
    const std::vector<std::string> lines = Lines(below.out);
    // Header, the Sub folder, a.txt and new.txt, in that order.
    ASSERT_EQ(lines.size(), 4u) << below.out;
    EXPECT_EQ(lines[0], "Name\tStatus\tLocal Size\tLocal Time\tStored Size\tStored Time");
    EXPECT_EQ(lines[1], "Sub/");
    // "a.txt\t" is six characters, so the next tab ends the Status column.
    EXPECT_EQ(lines[2].substr(0, lines[2].find('\t', 6)), "a.txt\tDifferent") << lines[2];
    // The three-byte new file is shown with a local size of 1 KB.
    EXPECT_EQ(lines[3].rfind("new.txt\tNew\t1 KB\t", 0), 0u) << lines[3];
    // A new file has no stored copy, so both stored columns are empty and the line ends in two
    // tabs.
    EXPECT_EQ(lines[3].substr(lines[3].size() - 2), "\t\t") << "nothing stored";

    ProcessResult json = Cli({"contents", "Docs", source + "/Sub", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // Stored sizes 4 and 5 are the byte lengths of "beta" and "gamma".
    EXPECT_EQ(
        JsonValue(json.out, "[(i['name'], i['status'], i['storedSize']) for i in d['items']]"),
        "[('b.txt', 'Identical', 4), ('c.doc', 'Identical', 5)]");
    EXPECT_EQ(JsonValue(json.out, "d['warnings']"), "[]");

    // Registry paths are browsed like folders below the "Registry Keys" name.
    const ProcessResult key = Cli({"contents", "Docs", "Registry Keys/HKEY_CURRENT_USER"});
    EXPECT_EQ(key.exitCode, 0) << key.err;
    EXPECT_NE(key.out.find("\nSoftware\n"), std::string::npos) << key.out;

    // A path outside the task's items is a usage error.
    const ProcessResult outside = Cli({"contents", "Docs", "/elsewhere"});
    EXPECT_EQ(outside.exitCode, 64);
    EXPECT_NE(outside.err.find("\"/elsewhere\" is not among the items of \"Docs\""),
              std::string::npos)
        << outside.err;
    EXPECT_EQ(Cli({"contents", "Nobody"}).exitCode, 64);
}

TEST_F(ContentsCommandTest, AnEncryptedTaskSaysItsItemsCannotBeSeen) {
    TaskSpec spec = Spec();
    // Listing a folder of an encrypted task is refused as usage, while the top level shows the
    // notice.
    spec.dtype = 3;
    spec.security = "AES";
    spec.password = "pw";
    Import(spec);
    const ProcessResult top = Cli({"contents", "Docs"});
    EXPECT_EQ(top.exitCode, 0);
    EXPECT_NE(top.out.find("Archive is encrypted. Items in backup are not visible.\n"),
              std::string::npos)
        << top.out;
    EXPECT_EQ(Cli({"contents", "Docs", source}).exitCode, 64);
}

// The server is not asked: what the listing of the last run names as stored
// must be there. A run that delivered nothing, or an edit, changes it not.
TEST_F(ContentsCommandTest, AnFtpTaskNamesOnlyWhatAWholeRunDelivered) {
    // The task's FTP destination lies below "base" in the served folder, so that folder must exist
    // first.
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    auto server = std::make_unique<FtpServer>(served);
    TaskSpec spec = Spec();
    OnFtpServer(spec, server->Port(), "pw");
    Import(spec);
    // Returns a.txt's Status column, read after the six-character "a.txt\t", or "not listed".
    const auto status = [&] {
        const std::vector<std::string> lines = Lines(Cli({"contents", "Docs", source}).out);
        for (const std::string& line : lines)
            if (line.rfind("a.txt\t", 0) == 0)
                return line.substr(6, line.find('\t', 6) - 6);
        return std::string("not listed");
    };
    EXPECT_EQ(status(), "New") << "nothing was delivered yet";
    ASSERT_EQ(Run("Docs").exitCode, 0);
    EXPECT_EQ(status(), "Identical");
    WriteFile(source + "/a.txt", "alpha, changed");
    // With the server gone the second run fails (exit 2) and delivers nothing, so the first run's
    // listing still names the stored a.txt.
    server.reset();
    EXPECT_EQ(Run("Docs").exitCode, 2);
    EXPECT_EQ(status(), "Different");
    // Editing the task keeps the stored listing as it was.
    ASSERT_EQ(Cli({"set", "Docs", "Description=edited"}).exitCode, 0);
    EXPECT_EQ(status(), "Different");
}
