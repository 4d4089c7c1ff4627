// A run killed in the middle of its work: the backup it replaces stays
// good, and the next run finds no stale lock and leaves no work file.

#include "Faults.h"
#include "TaskSpec.h"
#include "support/FtpServer.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Every file below a folder as "relative path=hash of its content".
std::map<std::string, size_t> Fingerprints(const std::string& folder,
                                           const std::string& prefix = "") {
    std::map<std::string, size_t> prints;
    for (const std::string& name : ListFolder(folder)) {
        const std::string path = folder + "/" + name;
        struct stat info {};
        ::lstat(path.c_str(), &info);
        if (S_ISDIR(info.st_mode))
            prints.merge(Fingerprints(path, prefix + name + "/"));
        else
            prints[prefix + name] = std::hash<std::string>{}(ReadFile(path));
    }
    return prints;
}

bool HasWorkFile(const std::map<std::string, size_t>& prints) {
    for (const auto& [path, print] : prints)
        if (path.find(".kelvo-part") != std::string::npos)
            return true;
    return false;
}

bool HasWorkFileBelow(const std::string& folder) {
    return HasWorkFile(Fingerprints(folder));
}

// The names alone, for folders whose files are large.
bool WorkFileBelow(const std::string& folder) {
    for (const std::string& name : ListFolder(folder)) {
        if (name.find(".kelvo-part") != std::string::npos)
            return true;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && WorkFileBelow(path))
            return true;
    }
    return false;
}

class KilledRunTest : public CliRunTest {
protected:
    // A stacked task of this form.
    TaskSpec StackedSpec(const std::string& name, int dtype, int purge) {
        TaskSpec spec = Spec();
        spec.name = name;
        spec.set = name + "Set";
        spec.dtype = dtype;
        spec.setCollision = "stack";
        spec.purge = purge;
        return spec;
    }
    // The task file as it was before its last run named its set: the name
    // of that set.
    std::string ForgetLastSet(const std::string& task) {
        std::string text = ReadFile(TaskFile(task));
        const size_t last = text.rfind("<stack>");
        EXPECT_NE(last, std::string::npos) << text;
        const size_t end = text.find("</stack>", last) + 8;
        const std::string name = text.substr(last + 7, end - 8 - last - 7);
        text.erase(last, end - last);
        WriteFile(TaskFile(task), text);
        return name;
    }
    void WriteSource(unsigned seed) {
        for (int i = 0; i < 24; ++i) {
            const std::string path = source + "/big" + std::to_string(i) + ".bin";
            WriteFile(path, Noise(4 << 20, seed + i));
            SetTime(path, kSomeTime + seed); // each version clearly newer than the last
        }
    }
};

} // namespace

TEST_F(KilledRunTest, AKilledRunCostsNoBackupAndTheNextRunEndsClean) {
    struct Form {
        const char* name;
        int dtype;
        const char* security;
        const char* setCollision;
        bool sync, ftp;
    } forms[] = {
        {"Plain", 0, "", "replace", false, false},  {"Stacked", 0, "", "stack", false, false},
        {"Zip", 1, "", "replace", false, false},    {"Aes", 3, "AES", "replace", false, false},
        {"Sync", 0, "", "replace", true, false},    {"FtpZip", 1, "", "replace", false, true},
        {"FtpStacked", 0, "", "stack", false, true}};
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    FtpServer server(served, true, 48 << 20); // slow enough to be caught uploading
    unsigned seed = 1;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        TaskSpec spec = Spec();
        spec.name = form.name;
        spec.dtype = form.dtype;
        spec.security = form.security;
        spec.password = *form.security ? "secret" : "";
        spec.setCollision = form.setCollision;
        spec.purge = 5;
        spec.destination = MakeTempFolder(std::string("killed") + form.name);
        if (form.ftp)
            OnFtpServer(spec, server.Port(), "pw");
        // Where the backup lands, as a folder of this machine.
        const std::string stored = form.ftp ? served + "/base" : spec.destination;
        if (form.sync)
            spec.edits = {{"<Type bCount=\"0\" rCount=\"0\">0</Type>",
                           "<Type bCount=\"0\" rCount=\"0\">1</Type>"},
                          {"<SyncType></SyncType>", "<SyncType>mirror</SyncType>"}};
        WriteSource(seed += 100);
        Import(spec);
        ASSERT_EQ(Run(spec.name).exitCode, 0);
        auto before = Fingerprints(stored);
        const auto old = Fingerprints(source);

        // Killed while it writes; a run that ended first proves nothing and
        // is tried again with other data.
        bool killed = false;
        for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
            WriteSource(seed += 100);
            BackgroundRun run(home, spec.name);
            WaitFor(
                [&] { return run.Ended() || WorkFileBelow(stored) || WorkFileBelow(temporary); },
                std::chrono::seconds(30));
            run.Signal(SIGKILL);
            killed = run.Wait() == 128 + SIGKILL;
            if (!killed) // it ended first: its whole backup is the one to keep
                before = Fingerprints(stored);
        }
        ASSERT_TRUE(killed) << "every run ended before it could be killed";
        const auto fresh = Fingerprints(source);

        // What was there before is whole: each copy old or new, never half.
        const auto after = Fingerprints(stored);
        for (const auto& [path, print] : before) {
            const auto now = after.find(path);
            const bool replacedOneByOne =
                form.dtype == 0 && std::string(form.setCollision) == "replace";
            if (replacedOneByOne && path.ends_with(".kbv")) {
                EXPECT_EQ(now, after.end()) << "no record vouches for a mix of old and new copies";
                continue;
            }
            ASSERT_NE(now, after.end()) << "lost: " << path;
            const auto copied = fresh.find(path.substr(path.rfind('/') + 1));
            if (now->second != print && replacedOneByOne && copied != fresh.end()) {
                EXPECT_EQ(now->second, copied->second) << path;  // a whole new copy
            } else if (path.find(".kbt") == std::string::npos) { // the task file is no data
                EXPECT_EQ(now->second, print) << path;
            }
        }

        // The next run: no stale lock, no work file left anywhere.
        const ProcessResult next = Run(spec.name);
        EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
        EXPECT_FALSE(HasWorkFileBelow(stored));
        EXPECT_FALSE(HasWorkFileBelow(source));
        EXPECT_EQ(ListFolder(temporary), std::vector<std::string>{}) << "left in the work folder";
        if (form.sync) {
            EXPECT_EQ(Fingerprints(stored), fresh);
            continue;
        }
        const std::string restored = MakeTempFolder(std::string("restored") + form.name);
        const ProcessResult restore = Cli({"restore", spec.name, "--to", restored});
        EXPECT_EQ(restore.exitCode, 0) << restore.out << restore.err;
        EXPECT_EQ(Fingerprints(restored + source), fresh);
        EXPECT_NE(fresh, old);
    }
}

