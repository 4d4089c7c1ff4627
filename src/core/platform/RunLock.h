#pragma once

#include "platform/ExclusiveLock.h"

#include <string>
#include <vector>

namespace kelvo {

// What a run that never ended had begun to write: the token of its work
// names and the folders below which it wrote them.
struct KilledRun {
    std::string Token;
    std::vector<std::string> Folders;
};

// Held while a task runs, so that one task never runs twice at once, not even
// from two processes (the desktop program and the command line). The lock is
// a file beside the task file; while held it is the run's journal of where
// it writes work files, so that the run after a killed one removes those
// and nothing else.
class RunLock {
public:
    // Raises an error naming the task when another run holds it.
    RunLock(const std::string& taskFile, const std::string& taskName);
    // Whether the task's last run was killed before it ended.
    bool LastRunKilled() const { return lock_.LeftByAnEndedHolder(); }
    // This run did not clear up after the killed one: the next run is told.
    void PassOnKilledMark() { lock_.KeepEndedMark(); }

    // Notes, before the run writes there, a folder below which it makes work
    // files.
    void CoverFolder(const std::string& folder);
    // The killed runs' journals, oldest first.
    std::vector<KilledRun> KilledRuns() const;
    // What the killed runs left is gone.
    void ForgetKilledRuns() { lock_.ForgetLeftText(); }

private:
    ExclusiveLock lock_;
    std::vector<std::string> covered_;
};

} // namespace kelvo
