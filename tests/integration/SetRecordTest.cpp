// A plain set's record is made from what the run already knows of the set;
// it must still say exactly what a fresh listing of the set says, with the
// hash of the bytes of every copy it vouches for.
#include "TaskSpec.h"
#include "files/LocalFiles.h"
#include "files/SetManifest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

class SetRecordTest : public CliRunTest {
protected:
    // What a second run meets: changed, new, gone and excluded files, and
    // files in the set that no run of the task put there.
    void ChangeBetweenRuns(const std::string& set, bool plant) {
        WriteFile(source + "/a.txt", "alpha, longer");
        ::mkdir((source + "/Sub/New").c_str(), 0755);
        WriteFile(source + "/Sub/New/d.txt", "delta");
        WriteFile(source + "/Sub/New/skip.tmp", "never copied");
        ::mkdir((source + "/Empty").c_str(), 0755);
        ASSERT_EQ(::unlink((source + "/Sub/c.doc").c_str()), 0);
        ASSERT_EQ(::symlink("a.txt", (source + "/to-a").c_str()), 0);
        if (!plant)
            return;
        WriteFile(set + source + "/planted.tmp", "left by hand");
        ::mkdir((set + source + "/Stray").c_str(), 0755);
        WriteFile(set + source + "/Stray/x.txt", "stray");
    }
    // Each set folder of the destination with a record checked against a
    // listing of it; answers how many were checked.
    int CheckRecords(const std::string& task) {
        int checked = 0;
        for (const std::string& name : test::ListFolder(destination)) {
            const std::string set = destination + "/" + name;
            const RecordNames names{"DocsSet", task};
            const auto record = SetManifest::Read(set, names);
            if (!record)
                continue;
            ++checked;
            std::vector<ManifestEntry> facts = *record, listed = SetManifest::ListSet(set, names);
            for (ManifestEntry& entry : facts)
                entry.Hash.clear();
            EXPECT_EQ(facts, listed) << name;
            // A hash is the copy's own, or none where the run cannot know it.
            for (const ManifestEntry& entry : *record) {
                const std::string path = set + "/" + entry.Path;
                struct stat info {};
                ::lstat(path.c_str(), &info);
                if (S_ISLNK(info.st_mode))
                    EXPECT_EQ(entry.Hash, "") << path; // a link has no bytes of its own
                else if (entry.Path.find("planted") != std::string::npos ||
                         entry.Path.find("Stray") != std::string::npos ||
                         entry.Path == task + ".kbt")
                    EXPECT_TRUE(entry.Hash.empty() || entry.Hash == HashOfFile(path)) << path;
                else
                    EXPECT_EQ(entry.Hash, HashOfFile(path).value_or("?")) << path;
            }
        }
        return checked;
    }
};

} // namespace

TEST_F(SetRecordTest, TheRecordOfEachFormEqualsAListingOfTheSetWithTheCopiesHashes) {
    struct Row {
        const char* itemCollision;
        bool complementary;
        const char* setCollision;
    } rows[] = {{"version", false, "replace"},
                {"full", false, "replace"},
                {"version", true, "replace"},
                {"full", false, "stack"}};
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.itemCollision) +
                     (row.complementary ? " complementary " : " ") + row.setCollision);
        const std::string task = "Docs" + std::to_string(++number);
        destination = test::MakeTempFolder("backup");
        ASSERT_EQ(std::system(("rm -rf '" + source + "'/*").c_str()), 0);
        SetUp();
        TaskSpec spec = Spec();
        spec.name = task;
        spec.itemCollision = row.itemCollision;
        spec.complementary = row.complementary;
        spec.setCollision = row.setCollision;
        spec.exclusion = "*.tmp";
        Import(spec);
        ASSERT_EQ(Run(task).exitCode, 0);
        EXPECT_EQ(CheckRecords(task), 1);
        // An untouched run keeps every hash; a changed one adds its own.
        ASSERT_EQ(Run(task).exitCode, 0);
        EXPECT_GE(CheckRecords(task), 1);
        // A stacked set is never changed again: nothing is planted there.
        ChangeBetweenRuns(destination + "/DocsSet", std::string(row.setCollision) != "stack");
        const ProcessResult run = Run(task);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_GE(CheckRecords(task), 1);
        EXPECT_EQ(Cli({"verify", task}).exitCode, 0);
    }
}
