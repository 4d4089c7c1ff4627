/*
 * Builds archives with ZipWriter and checks them with outside readers (Python's zipfile, Info-ZIP
 * unzip and 7-Zip) and with ZipReader. Each test gets a fresh fixture: a new temporary folder, the
 * target path A.zip inside it and one fixed timestamp. AddMembers and LargeMixed supply the data,
 * PythonCheck and PeersAccept judge the result. A test adds members, calls Finish, optionally with
 * a ZipProgress, then inspects the archive, the folder listing or what the progress recorded.
 * Several tests lean on scope: a writer destroyed without Finish, or whose Finish threw, must
 * leave the folder as it found it.
 */
#include "files/zip/ZipWriter.h"
#include "files/zip/ZipReader.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

using namespace kelvo;
using test::RunProcess;

namespace {

class ZipWriterTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("zip");
    // Initialized from folder, so it has to stay declared after it; members are initialized in
    // declaration order.
    std::string archive = folder + "/A.zip";
    // A fixed stamp keeps archives comparable across runs and lets the listing's date be checked.
    SystemTime when = SystemTime(std::chrono::seconds(1765450000)); // 11 Dec 2025

    // Members of every kind: compressible, random, empty, non-ASCII, nested, a folder.
    void AddMembers(ZipWriter& zip, int level) {
        // 20000 lines drawn from only 97 distinct numbers, so deflate has a lot to remove.
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += "line " + std::to_string(i % 97) + " of a log that repeats itself\n";
        // Fixed seed: the noise is the same on every call.
        std::mt19937 random(7);
        // 300000 random bytes that deflate can barely shrink, unlike the log above.
        std::string noise(300000, '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        // The braces give name, time, mode (file type bits plus permissions) and compression
        // level.
        zip.AddData(text, {"docs/log.txt", when, 0100644, level});
        zip.AddData(noise, {"docs/noise.bin", when, 0100600, level});
        // Written to disk first because AddFile reads its source from a path when the archive is
        // built.
        test::WriteFile(folder + "/large.bin", LargeMixed()); // read in several chunks
        zip.AddFile(folder + "/large.bin", "docs/large.bin", level);
        zip.AddData("", {"empty.txt", when, 0100644, level});
        zip.AddData("grüße\n", {"Übersicht/Straße.txt", when, 0100644, level});
        // Given without type bits; the listing below expects 40755 and a trailing slash, so the
        // writer marks it as a folder itself.
        zip.AddFolder({"Übersicht/leer", when, 0755, level});
        test::WriteFile(folder + "/on-disk.sh", "#!/bin/sh\necho hi\n");
        ::chmod((folder + "/on-disk.sh").c_str(), 0750);
        // The mode comes from the file, not from the call: the listing expects 100750 and 18 bytes
        // ("#!/bin/sh\n" is 10, "echo hi\n" is 8).
        zip.AddFile(folder + "/on-disk.sh", "bin/on-disk.sh", level);
    }

    // Text and noise over several compression chunks, with a short last one.
    static std::string LargeMixed() {
        // Seed 11 makes every call return the same 3,500,000 bytes, so tests can compare a
        // read-back member with a fresh call.
        std::mt19937 random(11);
        std::string data;
        // Each round adds 2000 short text records and then 50000 random bytes, mixing compressible
        // and incompressible stretches.
        while (data.size() < 3500000) {
            for (int i = 0; i < 2000; ++i)
                data += "record " + std::to_string(random() % 1000) + ";";
            for (int i = 0; i < 50000; ++i)
                data += static_cast<char>(random());
        }
        // Cut to exactly 3,500,000, so the last chunk is a short one.
        data.resize(3500000);
        return data;
    }

    // Lists the fixture folder; tests use it to show no archive, volume or work file was left
    // behind.
    std::vector<std::string> Files() { return test::ListFolder(folder); }

    // Python's zipfile reads every member back and checks them.
    std::string PythonCheck(const std::string& password = "") {
        // The assert only runs testzip without a password; each output line is name, octal mode
        // (upper 16 bits of external_attr), length, first 8 hex digits of the MD5 and the stamp's
        // date.
        const std::string script = R"(
import sys, zipfile, hashlib, random
z = zipfile.ZipFile(sys.argv[1])
pwd = sys.argv[2].encode() if len(sys.argv) > 2 else None
assert z.testzip() is None if pwd is None else True
out = []
for i in z.infolist():
    data = z.read(i, pwd=pwd)
    out.append('%s %o %d %s %s' % (i.filename, i.external_attr >> 16, len(data),
               hashlib.md5(data).hexdigest()[:8], '%04d-%02d-%02d' % i.date_time[:3]))
print('\n'.join(out))
)";
        // Under "python3 -c" sys.argv[1] is the archive, so the password lands in sys.argv[2] only
        // when one is given.
        std::vector<std::string> args = {"/usr/bin/python3", "-c", script, archive};
        if (!password.empty())
            args.push_back(password);
        const test::ProcessResult result = RunProcess(args);
        // EXPECT rather than ASSERT because the function returns a value; the output is returned
        // even on failure.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }

    // Both unzip's and 7-Zip's integrity tests must exit with 0.
    void PeersAccept(const std::string& password = "") {
        std::vector<std::string> unzip = {"/usr/bin/unzip", "-t", "-q"};
        if (!password.empty())
            unzip.insert(unzip.end(), {"-P", password});
        unzip.push_back(archive);
        const test::ProcessResult u = RunProcess(unzip);
        EXPECT_EQ(u.exitCode, 0) << u.out << u.err;
        std::vector<std::string> seven = {"/usr/bin/7z", "t", archive};
        // 7-Zip takes its password glued to the switch, as -p<password>.
        if (!password.empty())
            seven.push_back("-p" + password);
        const test::ProcessResult s = RunProcess(seven);
        EXPECT_EQ(s.exitCode, 0) << s.out << s.err;
    }
};

} // namespace

