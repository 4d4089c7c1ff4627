/*
 * Exercises the local-folder endpoints and the copies between them: TfDestination's folder and
 * file operations, its refusal to connect when a removable medium or LAN mount is absent,
 * TTransfer's copies that keep content, mode and times, extraction from a TzArchive, and
 * CopyToFile's handling of a source that changes while it is read. RecordingHost stands in for the
 * run's host and counts what the endpoints report, but a destination reaches it only while its
 * TDir carries a KBT whose RunHost points at it. Each test gets a fresh temporary folder whose
 * "dest" subfolder is the root path; that subfolder exists only once a test makes it.
 */
#include "files/LocalFiles.h"
#include "files/Transfer.h"
#include "files/fDestination.h"
#include "files/fSource.h"
#include "files/zArchive.h"
#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"
#include "task/KBT.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;

namespace {

// Records every host callback: bytes moved are summed, files and row refreshes counted, disc paths
// kept in call order, and messages dropped.
struct RecordingHost : EndpointHost {
    int64_t transferred = 0;
    int files = 0, refreshes = 0;
    std::vector<std::string> disc;
    void Transferred(int64_t bytes) override { transferred += bytes; }
    void FileTransferred() override { ++files; }
    void RefreshRow() override { ++refreshes; }
    void AddDiscFile(const std::string& path) override { disc.push_back(path); }
    void ShowMessage(const std::string&) override {}
};

// A stream that fails after its first chunk.
struct FailingStream : TStream {
    // Read calls since construction or the last Rewind; only the first returns data, every later
    // one throws.
    size_t reads = 0;
    // Claims 1 << 20 = 1048576 bytes, so a writer expects more than one read and reaches the
    // throwing one.
    int64_t Size() const override { return 1 << 20; }
    void Rewind() override { reads = 0; }
    // Fills the whole requested size with 'x' and reports all of it read, so the first chunk looks
    // complete.
    size_t Read(void* buffer, size_t size) override {
        if (reads++ > 0)
            throw std::runtime_error("the disk went away");
        std::memset(buffer, 'x', size);
        return size;
    }
};

class LocalEndpointTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("endpoint");
    TDir root{2};
    // SetUp only sets the path; the folder on disk comes from MakeDir or Write calls in each test.
    void SetUp() override { root.SetPath(folder + "/dest"); }
};

} // namespace

TEST_F(LocalEndpointTest, DestinationOperationsOnALocalFolder) {
    TfDestination destination(&root);
    const std::string deep = folder + "/dest/a/b/c";
    // One MakeDir call creates the three missing levels a, b and c.
    EXPECT_TRUE(destination.MakeDir(deep));
    EXPECT_TRUE(destination.DirectoryExists(deep));
    KBT task(folder + "/", "task");
    RecordingHost host;
    task.RunHost = &host;
    root.FTask = &task; // the endpoint reaches the run through its owner's task
    MemoryStream text(std::string(300000, 't')); // three chunks
    // With the task attached, all 300000 bytes reach the host, with at least one row refresh per
    // chunk, and FBusy drops back to 0 once the write ends.
    EXPECT_EQ(destination.Write(text, deep + "/t.txt"), 300000);
    EXPECT_EQ(host.transferred, 300000);
    EXPECT_GE(host.refreshes, 3);
    EXPECT_EQ(destination.FBusy, 0);
    // Detached before the local task goes out of scope, so root keeps no pointer to it; the writes
    // below run with no host.
    root.FTask = nullptr;
    EXPECT_EQ(test::ReadFile(deep + "/t.txt"), std::string(300000, 't'));
    MemoryStream empty("");
    EXPECT_EQ(destination.Write(empty, deep + "/empty"), 1) << "an empty stream answers 1";
    EXPECT_TRUE(destination.FileExists(deep + "/empty"));
    EXPECT_FALSE(destination.FileExists(deep)) << "a folder is no file";
    const auto read = destination.OpenRead(deep + "/t.txt");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Size(), 300000);
    EXPECT_FALSE(destination.OpenRead(deep + "/missing"));
    // Write does not create missing parent folders as MakeDir does; with the target's folder
    // absent it answers 0.
    EXPECT_EQ(destination.Write(text, folder + "/no/such/folder/x"), 0);
    EXPECT_TRUE(destination.DeleteFile(deep + "/empty"));
    EXPECT_TRUE(destination.DeleteFile(deep + "/empty")) << "deleting a missing file is fine";
    // RemoveDir takes the whole non-empty tree a/b/c with t.txt inside, not only an empty folder.
    EXPECT_TRUE(destination.RemoveDir(folder + "/dest/a"));
    EXPECT_FALSE(test::Exists(folder + "/dest/a"));
}

