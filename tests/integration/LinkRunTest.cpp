// Symbolic links in a source: kept as links where the destination can hold
// them, and brought back as links; copied as what they point to, with a
// word, where it cannot.

#include "TaskSpec.h"
#include "files/LocalFiles.h"
#include "files/LocalLinks.h"
#include "support/FtpServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

class LinkRunTest : public CliRunTest {
protected:
    // Each link of the sample with the text it holds.
    const std::vector<std::pair<std::string, std::string>> links = {
        {"to-file", "a.txt"}, {"Sub/to-folder", ".."}, {"dangling", "nowhere"}, {"loop", "loop"}};

    void SetUp() override {
        CliRunTest::SetUp();
        for (const auto& [name, text] : links)
            ASSERT_EQ(::symlink(text.c_str(), (source + "/" + name).c_str()), 0) << name;
    }
    // The links below folder as they are there.
    void ExpectLinks(const std::string& folder) {
        for (const auto& [name, text] : links)
            EXPECT_EQ(ReadLink(folder + "/" + name).value_or("(not a link)"), text) << name;
    }
};

} // namespace

TEST_F(LinkRunTest, LinksStayLinksInPlainCopiesAndArchivesAndComeBackAsLinks) {
    for (int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        spec.name = "Links" + std::to_string(dtype);
        spec.dtype = dtype;
        spec.itemCollision = "version"; // a second run compares what is there
        spec.destination = MakeTempFolder("links");
        Import(spec);
        for (int run = 0; run < 2; ++run) {
            const ProcessResult result = Run(spec.name);
            ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
            // A link counts as what is kept of it: its text, not its file.
            if (run == 0) {
                EXPECT_TRUE(HasLine(result.out, dtype == 0 ? "Total Size: 32 bytes"
                                                           : "Original Size: 32 bytes"))
                    << result.out;
            }
            EXPECT_EQ(result.out.find("Skipped"), std::string::npos) << result.out;
            if (run == 1 && dtype == 0) {
                EXPECT_TRUE(HasLine(result.out, "Transferred Files: 0")) << result.out;
            }
        }
        if (dtype == 0) {
            ExpectLinks(spec.destination + "/DocsSet" + source);
        } else {
            // Info-ZIP sees links where it made them itself.
            const std::string out = MakeTempFolder("unzipped");
            const ProcessResult unzip =
                RunProcess({"/usr/bin/unzip", "-q", spec.destination + "/DocsSet.zip", "-d", out});
            EXPECT_EQ(unzip.exitCode, 0) << unzip.out << unzip.err;
            ExpectLinks(out + source);
        }
        const std::string restored = MakeTempFolder("restored");
        const ProcessResult restore = Cli({"restore", spec.name, "--to", restored});
        EXPECT_EQ(restore.exitCode, 0) << restore.out << restore.err;
        ExpectLinks(restored + source);
        EXPECT_EQ(ReadFile(restored + source + "/a.txt"), "alpha");
    }
}

TEST_F(LinkRunTest, AnFtpServerGetsWhatLinksPointToAndTheRunSaysSo) {
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    FtpServer server(served);
    TaskSpec spec = Spec();
    OnFtpServer(spec, server.Port(), "pw");
    Import(spec);
    const ProcessResult run = Run("Docs");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string set = served + "/base/DocsSet" + source;
    EXPECT_EQ(ReadFile(set + "/to-file"), "alpha");
    EXPECT_FALSE(ReadLink(set + "/to-file"));
    EXPECT_NE(run.out.find("This destination cannot hold symbolic links"), std::string::npos)
        << run.out;
    for (const char* left : {"dangling: it is a dangling link", "loop: it is a link loop",
                             "Sub/to-folder: it is a link to a folder"})
        EXPECT_NE(run.out.find("Skipped " + source + "/" + left), std::string::npos) << left << "\n"
                                                                                     << run.out;
}

// A link planted in the backup where one of its folders goes (the folder of
// a source subfolder, or one above the source's copy) would carry the next
// run's copies out of the destination: it is taken out and told, and what
// it points to is never written.
TEST_F(LinkRunTest, ALinkPlantedInTheSetIsRemovedNeverWrittenThrough) {
    TaskSpec spec = Spec();
    spec.itemCollision = "version";
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const std::string top = destination + "/DocsSet" + source.substr(0, source.find('/', 1));
    for (const std::string& planted : {Stored("DocsSet") + "/Sub", top}) {
        SCOPED_TRACE(planted);
        // What the link points to looks like the copies: none of it may pass
        // for the backup's own.
        const std::string outside = MakeTempFolder("outside") + "/copy";
        ASSERT_EQ(RunProcess({"/bin/cp", "-a", planted, outside}).exitCode, 0);
        const std::vector<std::string> before = Tree(outside);
        RemoveTree(planted);
        ASSERT_EQ(::symlink(outside.c_str(), planted.c_str()), 0);
        WriteFile(source + "/Sub/new.txt", "new");
        const ProcessResult run = Run("Docs");
        EXPECT_EQ(run.exitCode, 1) << run.out; // complete, with a warning
        EXPECT_NE(run.out.find("The backup held a link at " + planted), std::string::npos)
            << run.out;
        EXPECT_EQ(Tree(outside), before);
        EXPECT_EQ(Tree(Stored("DocsSet") + "/Sub"), Tree(source + "/Sub"));
        EXPECT_EQ(ReadFile(Stored("DocsSet") + "/a.txt"), "alpha");
        EXPECT_EQ(Cli({"verify", "Docs"}).exitCode, 0);
    }
}