TEST_F(ZipWriterTest, PeersReadEveryKindOfMemberAtEveryLevel) {
    // One build per level, each overwriting A.zip; 0 stores, 9 compresses hardest.
    for (int level : {0, 1, 6, 9}) {
        {
            // The inner scope destroys the writer before the peers read the archive.
            ZipWriter zip(archive);
            AddMembers(zip, level);
            zip.Finish();
        }
        PeersAccept();
        const std::string listing = PythonCheck();
        EXPECT_NE(listing.find("docs/log.txt 100644 "), std::string::npos) << listing;
        EXPECT_NE(listing.find("docs/noise.bin 100600 300000 "), std::string::npos);
        EXPECT_NE(listing.find("docs/large.bin 100644 3500000 "), std::string::npos);
        EXPECT_NE(listing.find("empty.txt 100644 0 d41d8cd9"), std::string::npos);
        // "grüße\n" is 8 bytes in UTF-8: ü and ß take two each.
        EXPECT_NE(listing.find("Übersicht/Straße.txt 100644 8 "), std::string::npos);
        EXPECT_NE(listing.find("Übersicht/leer/ 40755 0 "), std::string::npos);
        EXPECT_NE(listing.find("bin/on-disk.sh 100750 18 "), std::string::npos);
        // The stamp is 11 December in UTC; a local time zone can move the date to the 10th or
        // 12th, and this prefix matches all three.
        EXPECT_NE(listing.find(" 2025-12-1"), std::string::npos); // local date of the stamp
    }
}

TEST_F(ZipWriterTest, DeflateShrinksTextAndStoreKeepsItAsIs) {
    // 500000 repeated bytes: level 6 must bring them under 5000 bytes, level 0 must keep all of
    // them plus headers.
    std::string text(500000, 'a');
    {
        ZipWriter zip(archive);
        zip.AddData(text, {"a.txt", when, 0100644, 6});
        zip.Finish();
    }
    struct stat info {};
    ASSERT_EQ(::stat(archive.c_str(), &info), 0);
    EXPECT_LT(info.st_size, 5000);
    {
        ZipWriter zip(archive);
        zip.AddData(text, {"a.txt", when, 0100644, 0});
        zip.Finish();
    }
    ASSERT_EQ(::stat(archive.c_str(), &info), 0);
    EXPECT_GT(info.st_size, 500000);
}

