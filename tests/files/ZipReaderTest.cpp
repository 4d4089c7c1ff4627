/*
 * Tests ZipReader on archives from its own ZipWriter, from the zip and 7z tools and from python's
 * zipfile: member content, times and modes, split sets, archives behind a prefix, wrong passwords,
 * damaged data, end records and stopped extraction. SetUp writes three source files, one
 * repetitive, one pseudorandom and one empty; Peer runs a tool inside the source folder, and
 * ExpectSourceContent checks that the three members read back and that Extract writes the noise
 * file whole. Failures are expected as ZipError, and a stop requested by the progress callback as
 * ZipCancelled.
 */
#include "files/zip/ZipReader.h"
#include "files/zip/ZipError.h"
#include "files/zip/ZipWriter.h"
#include "support/TestEnvironment.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <span>
#include <sys/stat.h>

using namespace kelvo;
using test::RunProcess;

namespace {

class ZipReaderTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("unzip");
    std::string source = folder + "/src";
    SystemTime when = SystemTime(std::chrono::seconds(1765450000));
    std::string noise;

    void SetUp() override {
        // Seed 3 gives the same 200000 bytes on every run, bytes that hardly compress.
        std::mt19937 random(3);
        noise.resize(200000);
        for (char& c : noise)
            c = static_cast<char>(random());
        // 100003 bytes, all but the last three of them 'a'.
        test::WriteFile(source + "/a.txt", std::string(100000, 'a') + "end");
        test::WriteFile(source + "/sub/noise.bin", noise);
        test::WriteFile(source + "/sub/empty", "");
    }
    // Runs a peer in the source folder.
    void Peer(const std::vector<std::string>& args) {
        // env -C makes the source folder the tool's working directory, so "." stores a.txt,
        // sub/noise.bin and sub/empty under those relative names.
        std::vector<std::string> command = {"/usr/bin/env", "-C", source};
        command.insert(command.end(), args.begin(), args.end());
        const test::ProcessResult result = RunProcess(command);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    }
    void ExpectSourceContent(const std::string& archive, const std::string& password = "") {
        ZipReader zip(archive);
        const ZipMember* a = zip.Find("a.txt");
        const ZipMember* n = zip.Find("sub/noise.bin");
        const ZipMember* e = zip.Find("sub/empty");
        // If any member is missing, ASSERT leaves this helper before a null pointer could be
        // dereferenced.
        ASSERT_TRUE(a && n && e) << archive;
        EXPECT_EQ(zip.Read(*a, password), std::string(100000, 'a') + "end");
        EXPECT_EQ(zip.Read(*n, password), noise);
        // A zero-byte member reads back as an empty string.
        EXPECT_EQ(zip.Read(*e, password), "");
        const std::string target = folder + "/out.bin";
        zip.Extract(*n, target, password);
        EXPECT_EQ(test::ReadFile(target), noise);
    }
};

} // namespace

TEST_F(ZipReaderTest, ReadsWhatOurWriterWrote) {
    const std::string archive = folder + "/ours.zip";
    for (const std::string password : {"", "pw"}) {
        {
            ZipWriter zip(archive, password);
            // ZIP64 records are forced although the members are small, so both rounds, with and
            // without a password, take the reader's ZIP64 path.
            zip.ForceZip64ForTesting();
            zip.AddFile(source + "/a.txt", "a.txt", 9);
            zip.AddFile(source + "/sub/noise.bin", "sub/noise.bin", 6);
            zip.AddFile(source + "/sub/empty", "sub/empty", 0);
            zip.AddFolder({"sub/", when, 0755, 0});
            zip.Finish();
        }
        ExpectSourceContent(archive, password);
        ZipReader zip(archive);
        // Three files plus the folder "sub/", in the order they were added.
        ASSERT_EQ(zip.Members().size(), 4u);
        EXPECT_EQ(zip.Members()[0].Encrypted, !password.empty());
        EXPECT_EQ(zip.Members()[3].Name, "sub/");
        EXPECT_TRUE(zip.Members()[3].IsFolder());
        struct stat info {};
        ::stat((source + "/a.txt").c_str(), &info);
        // The source mtime compared at whole seconds, and then its permission bits.
        EXPECT_EQ(zip.Members()[0].Modified, SystemTime(std::chrono::seconds(info.st_mtime)));
        EXPECT_EQ(zip.Members()[0].UnixMode & 0777, info.st_mode & 0777);
    }
}

