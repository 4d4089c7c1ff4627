/*
 * Runs a callback before the system shuts down, holding a logind delay inhibitor until the
 * callback is done. The constructor starts a thread that connects to the bus, subscribes to
 * PrepareForShutdown and takes the delay lock. When the signal says shutdown is starting, the
 * thread calls onEnding_ and then closes the lock so shutdown can go on. The destructor sets
 * ending_ and joins the thread, which can take up to a fifth of a second.
 */
#include "platform/ShutdownWatch.h"
#include "platform/posix/LogindBus.h"

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace kelvo {

namespace {

class LogindShutdownWatch : public ShutdownWatch {
public:
    // thread_ is declared last, so it starts only after every other member is built.
    LogindShutdownWatch(std::function<void()> onEnding, std::string busAddress)
        : onEnding_(std::move(onEnding)), address_(std::move(busAddress)),
          thread_(&LogindShutdownWatch::Loop, this) {}

    ~LogindShutdownWatch() override {
        ending_ = true;
        thread_.join();
    }

private:
    void Loop() {
        LogindBus bus(address_);
        if (!bus.get())
            return;
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal(bus.get(), &slot, kLogindService, kLogindPath, kLogindManager,
                                "PrepareForShutdown", &LogindShutdownWatch::OnSignal, this) < 0)
            return;
        Inhibit(bus);
        while (!ending_) {
            // Dispatches every queued message; OnSignal runs inside these calls on this thread, so
            // announced_ needs no atomic.
            while (sd_bus_process(bus.get(), nullptr) > 0) {
            }
            if (announced_) {
                announced_ = false;
                onEnding_();
                // The lock closes only after onEnding_ returns, so shutdown waits for the
                // callback.
                Release();
            }
            sd_bus_wait(bus.get(), 200000); // looks at ending_ five times a second
        }
        Release();
        sd_bus_slot_unref(slot);
    }

    void Inhibit(LogindBus& bus) {
        sd_bus_message* reply = nullptr;
        int fd = -1;
        if (bus.Call(kLogindPath, kLogindManager, "Inhibit", &reply, "ssss", "shutdown",
                     "Kelvo Backup", "Runs the tasks planned for the end of the session",
                     "delay") &&
            sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0)
            inhibitor_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3); // the reply owns fd
        sd_bus_message_unref(reply);
    }

    void Release() {
        if (inhibitor_ >= 0)
            ::close(inhibitor_);
        inhibitor_ = -1;
    }

    static int OnSignal(sd_bus_message* message, void* self, sd_bus_error*) {
        int starting = 0;
        // The signal carries true before a shutdown and false when one was called off; only true
        // counts.
        if (sd_bus_message_read(message, "b", &starting) >= 0 && starting)
            static_cast<LogindShutdownWatch*>(self)->announced_ = true;
        return 0;
    }

    std::function<void()> onEnding_;
    std::string address_;
    std::atomic<bool> ending_{false};
    bool announced_ = false;
    int inhibitor_ = -1;
    std::thread thread_;
};

} // namespace

std::unique_ptr<ShutdownWatch> WatchForShutdown(std::function<void()> onEnding,
                                                std::string busAddress) {
    return std::make_unique<LogindShutdownWatch>(std::move(onEnding), std::move(busAddress));
}

} // namespace kelvo
