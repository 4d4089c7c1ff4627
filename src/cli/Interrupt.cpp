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
    // A terminal or a remote session that closes stops the work as Ctrl+C
    // does, so that nothing half-made (a decrypted archive) is left behind.
    // A signal the caller chose to ignore (nohup) stays ignored.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

bool Interrupted() {
    return interrupted;
}

} // namespace kelvo::cli