TEST_F(ZipWriterTest, AZipPasswordIsNeededToReadTheMembers) {
    {
        ZipWriter zip(archive, "s3cret pw");
        AddMembers(zip, 6);
        zip.Finish();
    }
    PeersAccept("s3cret pw");
    EXPECT_NE(PythonCheck("s3cret pw").find("docs/noise.bin 100600 300000"), std::string::npos);
    // A wrong password must make unzip's test fail, showing the members really are encrypted.
    const test::ProcessResult wrong =
        RunProcess({"/usr/bin/unzip", "-t", "-q", "-P", "wrong", archive});
    EXPECT_NE(wrong.exitCode, 0);
}

TEST_F(ZipWriterTest, Zip64RecordsAreReadByEveryPeer) {
    {
        ZipWriter zip(archive, "pw");
        // With the switch set, the small members here must still pass every peer, with a password
        // too.
        zip.ForceZip64ForTesting();
        AddMembers(zip, 6);
        zip.Finish();
    }
    PeersAccept("pw");
    EXPECT_NE(PythonCheck("pw").find("docs/log.txt 100644 "), std::string::npos);
}

TEST_F(ZipWriterTest, MoreThan65535MembersGetAZip64End) {
    {
        ZipWriter zip(archive);
        // 70000 members exceed the 65535 a classic end record's 16-bit count can hold; level 0
        // keeps the build quick.
        for (int i = 0; i < 70000; ++i)
            zip.AddData(std::to_string(i), {"m/" + std::to_string(i), when, 0100644, 0});
        zip.Finish();
    }
    const test::ProcessResult count = RunProcess(
        {"/usr/bin/python3", "-c",
         "import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
         "print(len(z.infolist()), z.read('m/69999'))",
         archive});
    // The count and the last member's bytes, as Python prints them.
    EXPECT_EQ(count.out, "70000 b'69999'\n") << count.err;
    const test::ProcessResult u = RunProcess({"/usr/bin/unzip", "-t", "-q", archive});
    EXPECT_EQ(u.exitCode, 0) << u.out << u.err;
}

TEST_F(ZipWriterTest, AnUnfinishedOrFailedArchiveLeavesNothingBehind) {
    {
        ZipWriter zip(archive);
        // The writer goes out of scope without Finish: neither an archive nor a work file may
        // remain.
        zip.AddData("x", {"x.txt", when, 0100644, 6});
    }
    EXPECT_TRUE(Files().empty());
    test::WriteFile(archive, "the previous archive");
    {
        ZipWriter zip(archive);
        zip.AddData(LargeMixed(), {"big.bin", when, 0100644, 6});
        // A folder given as a file source makes Finish fail, after the large member has already
        // been written.
        zip.AddFile(folder, "a-folder-cannot-be-read", 6);
        EXPECT_THROW(zip.Finish(), ZipError);
    }
    // The failed build must not have replaced the archive that was there.
    EXPECT_EQ(test::ReadFile(archive), "the previous archive");
    EXPECT_EQ(Files(), std::vector<std::string>{"A.zip"});
}

namespace {

// Records every callback; StopRequested turns true once stopAfter members have started, and
// SIZE_MAX means never.
struct RecordingProgress : ZipProgress {
    std::vector<std::string> started, skipped;
    std::vector<int> percents;
    uint64_t bytes = 0;
    size_t stopAfter = SIZE_MAX;
    void MemberStarted(const std::string& name) override { started.push_back(name); }
    void Advanced(uint64_t step, int percent) override {
        bytes += step;
        percents.push_back(percent);
    }
    void Skipped(const std::string& source, const std::string& reason) override {
        skipped.push_back(source + ": " + reason);
    }
    bool StopRequested() override { return started.size() >= stopAfter; }
};

} // namespace

