#include "cli/cli_station.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "cli/cli_batch.h"
#include "codeplug/control_names.h"
#include "link/clock.h"
#include "link/ioprocess.h"
#include "link/system_serial_port.h"
#include "session/session.h"
#include "session/station.h"

namespace halvernp::cli {

namespace {

// The station's view on standard error: on a terminal a block of one line per
// port ("COM2  programming  45%  3 programmed") kept at the bottom and
// redrawn in place, with every other line (pagers, messages) printed above
// it; otherwise a plain line for each change of a port ("COM2: take it off
// (3 programmed)"), for logs and scripts. Called from the ports' threads.
class StationView {
  public:
    explicit StationView(std::vector<std::string> names)
        : live_(::isatty(::fileno(stderr)) != 0), names_(std::move(names)), lines_(names_.size()) {
        for (const std::string& name : names_)
            width_ = std::max(width_, name.size());
    }

    void state(std::size_t port, PortState state) {
        const std::lock_guard lock(mutex_);
        Line& line = lines_[port];
        if (line.leftOut)
            return;
        line.state = state;
        line.percent = 0;
        if (live_)
            redraw();
        else
            printError(names_[port] + ": " + stateText(line, false));
    }

    void progress(std::size_t port, int percent) {
        const std::lock_guard lock(mutex_);
        Line& line = lines_[port];
        // The gauge falls back to 0 once a pager is programmed: the port's
        // line keeps its 100% until the state says what came of it.
        if (!live_ || line.state != PortState::Programming || line.percent == percent ||
            (percent == 0 && line.percent > 0))
            return;
        line.percent = percent;
        redraw();
    }

    void pager(std::size_t port, const PagerReport& report) {
        const std::lock_guard lock(mutex_);
        Line& line = lines_[port];
        if (report.record.result.ok())
            ++line.programmed;
        else
            line.reason = reasonText(report.record.result.reason);
        above([&] { printOutput(names_[port] + ": " + pagerLine(report) + "\n"); });
    }

    // A message about one port (its number) or about the run (nothing).
    void message(std::optional<std::size_t> port, const std::string& text) {
        const std::lock_guard lock(mutex_);
        above([&] { printError(port ? names_[*port] + ": " + text : text); });
    }

    void leftOut(std::size_t port) {
        const std::lock_guard lock(mutex_);
        lines_[port].leftOut = true;
        above([&] { printError(names_[port] + " cannot be opened; the run goes on without it."); });
    }

    // The block as it ends, left on the screen.
    void finish() {
        const std::lock_guard lock(mutex_);
        if (live_)
            redraw();
        live_ = false;
    }

  private:
    struct Line {
        PortState state = PortState::Waiting;
        int percent = 0;
        int programmed = 0;
        std::string reason;  // of the last pager that failed
        bool leftOut = false;
    };

    // The state in a few words; programming with its percentage when asked.
    static std::string stateText(const Line& line, bool percent) {
        switch (line.state) {
            case PortState::Waiting:
                return "waiting for a pager";
            case PortState::Programming: {
                if (!percent)
                    return "programming";
                char figure[8];
                std::snprintf(figure, sizeof figure, "%3d%%", std::clamp(line.percent, 0, 100));
                return std::string("programming ") + figure;
            }
            case PortState::TakeOff:
                return "programmed: take it off";
            case PortState::Failed:
                return "failed (" + line.reason + "): take it off";
            case PortState::Finished:
                return "finished";
        }
        return {};
    }

    std::string lineText(std::size_t port) const {
        const Line& line = lines_[port];
        std::string text = names_[port] + std::string(width_ - names_[port].size() + 2, ' ');
        text += line.leftOut ? std::string("left out: it cannot be opened") : stateText(line, true);
        return text + "  (" + std::to_string(line.programmed) + " programmed)";
    }

    // Prints above the block: the block is taken away, the text printed and
    // the block drawn again below it.
    void above(const std::function<void()>& print) {
        if (live_ && drawn_) {
            std::fprintf(stderr, "\033[%zuA\033[J", lines_.size());
            std::fflush(stderr);
            drawn_ = false;
        }
        print();
        if (live_)
            redraw();
    }

    void redraw() {
        std::string text;
        if (drawn_)
            text += "\033[" + std::to_string(lines_.size()) + "A";
        for (std::size_t i = 0; i < lines_.size(); ++i)
            text += "\r\033[K" + lineText(i) + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        drawn_ = true;
    }

