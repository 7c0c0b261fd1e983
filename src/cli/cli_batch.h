#pragma once

#include <QString>
#include <atomic>
#include <functional>

#include "cli/cli_io.h"
#include "link/port_names.h"
#include "session/production_run.h"

namespace halvernp::cli {

// Where and how a transaction talks to the pager.
struct LinkOptions {
    PortChoice port;
    int retries = 0;
    QString tracePath;
};

// Runs work with the session attached to the port, with the gauge on a
// terminal and the trace when asked for; the port is opened at once when
// asked. Afterwards the port is let go, and after an open that failed the
// hint for it follows the port-busy message. False when the trace file
// cannot be written (nothing was run then).
bool onPort(CliSession& cli, const LinkOptions& options, bool openNow,
            const std::function<void()>& work);

// Set by SIGINT and SIGTERM (on Windows by Ctrl+C, Ctrl+Break and the closing
// of the console) once catchStopSignals has run.
const std::atomic<bool>& stopSignal();
// The handlers only set the flag; system calls they interrupt are restarted.
bool catchStopSignals();

// program --batch: a production run on the port from the session's codeplug,
// one line on standard output for each pager and the totals at the end. The
// exit status: kExitOk when every pager was programmed (at least one),
// kExitFailure otherwise.
int runBatch(CliSession& cli, const LinkOptions& options, const ProductionSettings& settings);

}  // namespace halvernp::cli
