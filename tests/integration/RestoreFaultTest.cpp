/*
 * Damages a finished backup in chosen ways and checks that the restore reports an error naming the
 * file and the reason, still brings back what the damage spares and leaves no part files behind.
 * The zip helpers find a member's central record and its data by fixed ZIP header offsets, so a
 * case can flip or rewrite bytes of one member through Patch, which reads, edits and rewrites the
 * archive. The fixture adds a 1 MiB file so that size fields and split volumes have something to
 * cover. Further tests cover a wrong zip password, a disk that runs out of inodes, a restore with
 * nothing in it, a missing registry export, and chosen folders checked against the run's record.
 */
#include "Faults.h"
#include "TaskSpec.h"
#include "platform/posix/FileRegistryStore.h"
#include "support/TestEnvironment.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Reads four bytes at an offset through memcpy, which needs no alignment. The caller keeps the
// offset at least four bytes short of the end.
uint32_t U32(const std::string& data, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, data.data() + at, 4);
    return value;
}

uint16_t U16(const std::string& data, size_t at) {
    uint16_t value = 0;
    std::memcpy(&value, data.data() + at, 2);
    return value;
}

// The central directory record of the member whose name ends with suffix.
size_t CentralRecord(const std::string& zip, const std::string& suffix) {
    // Each central directory record starts with PK\1\2. The name begins 46 bytes in, its length is
    // the 16-bit field at offset 28, and the search resumes four bytes on to reach the next
    // record.
    for (size_t at = zip.find("PK\1\2"); at != std::string::npos; at = zip.find("PK\1\2", at + 4)) {
        const std::string name = zip.substr(at + 46, U16(zip, at + 28));
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return at;
    }
    // With no match the test is marked failed and 0 is returned, so the caller can go on.
    ADD_FAILURE() << "no member " << suffix;
    return 0;
}

// Where the data of that member begins.
size_t MemberData(const std::string& zip, const std::string& suffix) {
    // Offset 42 of the central record holds the local header's offset. That header has 30 fixed
    // bytes followed by the name and the extra field, whose lengths lie at 26 and 28. Example: a
    // header at 100 with a 12-byte name and no extra field puts the data at 142.
    const size_t local = U32(zip, CentralRecord(zip, suffix) + 42);
    return local + 30 + U16(zip, local + 26) + U16(zip, local + 28);
}

// A restore that cannot put back what it meant to is an error that names
// the file and the reason, and the rest of the backup still comes back.
class RestoreFaultTest : public CliRunTest {
protected:
    void SetUp() override {
        CliRunTest::SetUp();
        // 1 << 20 bytes make large.bin a mebibyte, enough that a split at 300000 bytes writes the
        // DocsSet.z02 volume that one case deletes.
        WriteFile(source + "/large.bin", Noise(1 << 20, 7));
    }
    ProcessResult Restore(std::vector<std::string> args) {
        args.insert(args.begin(), {"restore", "Docs"});
        return Cli(args);
    }
    std::string Archive() { return destination + "/DocsSet.zip"; }
    void Patch(const std::function<void(std::string&)>& change) {
        std::string zip = ReadFile(Archive());
        change(zip);
        WriteFile(Archive(), zip);
    }
    void Wipe() {
        // Empties the source, so a restore must recreate each file and folder, and any leftover
        // would show.
        RunProcess({"/bin/rm", "-rf", source});
        ::mkdir(source.c_str(), 0755);
    }
};

} // namespace