TEST_F(ZipReaderTest, ReadsArchivesOfInfoZipAnd7Zip) {
    Peer({"/usr/bin/zip", "-q", "-r", folder + "/zip.zip", "."});
    ExpectSourceContent(folder + "/zip.zip");
    // -0 stores the members uncompressed.
    Peer({"/usr/bin/zip", "-q", "-r", "-0", folder + "/stored.zip", "."});
    ExpectSourceContent(folder + "/stored.zip");
    Peer({"/usr/bin/zip", "-q", "-r", "-P", "zip pw", folder + "/crypt.zip", "."});
    ExpectSourceContent(folder + "/crypt.zip", "zip pw");
    // 7z writes a zip at level 5, encrypted with its own password.
    Peer({"/usr/bin/7z", "a", "-tzip", "-mx=5", "-p7z pw", folder + "/7z.zip", "."});
    ExpectSourceContent(folder + "/7z.zip", "7z pw");
}

TEST_F(ZipReaderTest, ReadsSplitSetsOfInfoZip) {
    // About 300000 bytes stored in 65536-byte volumes need at least five volumes, so split.z03
    // exists.
    Peer({"/usr/bin/zip", "-q", "-r", "-0", "-s", "64k", folder + "/split.zip", "."});
    EXPECT_TRUE(test::Exists(folder + "/split.z03")); // the noise spans several volumes
    ExpectSourceContent(folder + "/split.zip");
    Peer({"/usr/bin/zip", "-q", "-r", "-P", "pw", "-s", "64k", folder + "/crypt.zip", "."});
    ExpectSourceContent(folder + "/crypt.zip", "pw");
    ::unlink((folder + "/split.z02").c_str());
    try {
        ZipReader broken(folder + "/split.zip");
        ADD_FAILURE() << "a set without a volume opened";
    } catch (const ZipError& error) {
        EXPECT_NE(std::string(error.what()).find("split.z02"), std::string::npos) << error.what();
    }
}

TEST_F(ZipReaderTest, ReadsAnArchiveBehindAPrefix) {
    Peer({"/usr/bin/zip", "-q", "-r", folder + "/plain.zip", "."});
    // 5000 bytes of 0x7f, none of which can form a zip signature.
    const std::string stub(5000, '\x7f');
    test::WriteFile(folder + "/sfx.zip", stub + test::ReadFile(folder + "/plain.zip"));
    ExpectSourceContent(folder + "/sfx.zip"); // offsets as they were: the prefix is found
    // zip -A rewrites the offsets to count from the start of the whole file.
    Peer({"/usr/bin/zip", "-q", "-A", folder + "/sfx.zip"});
    ExpectSourceContent(folder + "/sfx.zip"); // offsets adjusted for the prefix
}

TEST_F(ZipReaderTest, AWrongPasswordIsToldApart) {
    Peer({"/usr/bin/zip", "-q", "-r", "-P", "right", folder + "/crypt.zip", "."});
    ZipReader zip(folder + "/crypt.zip");
    try {
        zip.Read(*zip.Find("sub/noise.bin"), "wrong");
        FAIL() << "a wrong password must fail";
    } catch (const ZipError& error) {
        EXPECT_NE(std::string(error.what()).find("password"), std::string::npos) << error.what();
    }
    // Extract throws for the wrong password too, and leaves no output file.
    EXPECT_THROW(zip.Extract(*zip.Find("a.txt"), folder + "/out", "wrong"), ZipError);
    EXPECT_FALSE(test::Exists(folder + "/out"));
}