    std::mutex mutex_;
    bool live_;
    bool drawn_ = false;
    std::vector<std::string> names_;
    std::vector<Line> lines_;
    std::size_t width_ = 0;
};

// One port's session: the template's codeplug file with the settings typed
// after it, its messages going to the view under the port's name.
std::unique_ptr<CliSession> portSession(const StationSetup& setup, const Session& templateSession,
                                        StationView& view, std::size_t port) {
    auto cli = std::make_unique<CliSession>();
    cli->io.print = [&view, port](const std::string& text) { view.message(port, text); };
    cli->io.retriesLeft = setup.retries;
    cli->io.answerYes = setup.answerYes;
    if (!cli->open(setup.in) ||
        applyAssignments(cli->session, setup.assignments).status == AssignmentStatus::Unusable)
        return nullptr;
    cli->session.setProgrammingLogPath(templateSession.programmingLogPath());
    cli->session.setBackupsDirectory(templateSession.backupsDirectory());
    return cli;
}

std::string namesOf(const std::vector<PortChoice>& ports) {
    std::string names;
    for (const PortChoice& port : ports)
        names += (names.empty() ? "" : ", ") + port.displayName;
    return names;
}

}  // namespace

std::optional<std::vector<PortChoice>> stationPorts(const QStringList& names, QString& error) {
    const PortOverrides overrides = PortOverrides::load(portOverridesFile());
    std::vector<PortChoice> ports;
    for (const QString& name : names) {
        const auto port = resolvePort(name.toStdString(), overrides);
        if (!port) {
            error = "--port takes COM1 to COM256 or a device path, not " + name;
            return std::nullopt;
        }
        const bool twice = std::any_of(ports.begin(), ports.end(), [&](const PortChoice& p) {
            return p.devicePath == port->devicePath;
        });
        if (twice) {
            error = "--port " + name + " is given twice";
            return std::nullopt;
        }
        ports.push_back(*port);
    }
    return ports;
}

int runStation(CliSession& templateSession, const StationSetup& setup,
               const ProductionSettings& settings) {
    if (!catchStopSignals()) {
        printError(kCannotCatchSignals);
        return kExitFailure;
    }
    std::vector<std::string> names;
    for (const PortChoice& port : setup.ports)
        names.push_back(port.displayName);
    StationView view(names);

    std::vector<std::unique_ptr<CliSession>> ports;
    std::vector<Session*> sessions;
    for (std::size_t i = 0; i < setup.ports.size(); ++i) {
        ports.push_back(portSession(setup, templateSession.session, view, i));
        if (!ports.back())
            return kExitFailure;
        sessions.push_back(&ports.back()->session);
    }
    templateSession.io.print = [&view](const std::string& text) { view.message({}, text); };

    printError("Waiting for pagers on " + namesOf(setup.ports) +
               "; Ctrl+C ends the run once every pager being written is finished.");
    AddressSequence sequence(templateSession.session, settings.savePath, settings.count);
    Station station(sequence, sessions, stopSignal());
    std::vector<char> leftOut(setup.ports.size(), 0);
    // The serial port lives on the thread that uses it.
    station.setPortThread([&](std::size_t i, const std::function<void()>& run) {
        SystemClock clock;
        SystemSerialPort serial;
        Session& session = ports[i]->session;
        DataProcess& dp = session.data();
        dp.controls.setObserver([&view, &dp, i](const std::string& name) {
            if (name == ctl::CGauge1)
                view.progress(i, dp.status.progress());
        });
        session.attachPort(setup.ports[i], serial, clock, PortOpening::Now);
        if (session.link()->opened()) {
            run();
        } else {
            leftOut[i] = 1;
            view.leftOut(i);
        }
        const std::string hint = session.link()->lastOpenHint();
        session.detachPort();
        dp.controls.setObserver(nullptr);
        if (!hint.empty())
            view.message(i, hint);
    });
    // A port lost during the run is told at once, with the device behind it
    // as it was while it was there; the run waits for it on that port alone.
    std::vector<std::string> devices;
    for (const PortChoice& port : setup.ports)
        devices.push_back(deviceBehind(port.devicePath));
    station.setPortNotice([&](std::size_t i, PortNotice notice) {
        if (notice == PortNotice::Back)
            devices[i] = deviceBehind(setup.ports[i].devicePath);
        view.message(i, portNoticeLine(notice, setup.ports[i].displayName, devices[i]));
    });
    station.setStopping(
        [&view] { view.message({}, "Stopping: every pager being written is finished first."); });
    const StationTotals totals = station.run(
        settings,
        [&](std::size_t port, const PagerReport& report) {
            view.pager(port, report);
            // Each pager has the protocol-error box answered as the first.
            ports[port]->io.retriesLeft = setup.retries;
        },
        [&](std::size_t port, PortState state) { view.state(port, state); });
    view.finish();
    templateSession.io.print = nullptr;

    const bool anyLeftOut = std::any_of(leftOut.begin(), leftOut.end(), [](char c) { return c; });
    if (std::all_of(leftOut.begin(), leftOut.end(), [](char c) { return c; })) {
        printError("No port could be opened.");
        return kExitFailure;
    }
    if (const std::string end = runEndText(totals.totals.end); !end.empty())
        printOutput(end + "\n");
    printOutput(totalsLine(totals.totals) + "\n");
    return totals.totals.ok() && !anyLeftOut ? kExitOk : kExitFailure;
}

}  // namespace halvernp::cli
