/*
 * Tests for building source and destination lists. Each test writes files under a temporary
 * folder, points a TDir root of the task at them, and runs CreateSourceList, SearchFolder or
 * CreateDestinationList. It then compares the root's found folders and files as relative paths.
 * Paths lists the found folders first, each with a trailing slash, then the found files, so every
 * expected vector keeps that order. Flags such as FSourceScanned stay set on the task between
 * calls within one test.
 */
#include "engine/SourceList.h"
#include "support/TestEnvironment.h"
#include "task/KBT.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvo;

namespace {

class SourceListTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("sources");
    std::string data = folder + "/data";
    KBT task{folder + "/", "sources"};

    // Appends a new root for the data folder and returns it. The reference stays valid after later
    // push_backs because each TDir is owned by its own unique_ptr, and only the pointer moves.
    // Empty masks are the defaults.
    TDir& AddRoot(const std::string& include = "", const std::string& exclude = "") {
        task.FSource.Folders.push_back(std::make_unique<TDir>(1));
        TDir& root = *task.FSource.Folders.back();
        root.SetPath(data);
        root.FInclusionMasks = include;
        root.FExclusionMasks = exclude;
        return root;
    }
    // Cuts the base and one separator from each full name. For example, with base ".../data", the
    // name ".../data/Docs/a.doc" becomes "Docs/a.doc".
    static std::vector<std::string> Paths(const TDir& root, const std::string& base) {
        std::vector<std::string> paths;
        for (const auto& dir : root.FFoundDirs)
            paths.push_back(dir->FullName().substr(base.size() + 1) + "/");
        for (const auto& file : root.FFoundFiles)
            paths.push_back(file->FullName().substr(base.size() + 1));
        return paths;
    }
};

} // namespace

TEST_F(SourceListTest, FolderMasksHideFoldersButNotTheirFilesAndDotFoldersAreSkipped) {
    test::WriteFile(data + "/Docs/a.doc", "a");
    test::WriteFile(data + "/Docs/b.txt", "b");
    test::WriteFile(data + "/.config/secret.doc", "s");
    test::WriteFile(data + "/top.DOC", "t");
    task.FSource.AlsoFoldersMAsk = true;
    TDir& root = AddRoot("*.doc");
    CreateSourceList(task, {}, &root);
    // top.DOC passes "*.doc", so the mask ignores case. Docs fails the mask with AlsoFoldersMAsk
    // set and is not a found folder, yet its a.doc is found. .config is skipped even though
    // secret.doc matches.
    EXPECT_EQ(Paths(root, data), (std::vector<std::string>{"Docs/a.doc", "top.DOC"}));
    ASSERT_EQ(root.FFiles.size(), 2u) << "Docs was not reported: its file hangs under the root";
    EXPECT_EQ(root.FFiles[0]->FParent, &root);
}

TEST_F(SourceListTest, AFullBuildSearchesEveryRootOnceWithTheTemporaryMasks) {
    test::WriteFile(data + "/keep.txt", "kept");
    test::WriteFile(data + "/x.tmp", "x");
    test::WriteFile(data + "/~lock", "l");
    test::WriteFile(data + "/Sub Folder/b.bak", "b");
    test::WriteFile(data + "/Sub Folder/c.txt", "c");
    test::WriteFile(folder + "/single.txt", "single");
    task.FSource.ExcludeTemp = true;
    task.FGeneral.Type = 0; // a backup task: signatures
    TDir& root = AddRoot("", "*.tmp");
    task.FSource.Files.push_back(std::make_unique<TFis>(1));
    task.FSource.Files.back()->SetPath(folder + "/single.txt");
    // The second argument holds the temporary masks, which apply because ExcludeTemp is set. ~lock
    // and b.bak fall to them, and x.tmp falls to the root's own exclusion mask.
    CreateSourceList(task, {{"~*", ""}, {"*.bak", ""}});
    EXPECT_EQ(Paths(root, data),
              (std::vector<std::string>{"Sub Folder/", "keep.txt", "Sub Folder/c.txt"}));
    EXPECT_TRUE(task.FSourceScanned);
    // "single" is 6 bytes. A nonzero FCrc shows that a backup task (Type 0) computes signatures
    // for single files and for found files.
    EXPECT_EQ(task.FSource.Files[0]->FSize, 6);
    EXPECT_NE(task.FSource.Files[0]->FCrc, 0u);
    EXPECT_NE(root.FFoundFiles[0]->FCrc, 0u);
    test::WriteFile(data + "/later.txt", "new");
    // The task is already scanned, so later.txt is not picked up and the count stays at 2.
    CreateSourceList(task, {});
    EXPECT_EQ(root.FFoundFiles.size(), 2u) << "a built list is not searched again";
}

// Root reads every folder: the search runs in a child that gave up its rights.
TEST_F(SourceListTest, AnUnreadableFolderIsLeftOutAndTheRestFound) {
    test::WriteFile(data + "/a/locked/x.txt", "x");
    test::WriteFile(data + "/b/y.txt", "y");
    // The test's own folders only, up to the test root.
    for (std::string at = data; at.size() >= test::TestRoot().size();
         at = at.substr(0, at.rfind('/')))
        ::chmod(at.c_str(), 0755);
    // Opens a, b and y.txt to everyone so the unprivileged child can read them. a/locked then gets
    // mode 0 so that reading it is refused.
    for (const char* sub : {"/a", "/b", "/b/y.txt"})
        ::chmod((data + sub).c_str(), 0755);
    ::chmod((data + "/a/locked").c_str(), 0);
    // The pipe carries the child's path list back to the parent.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // setgid must come before setuid, because once the user id is dropped, changing the group
        // is refused. Exit codes 3 and 4 tell the parent which step failed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        TDir root(1);
        root.SetPath(data);
        SearchFolder(root, {}, false);
        std::string out;
        for (const std::string& path : Paths(root, data))
            out += path + "\n";
        if (::write(pipe[1], out.data(), out.size()) < 0)
            ::_exit(4);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string out;
    char buffer[256];
    // EOF comes only when every write end is closed: the parent closed its own, and the child's
    // closes when it exits.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod((data + "/a/locked").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // a/locked/ is still listed as a folder, but its x.txt is not, and the search goes on to b.
    EXPECT_EQ(out, "a/\na/locked/\nb/\nb/y.txt\n");
}

// Type 0 marks the destination as scanned but finds nothing. Type 1 lists the mirror with the
// first source root's "*.tmp" exclusion, skips .cache, and writes a log line.
TEST_F(SourceListTest, TheDestinationListOfASyncTaskTakesTheFirstRootsMasks) {
    const std::string mirror = folder + "/mirror";
    test::WriteFile(mirror + "/a.txt", "a");
    test::WriteFile(mirror + "/b.tmp", "b");
    test::WriteFile(mirror + "/Sub/c.txt", "c");
    test::WriteFile(mirror + "/.cache/d.txt", "d");
    AddRoot("", "*.tmp");
    task.FDestination.Folder.SetPath(mirror);
    task.FGeneral.Type = 0; // a backup task lists nothing
    CreateDestinationList(task, {});
    EXPECT_TRUE(task.FDestinationScanned);
    EXPECT_TRUE(task.FDestination.Folder.FFoundFiles.empty());

    task.FGeneral.Type = 1;
    CreateDestinationList(task, {});
    EXPECT_EQ(Paths(task.FDestination.Folder, mirror),
              (std::vector<std::string>{"Sub/", "a.txt", "Sub/c.txt"}));
    const std::string log = test::ReadFile(task.Log().FileName());
    EXPECT_NE(log.find("|Create destination List|"), std::string::npos) << log;
}
