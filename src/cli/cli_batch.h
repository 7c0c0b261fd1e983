#pragma once

#include <QString>
#include <functional>

#include "cli/cli_io.h"
#include "cli/stop_signals.h"
#include "link/port_names.h"
#include "session/production_run.h"

namespace halvernp::cli {

// Where and how a transaction talks to the pager.
struct LinkOptions {
    PortChoice port;
    int retries = 0;
    QString tracePath;
    bool replaceTrace = false;  // --force: an existing trace file is replaced
};

// Runs work with the session attached to the port, with the gauge on a
// terminal and the trace when asked for; the port is opened as asked. Afterwards the port is let
// go, and after an open that failed the hint for it follows the port-busy message. False when the
// trace file cannot be written (nothing was run then).
bool onPort(CliSession& cli, const LinkOptions& options, PortOpening opening,
            const std::function<void()>& work);

// The device a port's path leads to through any links
// (/dev/serial/by-id/...); the path itself when it leads nowhere.
std::string deviceBehind(const std::string& path);

// program --batch: a production run on the port from the session's codeplug,
// one line on standard output for each pager and the totals at the end. The
// exit status: kExitOk when every pager was programmed (at least one),
// kExitFailure otherwise.
int runBatch(CliSession& cli, const LinkOptions& options, const ProductionSettings& settings);

}  // namespace halvernp::cli