TEST_F(ZipWriterTest, ProgressRunsToAHundredAndAMissingFileIsSkipped) {
    test::WriteFile(folder + "/there.txt", std::string(1000, 't'));
    RecordingProgress progress;
    {
        ZipWriter zip(archive);
        test::WriteFile(folder + "/large.bin", LargeMixed());
        // Only the large file needs several chunks, which gives more than three progress reports.
        zip.AddFile(folder + "/large.bin", "large.bin", 6);
        // This path does not exist: it is skipped and reported, not an error.
        zip.AddFile(folder + "/missing.txt", "missing.txt", 6);
        zip.AddFile(folder + "/there.txt", "there.txt", 6);
        const ZipResult result = zip.Finish(&progress);
        // Two members, and 3,500,000 + 1000 = 3,501,000 original bytes; the missing file counts in
        // neither.
        EXPECT_EQ(result.Members, 2u);
        EXPECT_EQ(result.Original, 3501000u);
        EXPECT_EQ(result.Volumes, std::vector<std::string>{archive});
    }
    EXPECT_EQ(progress.started, (std::vector<std::string>{"large.bin", "there.txt"}));
    ASSERT_EQ(progress.skipped.size(), 1u);
    // The reason carries the system's text for a missing file.
    EXPECT_NE(progress.skipped[0].find("missing.txt: No such file"), std::string::npos);
    EXPECT_EQ(progress.bytes, 3501000u);
    // Percents never go back and end at exactly 100.
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
    EXPECT_GT(progress.percents.size(), 3u); // the large member reports per chunk
    EXPECT_EQ(progress.percents.back(), 100);
    PeersAccept();
}

TEST_F(ZipWriterTest, AStopEndsTheBuildWithItsCodeAndLeavesThePreviousArchive) {
    test::WriteFile(archive, "the previous archive");
    RecordingProgress progress;
    // The stop is asked as soon as the first member has started, so the second never starts.
    progress.stopAfter = 1;
    // Not scoped: the checks below run while the writer is still alive, so the cancel itself must
    // have cleaned up.
    ZipWriter zip(archive);
    zip.AddData(LargeMixed(), {"large.bin", when, 0100644, 6});
    zip.AddData("second", {"second.txt", when, 0100644, 6});
    try {
        zip.Finish(&progress);
        ADD_FAILURE() << "the build went on";
    } catch (const ZipCancelled& stop) {
        // The cancellation carries the code 10120.
        EXPECT_EQ(stop.Code(), 10120);
    }
    EXPECT_EQ(progress.started.size(), 1u);
    EXPECT_EQ(test::ReadFile(archive), "the previous archive");
    EXPECT_EQ(Files(), std::vector<std::string>{"A.zip"});
}

TEST_F(ZipWriterTest, TheBytesDoNotDependOnTheNumberOfThreads) {
    test::WriteFile(folder + "/large.bin", LargeMixed());
    std::string first;
    // 1, 2 and 5 threads must give byte-identical archives.
    for (unsigned threads : {1u, 2u, 5u}) {
        ZipWriterSettings settings;
        settings.Threads = threads;
        ZipWriter zip(archive, settings);
        zip.AddFile(folder + "/large.bin", "large.bin", 6);
        for (int i = 0; i < 50; ++i)
            zip.AddData(std::string(i * 1000, 'a' + i % 26), {std::to_string(i), when, 0100644, 6});
        zip.Finish();
        const std::string bytes = test::ReadFile(archive);
        // An archive is never empty, so the first round's bytes become the reference.
        if (first.empty())
            first = bytes;
        EXPECT_TRUE(bytes == first) << threads << " threads";
    }
}