TEST_F(RestoreFaultTest, DamagedOrMissingBackupsAreErrorsNamingTheFileAndTheReason) {
    // says is looked for in stdout and stderr together.
    struct Case {
        const char* name;
        int dtype;
        int64_t split;
        std::function<void()> damage;
        const char* says;
        bool othersBack; // the files the damage spares come back
    };
    const std::vector<Case> cases = {
        {"a flipped byte", 1, 0,
         [this] { Patch([](std::string& zip) { zip[MemberData(zip, "/a.txt") + 2] ^= 0x20; }); },
         "/a.txt (The member", true},
        {"data longer than its header says", 1, 0,
         [this] {
             Patch([](std::string& zip) {
                 const size_t record = CentralRecord(zip, "/large.bin");
                 // Writes 1000 into large.bin's uncompressed size field in its central record
                 // (offset 24), far below what its data holds.
                 const uint32_t smaller = 1000;
                 std::memcpy(zip.data() + record + 24, &smaller, 4);
             });
         },
         "is larger than stated", true},
        {"a truncated archive", 1, 0, [this] { ::truncate(Archive().c_str(), 5000); }, "damaged",
         false},
        {"a missing archive", 1, 0, [this] { ::unlink(Archive().c_str()); }, "is not there", false},
        {"a missing volume", 1, 300000,
         [this] { ::unlink((destination + "/DocsSet.z02").c_str()); }, "DocsSet.z02", false},
        {"a missing set of plain copies", 0, 0,
         [this] {
             RunProcess({"/bin/rm", "-rf", destination + "/DocsSet"});
         },
         "is not there", false},
        {"a missing folder of plain copies", 0, 0,
         [this] {
             // Stored("DocsSet") is the copy of the source folder inside the set, as the later
             // paths show. The set folder itself stays.
             RunProcess({"/bin/rm", "-rf", Stored("DocsSet")});
         },
         "The backup holds no copy of", false},
        {"a plain copy cut short", 0, 0,
         [this] { ::truncate((Stored("DocsSet") + "/Sub/b.txt").c_str(), 2); },
         "/Sub/b.txt (its copy ", true},
        {"a deleted plain copy", 0, 0,
         [this] { ::unlink((Stored("DocsSet") + "/Sub/b.txt").c_str()); },
         "/Sub/b.txt (its copy is missing from the backup", true},
    };
    // Each case starts over with an empty destination and no task file, so Import writes the
    // case's form and a sound run comes before the damage.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskSpec spec = Spec();
        spec.dtype = c.dtype;
        spec.quality = 0;
        spec.split = c.split;
        RunProcess({"/bin/rm", "-rf", destination});
        ::mkdir(destination.c_str(), 0755);
        ::unlink(TaskFile("Docs").c_str());
        Import(spec);
        ASSERT_EQ(Run("Docs").exitCode, 0);
        c.damage();
        // large.bin is kept before Wipe because its content is noise. The other files are
        // rewritten below with the sample's known texts.
        const std::string large = ReadFile(source + "/large.bin");
        Wipe();
        const ProcessResult run = Restore({});
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
        EXPECT_EQ(run.out.find("finished successfully"), std::string::npos);
        // Only damage that spares Sub/c.doc expects it back, which shows the restore goes on past
        // the failed file.
        if (c.othersBack) {
            EXPECT_EQ(ReadFile(source + "/Sub/c.doc"), "gamma");
        }
        // No name carrying .kelvo-part may remain in the source listing after a failed restore.
        for (const std::string& name : ListFolder(source))
            EXPECT_EQ(name.find(".kelvo-part"), std::string::npos) << name;
        WriteFile(source + "/a.txt", "alpha");
        WriteFile(source + "/large.bin", large);
        ::mkdir((source + "/Sub").c_str(), 0755);
        WriteFile(source + "/Sub/b.txt", "beta");
        WriteFile(source + "/Sub/c.doc", "gamma");
    }
}

