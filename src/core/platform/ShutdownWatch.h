#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kelvo {

// Hears of the end of the session before it happens: while it lives it holds
// a "delay" inhibitor of the session manager; when the shut-down or log-off
// is announced, onEnding runs on the watch's own thread and the inhibitor is
// let go when it returns, so that the system goes on.
class ShutdownWatch {
public:
    virtual ~ShutdownWatch() = default;
};

// On the system bus, or on the bus at busAddress (tests use a private bus);
// without a session manager the watch hears nothing.
std::unique_ptr<ShutdownWatch> WatchForShutdown(std::function<void()> onEnding,
                                                std::string busAddress = {});

} // namespace kelvo