// Info-ZIP's join (zip -s 0) of this Debian release garbles members that span
// more than two volumes, its own sets' as well, and the local names of
// encrypted UTF-8 members (also when it copies an unsplit archive); 7-Zip
// reads any set as it is.
TEST_F(ZipWriterTest, SplitVolumesAreReadByThePeers) {
    // Every combination of no password or "pw" with volumes of 256 KiB and 2 MiB.
    for (const std::string password : {"", "pw"}) {
        for (uint64_t volume : {256u << 10, 2u << 20}) {
            SCOPED_TRACE("password \"" + password + "\", volume " + std::to_string(volume));
            // Leftovers A.z01 to A.z20 from a longer earlier set; i below 10 gets the zero, giving
            // A.z01 to A.z09.
            for (int i = 1; i <= 20; ++i) // an earlier, longer set
                test::WriteFile(folder + (i < 10 ? "/A.z0" : "/A.z") + std::to_string(i), "old");
            ZipWriterSettings settings;
            settings.Password = password;
            settings.VolumeSize = volume;
            ZipWriter zip(archive, settings);
            AddMembers(zip, 1);
            const ZipResult result = zip.Finish();
            // The set ends with the .zip and begins at .z01, and no volume may be larger than the
            // size asked for.
            ASSERT_GE(result.Volumes.size(), 2u);
            EXPECT_EQ(result.Volumes.back(), archive);
            EXPECT_EQ(result.Volumes.front(), folder + "/A.z01");
            uint64_t total = 0;
            for (const std::string& name : result.Volumes) {
                struct stat info {};
                ASSERT_EQ(::stat(name.c_str(), &info), 0) << name;
                EXPECT_LE(static_cast<uint64_t>(info.st_size), volume);
                total += static_cast<uint64_t>(info.st_size);
            }
            // The volumes add up to the size the result reports.
            EXPECT_EQ(total, result.ArchiveSize);
            // Besides the volumes the folder holds only large.bin and on-disk.sh from AddMembers,
            // so every stale volume beyond the new set was removed.
            EXPECT_EQ(Files().size(), result.Volumes.size() + 2) << "stale volumes are gone";
            std::vector<std::string> seven = {"/usr/bin/7z", "t", archive};
            if (!password.empty())
                seven.push_back("-p" + password);
            const test::ProcessResult s = RunProcess(seven);
            EXPECT_EQ(s.exitCode, 0) << s.out << s.err;
            ZipReader set(archive); // our reader takes the set as it is
            EXPECT_EQ(set.Read(*set.Find("docs/large.bin"), password), LargeMixed());
            // Info-ZIP's join is tried only on the case the note above leaves to it: two volumes,
            // no password.
            if (result.Volumes.size() == 2 && password.empty()) {
                const std::string joined = folder + "/J.zip";
                const test::ProcessResult join =
                    RunProcess({"/usr/bin/env", "LC_ALL=C.UTF-8", "/usr/bin/zip", "-q", "-s", "0",
                                archive, "--out", joined});
                ASSERT_EQ(join.exitCode, 0) << join.out << join.err;
                std::vector<std::string> unzip = {"/usr/bin/unzip", "-t", "-q"};
                if (!password.empty())
                    unzip.insert(unzip.end(), {"-P", password});
                unzip.push_back(joined);
                const test::ProcessResult u = RunProcess(unzip);
                EXPECT_EQ(u.exitCode, 0) << u.out << u.err;
                ::unlink(joined.c_str());
            }
            // Removes this set before the next round plants its stale volumes again.
            for (const std::string& name : result.Volumes)
                ::unlink(name.c_str());
        }
    }
}

TEST_F(ZipWriterTest, RawCopiesKeepTheStoredBytesOfAnotherArchive) {
    const std::string base = folder + "/base.zip";
    test::WriteFile(folder + "/src/log.txt", LargeMixed());
    for (const std::string password : {"", "pw"}) {
        // zip runs inside src so the member is named plain log.txt.
        std::vector<std::string> command = {"/usr/bin/env", "-C", folder + "/src", "/usr/bin/zip",
                                            "-q"};
        if (!password.empty())
            command.insert(command.end(), {"-P", password});
        command.insert(command.end(), {base, "log.txt"});
        ASSERT_EQ(RunProcess(command).exitCode, 0);
        // Members()[0] is the single member zip just wrote.
        const ZipReader from(base);
        const ZipMember& stored = from.Members().at(0);
        {
            // The writer gets the same password as the base, so the copied encrypted bytes still
            // decrypt.
            ZipWriter zip(archive, password);
            zip.AddRaw(from, stored);
            zip.AddData("new", {"new.txt", when, 0100644, 6});
            zip.Finish();
        }
        const ZipReader copy(archive);
        const ZipMember* copied = copy.Find("log.txt");
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->Crc, stored.Crc);
        // Same CRC and the same compressed bytes: the member was copied as stored, not
        // recompressed.
        EXPECT_EQ(copy.ReadRaw(*copied, 0, copied->CompressedSize),
                  from.ReadRaw(stored, 0, stored.CompressedSize));
        EXPECT_EQ(copy.Read(*copied, password), LargeMixed());
        PeersAccept(password);
        ::unlink(base.c_str());
    }
}

