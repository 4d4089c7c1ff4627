/*
 * Drives the disc writer against an ISO image file instead of a drive, then checks the result with
 * the external xorriso and osirrox tools. A write follows a fixed order: select the device, load
 * the image under a volume name, add folders and files, start the write, poll until it is no
 * longer busy, then release. A later session loads the earlier tree, changes it and is appended,
 * so the image holds several sessions. The fixture's helpers wait for a write, list the image's
 * paths and read its session table.
 */
#include "platform/DiscWriter.h"
#include "support/TestEnvironment.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvo;

namespace {

class DiscWriterTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("disc");
    std::string image = folder + "/disc.iso";
    // The "stdio:" prefix makes xorriso's burning layer treat a plain file as a drive.
    std::string device = "stdio:" + image;
    std::unique_ptr<DiscWriter> writer = MakeDiscWriter();

    // Writes the image as a session and waits for the end.
    void Burn() {
        // StartWrite returns at once, and the write goes on in the background until Busy turns
        // false.
        ASSERT_TRUE(writer->StartWrite()) << writer->Error();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every 20 ms and gives up after 60 seconds, so a hung write fails the test instead
        // of stalling it.
        while (writer->Busy() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(writer->Error(), "");
        EXPECT_EQ(writer->BytesWritten(), writer->BytesToWrite());
    }
    // What xorriso reads on the image: every path, sorted.
    std::string Listing() {
        // With -abort_on FAILURE, xorriso exits non-zero on a failure, which the exit-code check
        // then catches.
        const test::ProcessResult result = test::RunProcess(
            {"/usr/bin/xorriso", "-abort_on", "FAILURE", "-indev", image, "-find", "/", "--"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }
    std::string Sessions() {
        // The -toc output has one line per session, and the tests count those lines.
        return test::RunProcess({"/usr/bin/xorriso", "-indev", image, "-toc"}).out;
    }
};

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    // The next search starts one past the last hit, so overlapping hits count: "aa" is found twice
    // in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

TEST_F(DiscWriterTest, SessionsAreAppendedAndReadBackByXorriso) {
    const std::string data = test::MakeTempFolder("data");
    test::WriteFile(data + "/tree/a.txt", "alpha");
    test::WriteFile(data + "/tree/Sub/b.txt", "beta");
    test::WriteFile(data + "/Task.kbt", "<task/>");
    ASSERT_TRUE(writer->Select(device));
    EXPECT_EQ(writer->DeviceName(), device);
    // A file's free space is its file system's, which other tests change.
    EXPECT_GT(writer->FreeBytes(), 0);
    ASSERT_TRUE(writer->LoadImage("Backup_Docs"));
    EXPECT_EQ(writer->CountEntries(), 0);
    ASSERT_TRUE(writer->MakeFolders("backups/Set Old"));
    ASSERT_TRUE(writer->AddFile("backups", data + "/Task.kbt"));
    ASSERT_TRUE(writer->AddTree("backups/Set Old", data + "/tree"));
    // Parent folders made by MakeFolders and AddTree count as entries, six in all.
    EXPECT_EQ(writer->CountEntries(), 6) << "backups, Set Old, Task.kbt, a.txt, Sub, b.txt";
    Burn();
    writer->Release(true);

    // A second session sees the first one's tree; an entry can leave it.
    ASSERT_TRUE(writer->Select(device));
    ASSERT_TRUE(writer->LoadImage("Backup_Docs"));
    // The path differs in case from the one written, which proves that lookups ignore case.
    EXPECT_TRUE(writer->Exists("BACKUPS/set old/SUB/B.TXT")) << "lookups ignore case";
    EXPECT_FALSE(writer->Exists("backups/none"));
    // Removing the old set under a lower-case name must drop it from the next session's tree.
    ASSERT_TRUE(writer->Remove("backups/set old"));
    ASSERT_TRUE(writer->MakeFolders("backups/Set New"));
    ASSERT_TRUE(writer->AddTree("backups/Set New", data + "/tree"));
    test::WriteFile(data + "/Task.kbt", "<task changed/>");
    ASSERT_TRUE(writer->AddFile("backups", data + "/Task.kbt")) << "replaces the old one";
    Burn();
    writer->Release(false);

    const std::string listing = Listing();
    EXPECT_NE(listing.find("'/backups/Set New/Sub/b.txt'"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Set Old"), std::string::npos) << listing;
    // Both sessions must be in the image, which shows the second was appended and did not replace
    // the first.
    EXPECT_EQ(CountOf(Sessions(), "ISO session  :"), 2u) << Sessions();
    const std::string out = test::MakeTempFolder("out");
    ASSERT_EQ(test::RunProcess(
                  {"/usr/bin/osirrox", "-indev", image, "-extract", "/backups", out + "/backups"})
                  .exitCode,
              0);
    EXPECT_EQ(test::ReadFile(out + "/backups/Set New/Sub/b.txt"), "beta");
    EXPECT_EQ(test::ReadFile(out + "/backups/Task.kbt"), "<task changed/>");
}

TEST_F(DiscWriterTest, AnAbortedSessionLeavesTheEarlierOnes) {
    const std::string data = test::MakeTempFolder("data");
    test::WriteFile(data + "/first.txt", "first");
    ASSERT_TRUE(writer->Select(device));
    ASSERT_TRUE(writer->LoadImage("Backup_Abort"));
    ASSERT_TRUE(writer->AddFile("", data + "/first.txt"));
    Burn();
    writer->Release(false);
    // A 64 MiB file makes the write last long enough for the abort to land while it runs.
    test::WriteFile(data + "/big.bin", std::string(64 << 20, 'x'));
    ASSERT_TRUE(writer->Select(device));
    ASSERT_TRUE(writer->LoadImage("Backup_Abort"));
    ASSERT_TRUE(writer->AddFile("", data + "/big.bin"));
    ASSERT_TRUE(writer->StartWrite());
    // As a run's stop does: asked again at each look until the writer ends.
    while (writer->Busy()) {
        writer->Abort();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // An aborted write reports an error instead of ending quietly.
    EXPECT_NE(writer->Error(), "");
    writer->Release(false);
    const std::string listing = Listing();
    // The first session survives the abort, and nothing of the second appears.
    EXPECT_NE(listing.find("'/first.txt'"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("big.bin"), std::string::npos) << listing;
}

TEST_F(DiscWriterTest, TheDeviceIsTheNamedOneOrNone) {
    {
        test::ScopedEnv named("KELVOBACKUP_BURNER", device);
        // A device named in this variable is taken as it stands.
        EXPECT_EQ(ChosenDiscDevice(*writer), device);
    }
    test::ScopedEnv unset("KELVOBACKUP_BURNER", "");
    // With the variable empty and no writer found, no device is chosen.
    EXPECT_EQ(ChosenDiscDevice(*writer), "") << "no writer on this machine";
    EXPECT_FALSE(writer->Select("/nonexistent/dev/sr9"));
}