TEST_F(KilledRunTest, AKilledRestoreLeavesNoHalfFileAfterTheNextRestore) {
    for (const int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        spec.name = "Back" + std::to_string(dtype);
        spec.dtype = dtype;
        spec.quality = 0;
        spec.destination = MakeTempFolder("restorable");
        WriteSource(7);
        Import(spec);
        ASSERT_EQ(Run(spec.name).exitCode, 0);
        const auto fresh = Fingerprints(source);
        const std::string restored = MakeTempFolder("halfway");
        bool killed = false;
        for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
            // Each attempt starts empty: kept files would leave nothing to catch.
            RunProcess({"/bin/rm", "-rf", restored});
            ::mkdir(restored.c_str(), 0700);
            ChildProcess run({KELVO_CLI, "--home", home, "restore", spec.name, "--to", restored,
                              "--no-original-path"},
                             {{"XDG_CONFIG_HOME", home + "/config"}});
            WaitFor([&] { return run.Ended() || WorkFileBelow(restored); },
                    std::chrono::seconds(30));
            run.Signal(SIGKILL);
            killed = run.Wait() == 128 + SIGKILL && WorkFileBelow(restored);
        }
        ASSERT_TRUE(killed) << "every restore ended before it could be caught writing";
        const ProcessResult again = Cli(
            {"restore", spec.name, "--to", restored, "--no-original-path", "--overwrite", "all"});
        EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
        EXPECT_FALSE(WorkFileBelow(restored));
        EXPECT_EQ(Fingerprints(restored + "/" + source.substr(source.rfind('/') + 1)), fresh);
    }
}

// A stacked run killed after its set took its name, before the task file
// listed it: the next run in the same minute takes another name, and the
// set left is listed and purged like the others.
TEST_F(KilledRunTest, ASetNamedByAKilledRunIsListedAndBlocksNoRun) {
    for (const int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = StackedSpec("Stacked" + std::to_string(dtype), dtype, 3);
        spec.destination = MakeTempFolder("stacks");
        Import(spec);
        ASSERT_EQ(Run(spec.name).exitCode, 0);
        ASSERT_EQ(Run(spec.name).exitCode, 0);
        const std::string orphan = ForgetLastSet(spec.name);
        // A set of another task whose name only begins like this one's stays.
        ::mkdir((spec.destination + "/" + spec.set + " Old").c_str(), 0755);

        for (int run = 0; run < 3; ++run) {
            const ProcessResult result = Run(spec.name);
            ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        }
        const std::string log = Cli({"log", spec.name}).out;
        EXPECT_NE(log.find("left complete by a run that did not end, is listed again"),
                  std::string::npos)
            << log;
        // Three stacked sets kept, the orphan purged as the oldest of them.
        const std::string sets = Cli({"sets", spec.name}).out;
        EXPECT_EQ(sets.find(orphan + "\t"), std::string::npos) << sets;
        size_t stacked = 0;
        for (const std::string& name : ListFolder(spec.destination))
            stacked += name.rfind(spec.set + " ", 0) == 0 && name != spec.set + " Old";
        EXPECT_EQ(stacked, 3u);
        EXPECT_TRUE(Exists(spec.destination + "/" + spec.set + " Old"));
    }
}

// The same on an FTP server: the set left there takes no name from the next
// run of the same minute, and is listed again.
TEST_F(KilledRunTest, ASetNamedOnAServerByAKilledRunBlocksNoRun) {
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    FtpServer server(served);
    for (const int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = StackedSpec("Remote" + std::to_string(dtype), dtype, 5);
        OnFtpServer(spec, server.Port(), "pw");
        Import(spec);
        ASSERT_EQ(Run(spec.name).exitCode, 0);
        ASSERT_EQ(Run(spec.name).exitCode, 0);
        const std::string orphan = ForgetLastSet(spec.name);
        const ProcessResult next = Run(spec.name);
        EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
        const std::string sets = Cli({"sets", spec.name}).out;
        EXPECT_NE(sets.find(orphan + "\t"), std::string::npos) << sets;
        EXPECT_NE(Cli({"log", spec.name}).out.find("is listed again"), std::string::npos);
    }
}
