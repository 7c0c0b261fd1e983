#include "cli/cli_io.h"
#include "cli/commands.h"
#include "cli/port_report.h"
#include "link/port_names.h"

namespace halvernp::cli {

int runPorts(const QStringList& args) {
    if (!args.isEmpty())
        return usageError("unexpected argument " + args.first(), verbUsage("ports"));
    // The same mapping as read and program use: HalvernP.ports, else
    // /dev/ttyUSB(n-1).
    const std::string overridesFile = portOverridesFile();
    const PortReport report = buildPortReport(PortOverrides::load(overridesFile),
                                              presentSerialDevices(), systemAccessProber());
    printOutput(formatPortReport(report, overridesFile));
    return kExitOk;
}

}  // namespace halvernp::cli
