#pragma once

#include <string>
#include <systemd/sd-bus.h>

namespace kelvo {

inline constexpr const char* kLogindService = "org.freedesktop.login1";
inline constexpr const char* kLogindPath = "/org/freedesktop/login1";
inline constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
inline constexpr const char* kLogindSession = "org.freedesktop.login1.Session";

// A connection to the bus logind is on: the system bus, or the bus at an
// address (tests use a private bus with a fake logind).
class LogindBus {
public:
    explicit LogindBus(const std::string& address) {
        if (address.empty()) {
            if (sd_bus_open_system(&bus_) < 0)
                bus_ = nullptr;
            return;
        }
        if (sd_bus_new(&bus_) < 0) {
            bus_ = nullptr;
            return;
        }
        if (sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
            sd_bus_start(bus_) < 0) {
            sd_bus_unref(bus_);
            bus_ = nullptr;
        }
    }
    ~LogindBus() { sd_bus_flush_close_unref(bus_); }
    LogindBus(const LogindBus&) = delete;
    LogindBus& operator=(const LogindBus&) = delete;
    sd_bus* get() const { return bus_; }

    // Calls a method whose arguments are given by types and the values after it.
    template <typename... Args>
    bool Call(const char* path, const char* interface, const char* method, sd_bus_message** reply,
              const char* types, Args... args) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int result = sd_bus_call_method(bus_, kLogindService, path, interface, method, &error,
                                              reply, types, args...);
        sd_bus_error_free(&error);
        return result >= 0;
    }

private:
    sd_bus* bus_ = nullptr;
};

} // namespace kelvo
