#include "Interrupt.h"

#include <atomic>
#include <csignal>

namespace kelvo::cli {

namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) {
    interrupted = true;
}

} // namespace

void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A terminal or a remote session that closes stops the work the same way,
    // so that nothing half-made (a decrypted archive) is left behind.
    ::sigaction(SIGHUP, &action, nullptr);
}

bool Interrupted() {
    return interrupted;
}

} // namespace kelvo::cli
