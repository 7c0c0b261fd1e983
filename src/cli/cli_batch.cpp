#include "cli/cli_batch.h"

#include <string>

#include "link/ioprocess.h"
#include "session/session.h"

namespace halvernp::cli {

namespace {

void printLine(const std::string& text) {
    printOutput(text + "\n");
}

}  // namespace

int runBatch(CliSession& cli, const LinkOptions& options, const ProductionSettings& settings) {
    if (!catchStopSignals(kStoppingAfterThisPager)) {
        printError(kCannotCatchSignals);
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
        totals = run.run(
            settings,
            [&](const PagerReport& report) {
                printLine(pagerLine(report));
                // Each pager has the protocol-error box answered as the first.
                cli.io.retriesLeft = options.retries;
            },
            [&](PortNotice notice) {
                printError(
                    portNoticeLine(notice, options.port.displayName, options.port.devicePath));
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
