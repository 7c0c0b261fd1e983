#include "cli/cli_batch.h"

#include <QFileInfo>

#include <string>

#include "link/ioprocess.h"
#include "session/session.h"

namespace halvernp::cli {

std::string deviceBehind(const std::string& path) {
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical.toStdString();
}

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
    const bool ran = onPort(cli, options, PortOpening::Now, [&] {
        opened = cli.session.link()->opened();
        if (!opened)
            return;
        printError("Waiting for pagers on " + options.port.displayName +
                   "; Ctrl+C ends the run between two pagers.");
        // The device behind a link (/dev/serial/by-id/...) is named as it
        // was while the port was there: once the cable is pulled the link is
        // gone.
        std::string device = deviceBehind(options.port.devicePath);
        ProductionRun run(cli.session, stopSignal());
        totals = run.run(
            settings,
            [&](const PagerReport& report) {
                printLine(pagerLine(report));
                // Each pager has the protocol-error box answered as the first.
                cli.io.retriesLeft = options.retries;
            },
            [&](PortNotice notice) {
                if (notice == PortNotice::Back)
                    device = deviceBehind(options.port.devicePath);
                printError(portNoticeLine(notice, options.port.displayName, device));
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