TEST_F(RestoreFaultTest, AWrongZipPasswordIsOneErrorAndWritesNothing) {
    TaskSpec spec = Spec();
    spec.dtype = 1;
    spec.security = "Zip";
    spec.password = "secret";
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    Wipe();
    // Without the stored password the restore asks, and takes what it is given.
    std::string text = ReadFile(TaskFile("Docs"));
    // " password=\"" is 11 characters, so at + 11 is the first character of the value and end is
    // its closing quote. Joining the two halves leaves password="".
    const size_t at = text.find(" password=\""), end = text.find('"', at + 11);
    ASSERT_NE(at, std::string::npos);
    WriteFile(TaskFile("Docs"), text.substr(0, at + 11) + text.substr(end));
    WriteFile(media + "/wrong", "guess\n");
    // First with a wrong password from a file, then with none and no terminal to ask. Each try is
    // one error and creates nothing in the source.
    const std::pair<std::vector<std::string>, std::string> tries[] = {
        {{"--password-file", media + "/wrong"}, "The password does not open the archive "},
        {{}, "No password for the encrypted archive "}};
    for (const auto& [password, says] : tries) {
        const ProcessResult run = Restore(password);
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_NE(run.out.find(says + Archive()), std::string::npos) << run.out;
        EXPECT_TRUE(ListFolder(source).empty()) << "not even an empty tree";
    }
    WriteFile(media + "/right", "secret\n");
    const ProcessResult run = Restore({"--password-file", media + "/right"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile(source + "/Sub/b.txt"), "beta");
}

TEST_F(RestoreFaultTest, ADiskThatFillsDuringTheRestoreIsAnError) {
    const std::string disk = MakeTempFolder("restoredisk");
    // Room for the bytes, not for the files: the space check passes and the
    // disk fills while the restore writes.
    SmallDisk small(disk, "8m,nr_inodes=5");
    if (!small.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    for (int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        spec.dtype = dtype;
        ::unlink(TaskFile("Docs").c_str());
        Import(spec);
        ASSERT_EQ(Run("Docs").exitCode, 0);
        const std::string to = disk + "/to";
        // --no-original-path puts the restored folder directly below to, on the small disk.
        ProcessResult run = Restore({"--to", to, "--no-original-path"});
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_NE(run.out.find("No space left on device"), std::string::npos) << run.out;
        // The full disk must be reported as such, and not as a name that leads out of the restore
        // folder.
        EXPECT_EQ(run.out.find("leads out"), std::string::npos) << "a full disk is no hostile name";
        EXPECT_EQ(run.out.find("finished successfully"), std::string::npos);
        // Clears the partial restore so the next form starts with the disk's inodes free.
        RunProcess({"/bin/rm", "-rf", to});
    }
}

TEST_F(RestoreFaultTest, ARestoreWithNothingToRestoreSaysSo) {
    const std::string empty = MakeTempFolder("nothing");
    TaskSpec spec = Spec();
    spec.folders = {empty};
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const ProcessResult run = Restore({});
    // A backup of an empty folder restores nothing, and that gives exit code 1 with its message
    // instead of success.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("There was nothing to restore"), std::string::npos) << run.out;
    // Registry keys are something to restore, though no file is.
    FileRegistryStore registry(home + "/config/KelvoBackup/registry", MakeTempFolder("system"));
    registry.CreateKey(RegRoot::CurrentUser, "Software\\Kelvo Keys");
    spec.name = "Keys";
    spec.registry = {"HKEY_CURRENT_USER\\Software\\Kelvo Keys"};
    Import(spec);
    ASSERT_EQ(Run("Keys").exitCode, 0);
    // The Keys task holds only the key. Its restore gives exit code 0 and no such message.
    const ProcessResult keys = Cli({"restore", "Keys"});
    EXPECT_EQ(keys.exitCode, 0) << keys.out;
    EXPECT_EQ(keys.out.find("There was nothing to restore"), std::string::npos) << keys.out;
}

TEST_F(RestoreFaultTest, ARegistryExportMissingFromTheBackupIsAnError) {
    FileRegistryStore registry(home + "/config/KelvoBackup/registry", MakeTempFolder("system"));
    registry.CreateKey(RegRoot::CurrentUser, "Software\\Kelvo Test");
    registry.SetValue(RegRoot::CurrentUser, "Software\\Kelvo Test", RegValue::Text("Name", "v"));
    TaskSpec spec = Spec();
    spec.registry = {"HKEY_CURRENT_USER\\Software\\Kelvo Test"};
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    // The run exports the key to Registry.reg in the set and logs the key after "exporting
    // registry:".
    const std::string exported = destination + "/DocsSet/Registry.reg";
    ASSERT_TRUE(Exists(exported));
    const std::string log = ReadFile(home + "/Tasks/Docs.log");
    const size_t line = log.find("exporting registry:");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.find("HKEY_CURRENT_USER\\Software\\Kelvo Test", line), std::string::npos);
    ::unlink(exported.c_str());
    // --overwrite all keeps the restore from asking about the files that are still in place.
    const ProcessResult run = Restore({"--overwrite", "all"});
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_NE(run.out.find("The registry keys cannot be restored: " + exported + " is missing."),
              std::string::npos)
        << run.out;
}

// A restore of chosen folders knows from the run's record what their set
// lost as well.
TEST_F(RestoreFaultTest, AChosenFolderWhoseSetLostACopyIsNotRestoredAsASuccess) {
    Import(Spec());
    ASSERT_EQ(Run("Docs").exitCode, 0);
    ::unlink((Stored("DocsSet") + "/Sub/b.txt").c_str());
    const std::string to = MakeTempFolder("restored");
    const ProcessResult run = Restore({source + "/Sub", "--to", to});
    // The error names the target path and the missing copy, while c.doc of the same folder is
    // still written.
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.out.find(to + source + "/Sub/b.txt (its copy is missing from the backup: " +
                           Stored("DocsSet") + "/Sub/b.txt)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(ReadFile(to + source + "/Sub/c.doc"), "gamma");
    EXPECT_EQ(Restore({source + "/a.txt", "--to", to}).exitCode, 0) << "a sound entry is sound";

    // A copy of its size but another time comes back, and that is said.
    SetTime(Stored("DocsSet") + "/Sub/c.doc", kSomeTime);
    const std::string later = MakeTempFolder("later");
    const ProcessResult retimed = Restore({source + "/Sub/c.doc", "--to", later});
    EXPECT_EQ(retimed.exitCode, 1) << retimed.out;
    EXPECT_NE(retimed.out.find("has another time than its run wrote"), std::string::npos);
    EXPECT_EQ(ReadFile(later + source + "/Sub/c.doc"), "gamma");

    // A damaged copy is never put over the good file it stands for.
    ::truncate((Stored("DocsSet") + "/a.txt").c_str(), 2);
    const ProcessResult damaged = Restore({source + "/a.txt", "--overwrite", "all"});
    EXPECT_EQ(damaged.exitCode, 2) << damaged.out;
    EXPECT_NE(damaged.out.find("is 2 bytes; its run wrote 5"), std::string::npos) << damaged.out;
    EXPECT_EQ(ReadFile(source + "/a.txt"), "alpha");

    // Without the record what the set lost cannot be told: not a plain success.
    ::unlink((destination + "/DocsSet/DocsSet.kbv").c_str());
    const ProcessResult unknown = Restore({source + "/Sub", "--to", MakeTempFolder("again")});
    EXPECT_EQ(unknown.exitCode, 1) << unknown.out;
    EXPECT_NE(unknown.out.find("has no record of what its run wrote"), std::string::npos)
        << unknown.out;
}
