/*
 * Tests ZipArchiveFile updating an archive that the zip tool made: queued members are replaced or
 * added, unlisted ones kept, unchanged ones copied with their original compressed bytes and header
 * fields, and members under another password encrypted again. MakeBase builds the base with zip
 * -9, optionally with a password; Settings points a ZipArchiveFile at that archive with a level
 * and password; Names lists an archive's member names in stored order through ZipReader.
 */
#include "files/zip/ZipArchiveFile.h"
#include "support/TestEnvironment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;
using test::RunProcess;

namespace {

class ZipArchiveFileTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("update");
    std::string source = folder + "/src";
    std::string archive = folder + "/A.zip";

    // 200000 copies of c plus a newline, 200001 bytes, so every file built from it has the same
    // size.
    std::string Text(char c) { return std::string(200000, c) + "\n"; }
    // The base archive as another tool made it, at a level we never use.
    void MakeBase(const std::string& password) {
        test::WriteFile(source + "/a.txt", Text('a'));
        test::WriteFile(source + "/b.txt", Text('b'));
        test::WriteFile(source + "/c.txt", Text('c'));
        // env -C runs zip inside the source folder, so the member names are relative.
        std::vector<std::string> zip = {"/usr/bin/env", "-C", source, "/usr/bin/zip", "-q", "-9"};
        if (!password.empty())
            zip.insert(zip.end(), {"-P", password});
        zip.insert(zip.end(), {archive, "a.txt", "b.txt", "c.txt"});
        ASSERT_EQ(RunProcess(zip).exitCode, 0);
    }
    ZipArchiveSettings Settings(int level, const std::string& password = "") {
        ZipArchiveSettings settings;
        settings.Path = archive;
        settings.Level = level;
        settings.Password = password;
        return settings;
    }
    std::vector<std::string> Names(const std::string& path) {
        std::vector<std::string> names;
        const ZipReader reader(path);
        for (const ZipMember& member : reader.Members())
            names.push_back(member.Name);
        return names;
    }
};

} // namespace

TEST_F(ZipArchiveFileTest, ReplacesListedMembersKeepsTheOthersAndCopiesUnchangedOnesAsStored) {
    MakeBase("");
    ZipMember stored;
    // Captures a.txt's header and raw compressed bytes before the update, while the base reader is
    // still open.
    const std::string before = [&] {
        const ZipReader base(archive);
        stored = *base.Find("a.txt");
        return base.ReadRaw(*base.Find("a.txt"), 0, base.Find("a.txt")->CompressedSize);
    }();
    // The same 200001-byte size, so only the new content and the time moved 10 seconds later set
    // b.txt apart.
    test::WriteFile(source + "/b.txt", Text('B')); // same size, new content and time
    struct stat info {};
    ::stat((source + "/b.txt").c_str(), &info);
    const timespec later[2] = {{info.st_mtim.tv_sec + 10, 0}, {info.st_mtim.tv_sec + 10, 0}};
    ::utimensat(AT_FDCWD, (source + "/b.txt").c_str(), later, 0);
    test::WriteFile(source + "/d.txt", "new");
    // Level 1 differs from the base's -9, so a re-compressed a.txt would not match its old raw
    // bytes.
    ZipArchiveFile file(Settings(1));
    for (const char* name : {"a.txt", "b.txt", "d.txt"})
        file.Queue(source + "/" + name, name);
    // a.txt, b.txt and the new d.txt were queued and c.txt kept, giving 4 members; the queue is
    // empty afterwards.
    const ZipResult result = file.Add();
    EXPECT_EQ(result.Members, 4u);
    EXPECT_TRUE(file.List().empty());
    // The original members keep their places and d.txt is appended.
    EXPECT_EQ(Names(archive), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt"}));
    const ZipReader after(archive);
    const ZipMember& a = *after.Find("a.txt");
    EXPECT_EQ(after.ReadRaw(a, 0, a.CompressedSize), before)
        << "copied as the other tool stored it";
    EXPECT_EQ(a.DosTime, stored.DosTime);
    EXPECT_EQ(a.DosDate, stored.DosDate);
    EXPECT_EQ(a.Modified, stored.Modified);
    // The base may hold no Unix mode for a member; then 0644 is expected.
    EXPECT_EQ(a.UnixMode & 0777, stored.UnixMode ? stored.UnixMode & 0777 : 0644);
    EXPECT_EQ(after.Read(*after.Find("b.txt")), Text('B'));
    EXPECT_EQ(after.Read(*after.Find("c.txt")), Text('c'));
    EXPECT_EQ(file.ReadMember("d.txt"), "new");
    EXPECT_TRUE(file.HasMember("c.txt"));
    // Member lookup is case-sensitive.
    EXPECT_FALSE(file.HasMember("C.txt"));
    EXPECT_EQ(RunProcess({"/usr/bin/unzip", "-t", "-q", archive}).exitCode, 0);
}

TEST_F(ZipArchiveFileTest, MembersUnderAnotherPasswordAreEncryptedAgain) {
    MakeBase("old pw");
    ZipArchiveFile file(Settings(6, "new pw"));
    file.Queue(source + "/a.txt", "a.txt"); // unchanged, but under the old password
    file.Add();
    const ZipReader after(archive);
    // Although unchanged, a.txt now reads only under the new password.
    EXPECT_EQ(after.Read(*after.Find("a.txt"), "new pw"), Text('a'));
    EXPECT_EQ(after.Read(*after.Find("b.txt"), "old pw"), Text('b'))
        << "not listed: kept as it was";
}

TEST_F(ZipArchiveFileTest, StoredNamesDropTheLeadingSlash) {
    // An absolute path loses only its leading slash; a relative one stays as it is.
    EXPECT_EQ(ZipArchiveFile::MemberName("/home/ann/Data/a.txt"), "home/ann/Data/a.txt");
    EXPECT_EQ(ZipArchiveFile::MemberName("Plug/x/y.ini"), "Plug/x/y.ini");
}
