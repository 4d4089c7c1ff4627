#include "files/zip/ZipTreeExtraction.h"
#include "files/zip/ZipError.h"
#include "files/zip/ZipReader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;
using test::RunProcess;

namespace {

// An archive of members in the order given: (name, mode, data).
void MakeArchive(const std::string& path, const std::string& members) {
    const test::ProcessResult made =
        RunProcess({"/usr/bin/python3", "-c",
                    "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                    "for name,mode,data in " +
                        members +
                        ":\n"
                        "  "
                        "i=zipfile.ZipInfo(name);i.create_system=3;i.external_attr=mode<<16;z."
                        "writestr(i,data)\n",
                    path});
    ASSERT_EQ(made.exitCode, 0) << made.err;
}

} // namespace

// Whoever made the archive or the folder, nothing is written through a
// link: not one the archive brings, not one found in the folder.
TEST(ZipTreeExtractionTest, NothingIsWrittenThroughALink) {
    const std::string folder = test::MakeTempFolder("tree"), elsewhere = test::MakeTempFolder("x");
    const std::string archive = folder + "/a.zip";
    const struct {
        const char* what;
        std::string members;
        bool plantLink; // the folder holds "into", a link to elsewhere
        const char* says;
    } cases[] = {
        {"a link, then a file below its name",
         "(('into',0o120777,'" + elsewhere + "'),('into/f',0o100644,'x'))", false,
         "Cannot create the link"},
        {"a file below a link of the folder", "(('into/f',0o100644,'x'),)", true,
         "a link is there, and it is not followed"},
        {"a folder below a link of the folder", "(('into/d/',0o40755,''),)", true,
         "a link is there, and it is not followed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeArchive(archive, "[" + c.members.substr(1, c.members.size() - 2) + "]");
        const std::string to = test::MakeTempFolder("to");
        if (c.plantLink) {
            ASSERT_EQ(::symlink(elsewhere.c_str(), (to + "/into").c_str()), 0);
        }
        try {
            ExtractTree(ZipReader(archive), to);
            ADD_FAILURE() << "extracted";
        } catch (const ZipError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
        EXPECT_TRUE(test::ListFolder(elsewhere).empty());
    }
    // Names that leave the folder: refused before anything is written.
    MakeArchive(archive, "[('ok',0o100644,'x'),('../out',0o100644,'x')]");
    const std::string to = test::MakeTempFolder("to");
    EXPECT_THROW(ExtractTree(ZipReader(archive), to), ZipError);
    EXPECT_TRUE(test::ListFolder(to).empty());
}

// A folder gets the archive's mode once its contents are in, the owner's
// rights always kept; one the archive says nothing of stays private, and a
// folder that was there keeps its own.
TEST(ZipTreeExtractionTest, FoldersTakeTheArchivesModesOnlyWhenMadeHere) {
    const std::string folder = test::MakeTempFolder("tree");
    const std::string archive = folder + "/a.zip";
    MakeArchive(archive, "[('ro/',0o40555,''),('ro/f',0o100444,'x'),('open/',0o42777,''),"
                         "('implied/f',0o100644,'x'),('kept/',0o40700,'')]");
    const std::string to = test::MakeTempFolder("to");
    ASSERT_EQ(::mkdir((to + "/kept").c_str(), 0751), 0);
    ::chmod((to + "/kept").c_str(), 0751);
    EXPECT_EQ(ExtractTree(ZipReader(archive), to), 5u);
    const auto mode = [&](const std::string& name) {
        struct stat info {};
        return ::lstat((to + "/" + name).c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(mode("ro"), 0755u);
    EXPECT_EQ(mode("ro/f"), 0444u);
    EXPECT_EQ(mode("open"), 0777u) << "no setgid bit";
    EXPECT_EQ(mode("implied"), 0700u);
    EXPECT_EQ(mode("kept"), 0751u);
}
