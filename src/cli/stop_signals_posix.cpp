#include <signal.h>
#include <unistd.h>

#include "cli/stop_signal_line.h"
#include "cli/stop_signals.h"

namespace halvernp::cli {

namespace {

AcknowledgementLine acknowledgementLine;

void requestStop(int) {
    requestStopFlag();
    if (acknowledgementLine.size > 0) {
        // write() is safe in a handler; a terminal that has gone (SIGHUP) just
        // refuses it.
        const ssize_t ignored =
            ::write(STDERR_FILENO, acknowledgementLine.text, acknowledgementLine.size);
        (void)ignored;
    }
}

}  // namespace

bool catchStopSignals(const char* acknowledgement) {
    composeAcknowledgement(acknowledgementLine, acknowledgement, ::isatty(STDERR_FILENO) != 0,
                           "\n");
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
