#include "cli/cli_batch.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <string>

#include "link/ioprocess.h"
#include "session/session.h"

namespace halvernp::cli {

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifdef _WIN32
// Ctrl+C and Ctrl+Break ask for the stop. Closing the console window (or
// logging off) ends the process as soon as this handler returns, so it holds
// the process for the few seconds Windows grants: a run that reaches its
// stop meanwhile ends on its own.
BOOL WINAPI requestStop(DWORD event) {
    stopRequested = true;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(4500);
    return TRUE;
}
#else
void requestStop(int) {
    stopRequested = true;
}
#endif

void printLine(const std::string& text) {
    printOutput(text + "\n");
}

}  // namespace

const std::atomic<bool>& stopSignal() {
    return stopRequested;
}

bool catchStopSignals() {
#ifdef _WIN32
    return SetConsoleCtrlHandler(requestStop, TRUE) != 0;
#else
    struct sigaction action {};
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
#endif
}

int runBatch(CliSession& cli, const LinkOptions& options, const ProductionSettings& settings) {
    if (!catchStopSignals()) {
        printError("Cannot catch SIGINT and SIGTERM.");
        return kExitFailure;
    }
    ProductionTotals totals;
    bool opened = false;
    const bool ran = onPort(cli, options, true, [&] {
        opened = cli.session.link()->opened();
        if (!opened)
            return;
        printError("Waiting for pagers on " + options.port.displayName +
                   "; Ctrl+C ends the run between two pagers.");
        ProductionRun run(cli.session, stopSignal());
        totals = run.run(settings, [&](const PagerReport& report) {
            printLine(pagerLine(report));
            // Each pager has the protocol-error box answered as the first.
            cli.io.retriesLeft = options.retries;
        });
    });
    if (!ran || !opened)
        return kExitFailure;
    if (const std::string end = runEndText(totals.end); !end.empty())
        printLine(end);
    printLine(totalsLine(totals));
    return totals.ok() ? kExitOk : kExitFailure;
}

}  // namespace halvernp::cli