// An old set replaced by a link, at the top or below: the link goes, what it
// names stays.
TEST_F(LocalEndpointTest, RemovingAFolderNeverFollowsALink) {
    TfDestination destination(&root);
    const std::string elsewhere = folder + "/elsewhere";
    ASSERT_TRUE(destination.MakeDir(elsewhere + "/tree"));
    test::WriteFile(elsewhere + "/keep.txt", "mine");
    test::WriteFile(elsewhere + "/tree/deep.txt", "mine too");
    ASSERT_TRUE(destination.MakeDir(folder + "/dest/set/sub"));
    test::WriteFile(folder + "/dest/set/sub/copy.txt", "copy");
    // This link sits two levels inside the set, so the removal must stop at links met while
    // walking down, not only at the top.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (folder + "/dest/set/sub/inner").c_str()), 0);
    // This link replaces a whole set: RemoveDir is called on the link path itself.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (folder + "/dest/linked").c_str()), 0);
    EXPECT_TRUE(destination.RemoveDir(folder + "/dest/set"));
    EXPECT_TRUE(destination.RemoveDir(folder + "/dest/linked"));
    // Both the set and the link are gone from dest, while the files under elsewhere, reachable
    // through either link, keep their content.
    EXPECT_EQ(test::ListFolder(folder + "/dest"), std::vector<std::string>{});
    EXPECT_EQ(test::ReadFile(elsewhere + "/keep.txt"), "mine");
    EXPECT_EQ(test::ReadFile(elsewhere + "/tree/deep.txt"), "mine too");
}

TEST_F(LocalEndpointTest, AFailedWriteLeavesTheEarlierFileAndNoTemporary) {
    TfDestination destination(&root);
    // Makes dest, which SetUp only names.
    ASSERT_TRUE(destination.MakeDir(folder + "/dest"));
    test::WriteFile(folder + "/dest/keep.txt", "the earlier copy");
    FailingStream failing;
    // The stream fails on its second read, after one chunk was delivered; Write answers 0 and the
    // earlier file must keep its content.
    EXPECT_EQ(destination.Write(failing, folder + "/dest/keep.txt"), 0);
    EXPECT_EQ(test::ReadFile(folder + "/dest/keep.txt"), "the earlier copy");
    // Only keep.txt is listed, so nothing written for the failed copy was left beside it.
    EXPECT_EQ(test::ListFolder(folder + "/dest"), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(destination.FBusy, 0) << "the progress ended";
}

TEST_F(LocalEndpointTest, RemovableDestinationsMustBeOnAMountedMedium) {
    TDir absent(2);
    absent.SetPath("/kelvo-no-such-medium/backup"); // only "/" exists: nothing mounted
    TfDestination removable(&absent);
    // With the removable kind, Connect requires the path to lie on a mounted medium and otherwise
    // throws runtime_error with exactly this text.
    removable.SetKind(kRemovableDisk);
    try {
        removable.Connect();
        ADD_FAILURE() << "connected without a medium";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Drive not accessible.");
    }
    TfDestination here(&root);
    here.SetKind(kOpticalDisc);
    // Whether the temporary folder lies on its own mount depends on the machine, so both outcomes
    // are accepted: Connect must succeed when MountPointOf(folder) is not "/" and throw when it
    // is.
    const bool mounted = MountPointOf(folder) != "/";
    if (mounted)
        EXPECT_TRUE(here.Connect());
    else
        EXPECT_THROW(here.Connect(), std::runtime_error);
    TfDestination local(&absent); // a local folder needs no medium
    EXPECT_TRUE(local.Connect());
}

TEST_F(LocalEndpointTest, LanFoldersAreReachedWhereTheyAreMounted) {
    TfDestination share(&root);
    share.SetKind(kLanFolder);
    share.FRemoteName = folder + "/not-mounted";
    try {
        share.Connect();
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        // rfind at position 0 can only match at the start, so this checks a prefix; the text
        // between the path and the closing parenthesis is not checked.
        EXPECT_EQ(text.rfind("LAN folder not accessible: (" + folder + "/not-mounted: ", 0), 0u)
            << text;
        EXPECT_EQ(text.back(), ')');
    }
    // The check uses FRemoteName: root's path stays folder/dest, which does not exist, yet Connect
    // succeeds once FRemoteName names the existing folder.
    share.FRemoteName = folder;
    EXPECT_TRUE(share.Connect());
    EXPECT_TRUE(share.Disconnect());
    TfSource source;
    source.SetKind(kLanFolder);
    source.FRemoteName = folder + "/not-mounted";
    EXPECT_FALSE(source.Connect()) << "a source only logs and answers false";
}

TEST_F(LocalEndpointTest, TransfersCarryContentModeAndTimes) {
    RecordingHost host;
    const std::string source = folder + "/src.txt";
    test::WriteFile(source, "payload");
    ::chmod(source.c_str(), 0640);
    // Access and modification times get the same value, so the copy's mtime can be compared
    // exactly.
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
    TfSource from;
    TfDestination to(&root);
    ASSERT_TRUE(to.MakeDir(folder + "/dest"));
    TTransfer transfer(&host, kLocalFolder);
    const std::string target = folder + "/dest/src.txt";
    // Answers the byte count: "payload" is 7 bytes.
    EXPECT_EQ(transfer.SourceToDestination(from, to, target, source), 7);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1700000000);
    // The 0640 permission bits set by chmod must survive the copy.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A missing source answers 0.
    EXPECT_EQ(transfer.SourceToDestination(from, to, target, folder + "/missing"), 0);
    // The reverse direction, from the destination back to a source path, carries the same 7 bytes.
    EXPECT_EQ(transfer.DestinationToSource(to, from, folder + "/back.txt", target), 7);
    EXPECT_EQ(test::ReadFile(folder + "/back.txt"), "payload");
    TTransfer disc(&host, kOpticalDisc);
    // An optical-disc transfer answers 1 and passes the source path to AddDiscFile, recorded in
    // host.disc.
    EXPECT_EQ(disc.SourceToDestination(from, to, target, source), 1);
    EXPECT_EQ(host.disc, std::vector<std::string>{source});
    test::WriteFile(folder + "/empty", "");
    // An empty source answers 1, as an empty stream does for Write, and the target file is still
    // created.
    EXPECT_EQ(transfer.SourceToDestination(from, to, folder + "/dest/empty", folder + "/empty"), 1);
    EXPECT_TRUE(test::Exists(folder + "/dest/empty"));
}

