#pragma once

#include <cstdint>

namespace kelvo {

class EndpointHost;
class TDebug;

// What an entry of a file tree and its endpoints know of the task they
// belong to: its log, the run it is in, and where it writes to.
class TaskLink {
public:
    virtual ~TaskLink() = default;
    virtual TDebug& Log() = 0;
    // The run the task is in, for its endpoints; none between runs.
    virtual EndpointHost* RunHostOf() const = 0;
    // The destination's kind (local, LAN, FTP, ...).
    virtual int64_t DestinationKind() const = 0;
};

} // namespace kelvo
