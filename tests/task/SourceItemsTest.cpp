/*
 * Checks how dropped paths become a task's source folders and files, how removing a path takes
 * sources out again, and that added sources survive a save and reload of the task file. Each test
 * builds real folders and files in a temporary folder, because adding looks at the disk for each
 * path and for a file's size.
 */
#include "task/SourceItems.h"

#include "support/TestEnvironment.h"
#include "task/KBT.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Puts both lists into one vector, folders first and each tagged D or F, so a single comparison
// checks kind, order and full name at once.
std::vector<std::string> Paths(const TmSource& source) {
    std::vector<std::string> paths;
    for (const auto& folder : source.Folders)
        paths.push_back("D " + folder->FullName());
    for (const auto& file : source.Files)
        paths.push_back("F " + file->FullName());
    return paths;
}

} // namespace

TEST(SourceItemsTest, DroppedFoldersTakeTheTaskMasksAndFilesTheirSize) {
    const std::string root = MakeTempFolder();
    std::filesystem::create_directories(root + "/docs/old");
    WriteFile(root + "/notes.txt", "12345");
    WriteFile(root + "/docs/a.txt", "a");
    TmSource source;
    source.InclusionMask = "*.txt";
    source.ExclusionMask = "*.tmp";
    // Traced: docs/old is added, notes.txt is added, docs/ replaces docs/old and is stored without
    // its slash, and docs/a.txt lies inside docs. The missing path and relative/path are skipped,
    // and so is the second notes.txt, so three are added and four are skipped in input order.
    const SourceChange change = AddSourceItems(
        source, {root + "/docs/old", root + "/notes.txt", root + "/docs/", root + "/docs/a.txt",
                 root + "/missing", "relative/path", root + "/notes.txt"});
    // The folder taken later replaces the one below it; what it holds is taken already.
    EXPECT_EQ(Paths(source),
              (std::vector<std::string>{"D " + root + "/docs", "F " + root + "/notes.txt"}));
    EXPECT_EQ(source.Folders[0]->FInclusionMasks, "*.txt");
    EXPECT_EQ(source.Folders[0]->FExclusionMasks, "*.tmp");
    EXPECT_EQ(source.Files[0]->FSize, 5);
    EXPECT_EQ(change.Added.size(), 3u);
    EXPECT_EQ(change.Skipped, (std::vector<std::string>{root + "/docs/a.txt", root + "/missing",
                                                        "relative/path", root + "/notes.txt"}));
}

TEST(SourceItemsTest, RemovingAPathTakesOutTheSourcesAtAndBelowIt) {
    const std::string root = MakeTempFolder();
    for (const char* folder : {"/a/one", "/a/two", "/ab"})
        std::filesystem::create_directories(root + folder);
    WriteFile(root + "/a/file.txt", "x");
    TmSource source;
    AddSourceItems(source, {root + "/a/one", root + "/a/two", root + "/ab", root + "/a/file.txt"});
    // Everything at or below root/a goes (one, two and file.txt make the three removed), and a
    // path that matches no source comes back as skipped.
    const SourceChange change = RemoveSourceItems(source, {root + "/a", root + "/nothing"});
    // "/ab" is beside "/a", not below it.
    EXPECT_EQ(Paths(source), (std::vector<std::string>{"D " + root + "/ab"}));
    EXPECT_EQ(change.Removed.size(), 3u);
    EXPECT_EQ(change.Skipped, (std::vector<std::string>{root + "/nothing"}));
}

TEST(SourceItemsTest, AddedSourcesAreWrittenToTheTaskFile) {
    const std::string tasks = MakeTempFolder() + "/";
    const std::string folder = MakeTempFolder("photos");
    {
        // The block destroys the first KBT before the second one loads the same name, so the
        // reload sees only what Save wrote.
        KBT task(tasks, "Docs");
        task.FGeneral.Name = "Docs";
        task.FSource.ExclusionMask = "*.bak";
        AddSourceItems(task.FSource, {folder});
        ASSERT_TRUE(task.Save(false));
    }
    KBT again(tasks, "Docs");
    ASSERT_EQ(again.FSource.Folders.size(), 1u);
    EXPECT_EQ(again.FSource.Folders[0]->FullName(), folder);
    // The task-wide exclusion mask set before adding is copied into the folder and is written with
    // it.
    EXPECT_EQ(again.FSource.Folders[0]->FExclusionMasks, "*.bak");
}
