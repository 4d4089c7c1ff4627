#pragma once

#include "platform/ExclusiveLock.h"

namespace kelvo {

class TBackups;

// One scheduler per installation and user: the window's and the command
// line's take this lock beside the project file, and a second one refuses to
// start, since two would start every task twice.
class SchedulerLock {
public:
    explicit SchedulerLock(const TBackups& registry);

private:
    ExclusiveLock lock_;
};

} // namespace kelvo
