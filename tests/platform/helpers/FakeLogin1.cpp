// A stand-in for systemd-logind on a private bus: answers the calls the
// program makes and appends each one to a record file. It switches nothing off.
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Path of the record file, taken from the second command-line argument before any call is served.
const char* gRecord = nullptr;
constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_31"; // session "1"

void Record(const std::string& line) {
    // The file is opened and closed for each line, so every entry is on disk at once for the test
    // to read; if it cannot be opened, the call still succeeds but is not recorded.
    if (FILE* file = std::fopen(gRecord, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

int TerminateSession(sd_bus_message* m, void*, sd_bus_error*) {
    const char* id = nullptr;
    sd_bus_message_read(m, "s", &id);
    // A missing string argument is recorded as an empty id.
    Record(std::string("TerminateSession ") + (id ? id : ""));
    return sd_bus_reply_method_return(m, "");
}

int PowerOff(sd_bus_message* m, void*, sd_bus_error*) {
    int interactive = 0;
    sd_bus_message_read(m, "b", &interactive);
    Record(std::string("PowerOff ") + (interactive ? "true" : "false"));
    return sd_bus_reply_method_return(m, "");
}

// A delay inhibitor: the caller gets the write end of a pipe; its closing is
// the release. Shortly after, the shut-down is announced.
int gInhibitor = -1;
std::chrono::steady_clock::time_point gAnnounceAt{};
bool gAnnounce = false;

int Inhibit(sd_bus_message* m, void*, sd_bus_error*) {
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    // Only the first and the last argument, what is inhibited and the mode, go into the record.
    sd_bus_message_read(m, "ssss", &what, &who, &why, &mode);
    Record(std::string("Inhibit ") + (what ? what : "") + " " + (mode ? mode : ""));
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    // The read end stays here and is made non-blocking, so Announce can poll it without stalling
    // the bus loop.
    gInhibitor = ends[0];
    ::fcntl(gInhibitor, F_SETFL, O_NONBLOCK);
    gAnnounce = true;
    // The shutdown signal goes out 300 ms after the inhibitor is taken.
    gAnnounceAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    const int result = sd_bus_reply_method_return(m, "h", ends[1]);
    ::close(ends[1]);
    return result;
}

void Announce(sd_bus* bus) {
    // Sends PrepareForShutdown once, after the time set by Inhibit has passed.
    if (gAnnounce && std::chrono::steady_clock::now() >= gAnnounceAt) {
        gAnnounce = false;
        Record("PrepareForShutdown true");
        sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForShutdown", "b", 1);
    }
    char byte;
    // read returns 0 only at end-of-file; while the caller still holds the write end, the call
    // fails with no data instead.
    if (gInhibitor >= 0 && ::read(gInhibitor, &byte, 1) == 0) {
        Record("released");
        ::close(gInhibitor);
        gInhibitor = -1;
    }
}

int GetSessionByPID(sd_bus_message* m, void*, sd_bus_error*) {
    // Every caller gets the same session object, whatever process id it sends.
    return sd_bus_reply_method_return(m, "o", kSessionPath);
}

int Terminate(sd_bus_message* m, void*, sd_bus_error*) {
    // Records which session object the call was made on.
    Record(std::string("Session.Terminate ") + sd_bus_message_get_path(m));
    return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("TerminateSession", "s", "", TerminateSession, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PowerOff", "b", "", PowerOff, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSessionByPID", "u", "o", GetSessionByPID, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("PrepareForShutdown", "b", 0),
    SD_BUS_VTABLE_END};

const sd_bus_vtable kSession[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Terminate", "", "", Terminate, SD_BUS_VTABLE_UNPRIVILEGED), SD_BUS_VTABLE_END};

} // namespace

// Takes the bus address and the record path. A wrong argument count exits with 64, a failed
// connection with 1, and a failed registration or name request with 2.
int main(int argc, char** argv) {
    if (argc != 3)
        return 64;
    gRecord = argv[2];
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, argv[1]) < 0 ||
        sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0)
        return 1;
    if (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", kManager, nullptr) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, kSessionPath, "org.freedesktop.login1.Session",
                                 kSession, nullptr) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0)
        return 2;
    // Printed only after the name is owned, so the test may start calling as soon as it reads this
    // line.
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        int processed;
        // Handles every queued message before the timed work, then waits at most 50 ms, so
        // Announce runs often even when there is no traffic.
        while ((processed = sd_bus_process(bus, nullptr)) > 0) {
        }
        if (processed < 0)
            break;
        Announce(bus);
        if (sd_bus_wait(bus, 50000) < 0)
            break;
    }
    return 0;
}
