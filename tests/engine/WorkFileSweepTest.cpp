/*
 * Checks that starting a backup run sweeps stale work files out of the temporary folder. Named
 * builds a work file name from a base name, kWorkMark, the writer's process id and "-0". The test
 * writes one file whose writer has ended, one written by this live process, one ordinary file and
 * one fresh file of an ended writer. It backdates all but the fresh one by an hour, runs a real
 * backup task until idle, and checks which files are left.
 */
#include "engine/WorkFileSweep.h"

#include "app/Options.h"
#include "engine/Backup.h"
#include "log/MessageTable.h"
#include "platform/AutostartEntry.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"
#include "util/PathText.h"
#include "util/WorkName.h"

#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvo;

namespace {

// A process id that no process has any more.
pid_t EndedProcess() {
    // The child exits at once and is reaped, so the returned id belongs to a process that has
    // ended.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::string Named(const std::string& folder, const std::string& name, pid_t writer) {
    return folder + "/" + name + std::string(kWorkMark) + "-" + std::to_string(writer) + "-0";
}

} // namespace

TEST(WorkFileSweepTest, WorkFilesOfEndedProcessesGoAtTheStartOfARun) {
    const std::string tasks = test::MakeTempFolder("tasks") + "/";
    const std::string source = test::MakeTempFolder("source");
    test::WriteFile(source + "/a.txt", "alpha");
    TOptions options(test::MakeTempFolder("options"), "ann", TheAutostartEntry());
    options.TemporaryPath = test::MakeTempFolder("temporary");
    const std::string work = WithoutTrailingSlash(options.GetTemporaryFolder());
    const std::string orphan = Named(work, "Set.zip", EndedProcess());
    const std::string live = Named(work, "Set.zip", ::getpid());
    const std::string other = work + "/notes.txt";
    const std::string recent = Named(work, "Other.zip", EndedProcess());
    // utimensat sets both access and modification time an hour back. Only recent keeps the current
    // time.
    for (const std::string& path : {orphan, live, other, recent}) {
        test::WriteFile(path, "decrypted bytes");
        if (path != recent) {
            const timespec old[2] = {{std::time(nullptr) - 3600, 0},
                                     {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        }
    }

    TaskEnvironment environment{tasks, {}, &SystemClock(), &options};
    TBackup entry(tasks, "Docs", environment);
    KBT& task = entry.Task();
    task.FGeneral.Type = 0;
    task.FGeneral.ArchiveFolderName = "Set";
    task.FDestination.Folder.SetPath(test::MakeTempFolder("backup"));
    task.FSource.Folders.push_back(std::make_unique<TDir>(1));
    task.FSource.Folders.back()->SetPath(source);
    test::QuietRunHost host;
    entry.Engine().SetHost(&host);
    // StartRun works in the background, so WaitIdle is needed before the files are checked.
    entry.StartRun();
    entry.Engine().WaitIdle();

    EXPECT_FALSE(test::Exists(orphan)) << "its writer is gone";
    EXPECT_TRUE(test::Exists(live)) << "a live process may still be writing it";
    EXPECT_TRUE(test::Exists(other)) << "not a work file";
    EXPECT_TRUE(test::Exists(recent)) << "written to a moment ago: maybe by another machine";
    // A second sweep finds nothing more to remove: the live and recent files are still left out.
    EXPECT_EQ(RemoveOrphanedWorkFiles(work), 0u);
}
