/*
 * Ends the user's session or powers the machine off by calling logind over D-Bus. Each call opens
 * its own connection, to the system bus or to the address given. Both calls refuse whenever
 * KELVOBACKUP_NO_POWER holds any text.
 */
#include "platform/posix/LogindSessionControl.h"
#include "platform/posix/LogindBus.h"

#include "platform/Environment.h"

#include <unistd.h>

namespace kelvo {

namespace {

// The object of the session logind knows for this process.
std::string OwnSessionPath(LogindBus& bus) {
    sd_bus_message* reply = nullptr;
    const char* path = nullptr;
    std::string result;
    // Asks logind for the session of this process by its pid; on any failure the result stays
    // empty.
    if (bus.Call(kLogindPath, kLogindManager, "GetSessionByPID", &reply, "u",
                 static_cast<uint32_t>(::getpid())) &&
        sd_bus_message_read(reply, "o", &path) >= 0 && path)
        result = path;
    sd_bus_message_unref(reply);
    return result;
}

} // namespace

bool PowerActionsDisabled() {
    return !EnvironmentValue("KELVOBACKUP_NO_POWER").empty();
}

LogindSessionControl::LogindSessionControl(std::string busAddress)
    : busAddress_(std::move(busAddress)) {}

bool LogindSessionControl::LogOff() {
    if (PowerActionsDisabled())
        return false;
    LogindBus bus(busAddress_);
    if (!bus.get())
        return false;
    const std::string id = EnvironmentValue("XDG_SESSION_ID");
    // The session id from the environment is tried first; only without it is the session looked up
    // by pid.
    if (!id.empty())
        return bus.Call(kLogindPath, kLogindManager, "TerminateSession", nullptr, "s", id.c_str());
    const std::string path = OwnSessionPath(bus);
    return !path.empty() && bus.Call(path.c_str(), kLogindSession, "Terminate", nullptr, "");
}

bool LogindSessionControl::PowerOff() {
    if (PowerActionsDisabled())
        return false;
    LogindBus bus(busAddress_);
    // The false argument turns off logind's interactive authorization.
    return bus.get() && bus.Call(kLogindPath, kLogindManager, "PowerOff", nullptr, "b", 0);
}

SessionControl& TheSessionControl() {
    static LogindSessionControl control;
    return control;
}

} // namespace kelvo