TEST_F(LocalEndpointTest, ArchiveMembersComeBackWithTheirTimes) {
    const std::string source = folder + "/member.txt";
    test::WriteFile(source, "in the archive");
    const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
    TAr settings;
    settings.FArchiveName = folder + "/A";
    settings.FQuality = 6;
    // The archive is built over root, named A with quality 6, holding the one file queued from
    // folder.
    TzArchive archive(&root, &settings);
    archive.QueueFile(folder + "/", "member.txt");
    archive.Build();
    TfSource to;
    TTransfer transfer(nullptr, kLocalFolder);
    // MemberName maps the absolute source path to its stored name, the path without its leading
    // slash.
    const std::string member = ZipArchiveFile::MemberName(source);
    const std::string target = folder + "/restored.txt";
    // 14 is the length of "in the archive".
    EXPECT_EQ(transfer.ArchiveToSource(archive, to, target, member), 14);
    EXPECT_EQ(test::ReadFile(target), "in the archive");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The restored file takes the mtime the source had when the archive was built.
    EXPECT_EQ(info.st_mtime, 1600000000);
    // An unknown member answers 0.
    EXPECT_EQ(transfer.ArchiveToSource(archive, to, target, "no/such/member"), 0);
}

// A source file that changes between the pieces of its copy: the copy is of
// one version, read again, or the copy fails saying why; never a mix.
TEST_F(LocalEndpointTest, AFileChangingWhileCopiedIsCopiedAgainOrFails) {
    const std::string source = folder + "/source.bin", target = folder + "/copy.bin";
    // Two 6000000-byte contents, so the copy takes several pieces and a change can fall between
    // them.
    const std::string first(6000000, 'a'), settled(6000000, 'b');
    struct Change {
        const char* name;
        std::function<void()> apply;
        std::string expected; // empty: it changes at every piece and the copy fails
    } changes[] = {
        {"shrunk", [&] { ::truncate(source.c_str(), 1000000); }, first.substr(0, 1000000)},
        {"grown", [&] { std::ofstream(source, std::ios::app) << "tail"; }, first + "tail"},
        {"rewritten",
         [&] { std::fstream(source, std::ios::in | std::ios::out | std::ios::binary) << settled; },
         settled},
        {"always", [&] { std::ofstream(source, std::ios::app) << "x"; }, ""},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Each round starts from a fresh source holding first and no target, so an earlier round's
        // copy cannot satisfy this one.
        test::WriteFile(source, first);
        ::unlink(target.c_str());
        const auto stream = FileReadStream::Open(source);
        ASSERT_TRUE(stream);
        int pieces = 0;
        // The callback runs once per piece copied; returning true lets the copy go on.
        const CopyResult result = CopyToFile(*stream, target, [&](size_t) {
            // The three settling changes happen only at the first piece, so a second read sees a
            // stable file; "always" changes at every piece and never settles.
            if (++pieces == 1 || change.expected.empty())
                change.apply();
            return true;
        });
        if (change.expected.empty()) {
            EXPECT_EQ(result, CopyResult::ReadFailed);
            // A source that never settles gives ReadFailed, this reason text and no target.
            EXPECT_EQ(LastCopyFailureText(), "source: it changed while it was read");
            EXPECT_FALSE(test::Exists(target));
        } else {
            EXPECT_EQ(result, CopyResult::Done);
            // Shrunk yields the first 1000000 bytes, grown 6000004 bytes ending in "tail", and
            // rewritten all 'b'.
            EXPECT_EQ(test::ReadFile(target), change.expected);
        }
        // 1 is the source alone after a failure, 2 the source and its copy; any further entry
        // would be a leftover work file.
        EXPECT_EQ(test::ListFolder(folder).size(), change.expected.empty() ? 1u : 2u)
            << "no work file stays";
    }
}