TEST_F(ZipReaderTest, DamagedArchivesRaiseErrors) {
    Peer({"/usr/bin/zip", "-q", "-r", folder + "/good.zip", "."});
    const std::string good = test::ReadFile(folder + "/good.zip");
    struct Case {
        const char* what;
        std::string data;
    };
    std::string flipped = good;
    flipped[200] ^= 0x55; // inside the first member's data
    std::string lying = good;
    const size_t central = lying.find("PK\x01\x02");
    // central + 24 is the uncompressed size field of the first central header; its four
    // little-endian bytes become 1, 0, 0, 0.
    lying[central + 24] = 1; // first member: stated size 1 byte
    lying[central + 25] = lying[central + 26] = lying[central + 27] = 0;
    // A name damaged in either header would put the file elsewhere.
    std::string centralName = good, localName = good;
    // central + 46 is the first name byte of the central header, and 30 the first name byte of the
    // local header at the file's start.
    centralName[central + 46] ^= 0x01;
    localName[30] ^= 0x01;
    const Case cases[] = {
        {"empty", ""},
        {"no archive", std::string(1000, 'x')},
        {"truncated", good.substr(0, good.size() / 2)},
        {"flipped data", flipped},
        {"lying size", lying},
        {"another name in the central directory", centralName},
        {"another name in the member's header", localName},
    };
    // Each case must throw ZipError, either while opening or while reading every member; any other
    // exception escapes the catch and fails the test.
    for (const Case& c : cases) {
        test::WriteFile(folder + "/bad.zip", c.data);
        try {
            ZipReader zip(folder + "/bad.zip");
            for (const ZipMember& member : zip.Members())
                zip.Read(member);
            ADD_FAILURE() << c.what << " read without an error";
        } catch (const ZipError&) {
        }
    }
}

TEST(ZipNamesTest, OnlyRelativeNamesInsideTheFolderAreSafe) {
    // Relative names pass, even with ".." inside a longer component.
    for (const char* name : {"a.txt", "dir/b", "dir/", "..a", "a..b/c"})
        EXPECT_TRUE(IsSafeMemberName(name)) << name;
    // Refused: empty, absolute, climbing out through "..", containing a backslash, or ending in
    // "..".
    for (const char* name : {"", "/etc/passwd", "../x", "a/../../x", "a\\b", "a/.."})
        EXPECT_FALSE(IsSafeMemberName(name)) << name;
    // A NUL inside the name is refused as well.
    EXPECT_FALSE(IsSafeMemberName(std::string("a\0b", 3)));
}

TEST_F(ZipReaderTest, AStopInsideALargeMemberEndsItAtOnceAndLeavesNothing) {
    // 256 MiB of zeros, deflated to a small archive: a member that takes a
    // while to write out.
    const std::string archive = folder + "/large.zip";
    // Writes 256 blocks of 1 MiB of zero bytes into one deflated member.
    const test::ProcessResult made = test::RunProcess(
        {"/usr/bin/python3", "-c",
         "import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
         " with z.open('big.bin','w',force_zip64=True) as f:\n"
         "  block=bytes(1<<20)\n  for _ in range(256): f.write(block)",
         archive});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ZipReader zip(archive);
    const ZipMember* big = zip.Find("big.bin");
    ASSERT_TRUE(big);
    const std::string target = folder + "/big.bin";
    size_t seen = 0, pieces = 0;
    const auto start = std::chrono::steady_clock::now();
    // The callback gets each piece's byte count; returning false at the third call must stop the
    // extraction with ZipCancelled.
    EXPECT_THROW(zip.Extract(*big, target, {},
                             [&](size_t bytes) {
                                 seen += bytes;
                                 return ++pieces < 3; // stopped at the third piece
                             }),
                 ZipCancelled);
    // The stop takes effect within a second instead of after all 256 MiB are written.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(pieces, 3u);
    EXPECT_GT(seen, 0u);
    EXPECT_LT(seen, size_t{16} << 20) << "progress comes in pieces, not at the end";
    // No entry starting with big.bin, partial or temporary, may remain.
    for (const std::string& name : test::ListFolder(folder))
        EXPECT_EQ(name.rfind("big.bin", 0), std::string::npos) << name << " was left";
    // Unstopped, every piece is told and the file is whole.
    seen = 0;
    zip.Extract(*big, target, {}, [&](size_t bytes) {
        seen += bytes;
        return true;
    });
    // Every piece is reported: the counts sum to 256 << 20 = 268435456 bytes, the member's full
    // size.
    EXPECT_EQ(seen, size_t{256} << 20);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 256 << 20);
    ::unlink(target.c_str());
}