TEST_F(ZipWriterTest, AStopInsideOneLargeMemberIsAnsweredAtOnce) {
    // A gigabyte member would take its time; a sparse quarter shows the same.
    const std::string large = folder + "/large.bin";
    test::WriteFile(large, "");
    // Extending an empty file to 256 MiB makes a sparse file, quick to create and read as zeros.
    ASSERT_EQ(::truncate(large.c_str(), off_t{256} << 20), 0);
    struct StopInside : ZipProgress {
        int pieces = 0;
        uint64_t bytes = 0;
        std::chrono::steady_clock::time_point asked{};
        // Counts the pieces and marks the time of the third, after which StopRequested turns true.
        void Advanced(uint64_t step, int) override {
            bytes += step;
            if (++pieces == 3)
                asked = std::chrono::steady_clock::now();
        }
        bool StopRequested() override { return pieces >= 3; }
    } progress;
    ZipWriter zip(archive);
    zip.AddFile(large, "large.bin", 6);
    EXPECT_THROW(zip.Finish(&progress), ZipCancelled);
    // The cancel must arrive within a second of the third piece.
    EXPECT_LT(std::chrono::steady_clock::now() - progress.asked, std::chrono::seconds(1));
    // Exactly three pieces: no further progress after the stop was seen.
    EXPECT_EQ(progress.pieces, 3) << "progress comes per piece of the member";
    // Under 16 MiB read, far short of the whole 256 MiB.
    EXPECT_LT(progress.bytes, uint64_t{16} << 20);
    EXPECT_EQ(Files(), std::vector<std::string>{"large.bin"}) << "no archive, no work file";
}

// A file that changes while it is read: shrunk, grown or rewritten in place
// after its first piece. The member holds one whole version of it, read
// again, or none at all, said so, when it keeps changing.
TEST_F(ZipWriterTest, AFileChangingWhileReadIsReadAgainOrLeftOutNeverMixed) {
    const std::string path = folder + "/changing.bin";
    // settled has the same size as first, so the in-place overwrite changes content but not
    // length.
    const std::string first = LargeMixed(), settled(first.size(), 's');
    auto append = [&](const std::string& tail) {
        // The temporary stream appends and closes at the end of the statement.
        std::ofstream(path, std::ios::binary | std::ios::app) << tail;
    };
    auto overwrite = [&](const std::string& data) { // in place: same file, same size
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << data;
    };
    struct Change {
        const char* name;
        std::function<void()> apply;
        // shrunk truncates to 1,000,000 bytes, grown appends "tail", rewritten overwrites in
        // place; always changes the file on three reads in a row and expects no member.
        std::string expected; // what the member holds; empty: no member
        int times;            // how many reads change it
    } changes[] = {
        {"shrunk", [&] { ::truncate(path.c_str(), 1000000); }, first.substr(0, 1000000), 1},
        {"grown", [&] { append("tail"); }, first + "tail", 1},
        {"rewritten", [&] { overwrite(settled); }, settled, 1},
        {"always", [&] { append("x"); }, "", 3},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        test::WriteFile(path, first);
        int changed = 0;
        // The hook is global: it fires after the first kChunkSize bytes of this file and applies
        // the change at most times times.
        SetZipReadHook([&](const std::string& source, uint64_t read) {
            if (source == path && read == ZipPipeline::kChunkSize && changed < change.times) {
                ++changed;
                change.apply();
            }
        });
        RecordingProgress progress;
        ZipWriter zip(archive);
        zip.AddData("before", {"before.txt", when, 0100644, 6});
        zip.AddFile(path, "changing.bin", 6);
        zip.AddData("after", {"after.txt", when, 0100644, 6});
        const ZipResult result = zip.Finish(&progress);
        // Cleared here so later rounds and tests run without it.
        SetZipReadHook({});
        ZipReader reader(archive);
        std::vector<std::string> names;
        for (const ZipMember& member : reader.Members())
            names.push_back(member.Name);
        // An empty expectation means the file was left out and reported, with its neighbours still
        // in the archive.
        if (change.expected.empty()) {
            EXPECT_EQ(names, (std::vector<std::string>{"before.txt", "after.txt"}));
            ASSERT_EQ(progress.skipped.size(), 1u);
            EXPECT_NE(progress.skipped[0].find("changed while it was read"), std::string::npos)
                << progress.skipped[0];
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{"before.txt", "changing.bin", "after.txt"}));
            // Whatever version is kept, it is one whole version, never a mix of before and after.
            EXPECT_EQ(reader.Read(reader.Members()[1]), change.expected);
            EXPECT_TRUE(progress.skipped.empty());
        }
        // The reported count matches the members actually present.
        EXPECT_EQ(result.Members, names.size());
        PeersAccept();
    }
}
