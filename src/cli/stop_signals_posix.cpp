#include "cli/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace halvernp::cli {

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Written by the handler, set before the handlers are: a line of its own,
// starting over a gauge being drawn on a terminal.
char acknowledgementLine[128];
std::size_t acknowledgementSize = 0;

void requestStop(int) {
    stopRequested = true;
    if (acknowledgementSize > 0) {
        // write() is safe in a handler; a terminal that has gone (SIGHUP) just
        // refuses it.
        const ssize_t ignored = ::write(STDERR_FILENO, acknowledgementLine, acknowledgementSize);
        (void)ignored;
    }
}

}  // namespace

const std::atomic<bool>& stopSignal() {
    return stopRequested;
}

bool catchStopSignals(const char* acknowledgement) {
    acknowledgementSize = 0;
    if (acknowledgement != nullptr) {
        const char* start = ::isatty(STDERR_FILENO) != 0 ? "\r" : "";
        const std::size_t size = std::strlen(start) + std::strlen(acknowledgement) + 1;
        if (size < sizeof acknowledgementLine) {
            std::strcpy(acknowledgementLine, start);
            std::strcat(acknowledgementLine, acknowledgement);
            std::strcat(acknowledgementLine, "\n");
            acknowledgementSize = size;
        }
    }
    struct sigaction action {};
    action.sa_handler = requestStop;
    // System calls the handler interrupts are restarted.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        if (sigaction(signal, &action, nullptr) != 0)
            return false;
    return true;
}

}  // namespace halvernp::cli
