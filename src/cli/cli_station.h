#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "link/port_names.h"
#include "session/assignments.h"
#include "session/production_run.h"

namespace halvernp::cli {

// The ports of a station: each --port resolved, none named twice. Nothing
// (with the reason) otherwise.
std::optional<std::vector<PortChoice>> stationPorts(const QStringList& names, QString& error);

// What every port of a station programs: the codeplug file and the NAME=VALUE
// settings typed after it, with the answers to the boxes.
struct StationSetup {
    std::string in;
    std::vector<Assignment> assignments;
    std::vector<PortChoice> ports;
    int retries = 0;
    bool answerYes = false;
};

// program --batch with several ports: a production run on each port at once,
// all taking their addresses from the template session's codeplug (stepped
// and, with -o, saved before each write begins). One line per pager on
// standard output, naming its port, and the totals at the end; on standard
// error one line per port that is redrawn in place on a terminal, or a line
// for each change of a port otherwise. A port that cannot be opened is
// reported and left out. The exit status: kExitOk when every pager was
// programmed (at least one) and no port was left out, kExitFailure otherwise.
int runStation(CliSession& templateSession, const StationSetup& setup,
               const ProductionSettings& settings);

}  // namespace halvernp::cli