// Modes come from the archive, the special bits never: an archive from
// anywhere must not leave a setuid program behind.
TEST_F(ZipReaderTest, AMemberKeepsItsModeButNoSetuidBit) {
    const std::string archive = folder + "/modes.zip";
    // 0o100640 is a regular file with bits 0640, and 0o104777 adds setuid to 0777; create_system 3
    // marks a Unix mode, kept in the upper 16 bits of external_attr.
    const test::ProcessResult made = RunProcess(
        {"/usr/bin/python3", "-c",
         "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
         "for name,mode in (('plain',0o100640),('setuid',0o104777)):\n"
         "  i=zipfile.ZipInfo(name);i.create_system=3;i.external_attr=mode<<16;z.writestr(i,'x')\n",
         archive});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ZipReader zip(archive);
    for (const auto& [name, mode] : {std::pair<std::string, mode_t>{"plain", 0640},
                                     std::pair<std::string, mode_t>{"setuid", 0777}}) {
        zip.Extract(*zip.Find(name), folder + "/" + name);
        struct stat info {};
        ASSERT_EQ(::stat((folder + "/" + name).c_str(), &info), 0);
        // The 07777 mask includes the setuid, setgid and sticky bits, so the setuid bit must be
        // gone while 0777 remains.
        EXPECT_EQ(info.st_mode & 07777, mode) << name;
    }
}

// Each end record field damaged is refused, naming what is wrong, and
// whatever unzip or 7-Zip refuses of a damaged end is refused too.
TEST_F(ZipReaderTest, EveryEndRecordFieldIsCheckedAsStrictlyAsTheCommonReaders) {
    struct Field {
        const char* name;
        // Offsets are counted back from the file's end, which works because the archive has no
        // comment.
        size_t fromEnd, size; // where it lies, counted from the end of the file
        const char* named;    // in the error
    };
    // 98 bytes are the 56-byte ZIP64 end record, the 20-byte locator and the 22-byte end record;
    // the record's version fields, 86 to 83 from the end, are not listed.
    const Field zip64[] = {
        {"ZIP64 record signature", 98, 4, "ZIP64 end record is missing"},
        {"ZIP64 record length", 94, 8, "length other than its own"},
        {"ZIP64 volume number", 82, 4, "on another volume"},
        {"ZIP64 directory volume", 78, 4, "starts on a volume after the last one"},
        {"ZIP64 members on the volume", 74, 8, "members on the last volume"},
        {"ZIP64 members", 66, 8, "members on the last volume"},
        {"ZIP64 directory size", 58, 8, "central directory"},
        {"ZIP64 directory offset", 50, 8, "places the central directory elsewhere"},
        {"locator signature", 42, 4, "whose locator is missing"},
        {"locator volume", 38, 4, "on another volume"},
        {"locator offset", 34, 8, "locator points elsewhere"},
        {"locator volume count", 26, 4, "volumes, not 1"},
        {"end signature", 22, 4, "end record is missing"},
        {"end volume number", 18, 2, "the number of the last volume"},
        {"end directory volume", 16, 2, "the volume of the central directory"},
        {"end members on the volume", 14, 2, "the members on the last volume"},
        {"end members", 12, 2, "the number of members"},
        {"end directory size", 10, 4, "the size of the central directory"},
        {"end directory offset", 6, 4, "the offset of the central directory"},
        {"end comment length", 2, 2, "comment runs past the end"},
    };
    // Only the upper two bytes of the directory offset, 4 and 3 from the end, are flipped here,
    // and the volume number is not listed.
    const Field plain[] = {
        {"end signature", 22, 4, "end record is missing"},
        {"end directory volume", 16, 2, "starts on a volume after the last one"},
        {"end members on the volume", 14, 2, "members on the last volume"},
        {"end members", 12, 2, "members on the last volume"},
        {"end directory size", 10, 4, "central directory"},
        {"end directory offset", 4, 2, "places the central directory elsewhere"},
        {"end comment length", 2, 2, "comment runs past the end"},
    };
    const std::string archive = folder + "/end.zip", damaged = folder + "/damaged.zip";
    // Answers an empty string when the archive opens and tests cleanly, otherwise the ZipError
    // message.
    const auto refusal = [&](const std::string& data) -> std::string {
        test::WriteFile(damaged, data);
        try {
            ZipReader zip(damaged);
            zip.Test("");
            return {};
        } catch (const ZipError& error) {
            return error.what();
        }
    };
    for (const bool big : {true, false}) {
        {
            ZipWriter writer(archive);
            if (big)
                writer.ForceZip64ForTesting();
            writer.AddData("hello", {"a.txt", when, 0100644, 6});
            writer.AddData("world", {"b/c.txt", when, 0100644, 6});
            writer.Finish();
        }
        const std::string good = test::ReadFile(archive);
        // The undamaged archive must pass first, so each refusal below comes from the flipped
        // byte.
        ASSERT_EQ(refusal(good), "");
        for (const Field& field :
             big ? std::span<const Field>(zip64) : std::span<const Field>(plain))
            for (size_t byte = 0; byte < field.size; ++byte) {
                SCOPED_TRACE(std::string(field.name) + " byte " + std::to_string(byte));
                std::string data = good;
                // Flips bit 0x02 of one byte at a time; for the ZIP64 member count, fromEnd 66 and
                // byte 3 give index size - 63.
                data[good.size() - field.fromEnd + byte] ^= 0x02;
                EXPECT_NE(refusal(data).find(field.named), std::string::npos) << refusal(data);
            }
        // Whatever a peer refuses, of a bit flipped anywhere in the end records.
        for (size_t back = 1; back <= (big ? 98u : 22u); ++back) {
            std::string data = good;
            data[good.size() - back] ^= 0x10;
            const std::string ours = refusal(data);
            const bool unzip = RunProcess({"/usr/bin/unzip", "-tqq", damaged}).exitCode != 0;
            const bool sevenZip = RunProcess({"/usr/bin/7z", "t", damaged}).exitCode != 0;
            EXPECT_TRUE(ours != "" || (!unzip && !sevenZip))
                << back << " bytes from the end: unzip " << unzip << ", 7-Zip " << sevenZip;
        }
    }
}

