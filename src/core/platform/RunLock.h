#pragma once

#include "platform/ExclusiveLock.h"

#include <string>

namespace kelvo {

// Held while a task runs, so that one task never runs twice at once, not even
// from two processes (the desktop program and the command line). The lock is
// a file beside the task file.
class RunLock {
public:
    // Raises an error naming the task when another run holds it.
    RunLock(const std::string& taskFile, const std::string& taskName)
        : lock_(taskFile + ".lock", "Cannot lock the task " + taskName,
                "The task " + taskName + " is running already") {}
    // Whether the task's last run was killed before it ended.
    bool LastRunKilled() const { return lock_.LeftByAnEndedHolder(); }
    // This run did not clear up after the killed one: the next run is told.
    void PassOnKilledMark() { lock_.KeepEndedMark(); }

private:
    ExclusiveLock lock_;
};

} // namespace kelvo