// 7-Zip keeps times in the NTFS field, and Unix times after 2038 are
// unsigned; a field out of any clock's range is clamped, never overflowed.
TEST_F(ZipReaderTest, TimesComeFromTheNtfsAndUnixFieldsOverTheDosTime) {
    const std::string archive = folder + "/times.zip";
    // ntfs builds an extra field with tag 10, size 32, a reserved word and attribute 1 holding
    // three 64-bit times; unix builds the 0x5455 field with flag 1 and one unsigned 32-bit time.
    const test::ProcessResult made =
        RunProcess({"/usr/bin/python3", "-c",
                    "import struct,sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                    "def ntfs(t): return struct.pack('<HHIHH3Q',10,32,0,1,24,t,t,t)\n"
                    "def unix(t): return struct.pack('<HHBI',0x5455,5,1,t)\n"
                    "for name,extra in (('1975',ntfs(170856000*10**7+116444736000000000)),"
                    "('2099',unix(4083998400)),('huge',ntfs(2**64-1))):\n"
                    "  i=zipfile.ZipInfo(name);i.extra=extra;z.writestr(i,'x')\n",
                    archive});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ZipReader zip(archive);
    const auto seconds = [&](const char* name) {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   zip.Find(name)->Modified.time_since_epoch())
            .count();
    };
    // The value stored for "1975" was 170856000 times 10^7 plus a fixed offset, so the reader must
    // undo both to get back 170856000 seconds.
    EXPECT_EQ(seconds("1975"), 170856000);
    // 4083998400 is above 2147483647, so it comes out right only when read as unsigned.
    EXPECT_EQ(seconds("2099"), 4083998400);
    EXPECT_GT(seconds("huge"), 4083998400) << "clamped to the clock's last day";
    // Even clamped, the time is marked exact.
    EXPECT_TRUE(zip.Find("huge")->ExactTime);
}
