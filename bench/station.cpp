// How a production station scales with its ports: K virtual pagers paced as
// pagers on the cable at 1200 baud, each on a pseudo-terminal of its own with
// a batch of pagers in a row (taken off and the next put on as a technician
// swaps them), programmed by one station through the real serial port class,
// for K = 1, 2, 4 and 8. For each K it prints the pagers programmed per hour
// (from the start of the run to the last pager programmed) and the ratio of
// that rate to K times the single port's rate; the goal is 0.97 at K = 8. It
// also counts every pause a pager heard shorter than the protocol asks for
// (on any port): there must be none.
//
//     bench_station [pagers per port]          (default 3)
//
// Besides the report it prints "FIGURE<TAB>name<TAB>value<TAB>goal<TAB>verdict"
// lines that scripts/bench.sh gathers into its table.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "bench_figures.h"
#include "codeplug/userio.h"
#include "link/clock.h"
#include "link/ioprocess.h"
#include "link/qt_serial_port.h"
#include "session/assignments.h"
#include "session/session.h"
#include "session/station.h"
#include "sim/pty_server.h"
#include "sim/virtual_pager.h"

namespace {

using namespace halvernp;

// Answers every box with its default, as nobody is at the bench.
class SilentIO : public UserIO {
  public:
    Answer show(const Message& message) override { return message.defaultAnswer; }
    void processPendingMessages() override {}
    void setMainWindowEnabled(bool) override {}
};

// A port of the bench: a batch of pagers served on a pseudo-terminal, and the
// session that programs them.
struct BenchPort {
    explicit BenchPort(int pagers, int port) : pager(setupOf(pagers, port)), server(pager) {}

    static sim::PagerSetup setupOf(int pagers, int port) {
        sim::PagerSetup s;
        s.timing = sim::PagerTiming::realTime();
        s.batchSize = pagers;
        s.serialNumber = "QKAPAB" + std::to_string(1000 + port * 100);
        return s;
    }

    sim::VirtualPager pager;
    sim::PtyServer server;
    SilentIO io;
    Session session{io};
};

struct StationFigures {
    double seconds = 0;
    int programmed = 0;
    int failed = 0;
    std::size_t tooShortPauses = 0;
    bool ok = false;
};

StationFigures runStation(int ports, int pagersPerPort) {
    StationFigures outcome;
    std::vector<std::unique_ptr<BenchPort>> bench;
    std::vector<Session*> sessions;
    for (int i = 0; i < ports; ++i) {
        bench.push_back(std::make_unique<BenchPort>(pagersPerPort, i + 1));
        if (!bench.back()->server.start()) {
            std::fprintf(stderr, "no pseudo-terminal: %s\n", bench.back()->server.error().c_str());
            return outcome;
        }
        bench.back()->session.setBackupsDirectory({});
        bench.back()->session.setProgrammingLogPath({});
        sessions.push_back(&bench.back()->session);
    }
    std::atomic<bool> serversStop{false};
    std::vector<std::thread> servers;
    for (auto& port : bench)
        servers.emplace_back([&port, &serversStop] { port->server.run(serversStop); });

    SilentIO templateIO;
    Session templateSession(templateIO);
    const AssignmentResult stepping =
        applyAssignments(templateSession, {{"chkAutoIncrementorDecrement", "on"},
                                           {"rgpCapCodeAutoIncrementDecrement", "0"},
                                           {"edtIncDec1", "1"},
                                           {"edtIncDec2", "1"},
                                           {"edtIncDec6", "1"}});
    if (stepping.status != AssignmentStatus::AsTyped) {
        std::fprintf(stderr, "stepping: %s\n", stepping.error.c_str());
        return outcome;
    }
    AddressSequence sequence(templateSession, {}, ports * pagersPerPort);
    const std::atomic<bool> stop{false};
    Station station(sequence, sessions, stop);
    station.setPortThread([&](std::size_t i, const std::function<void()>& run) {
        SystemClock clock;
        QtSerialBytePort serial;
        Session& session = bench[i]->session;
        const std::string path = bench[i]->server.slavePath();
        session.attachPort(PortChoice{static_cast<int>(i + 1), path, path}, serial, clock, true);
        run();
        session.detachPort();
    });

    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    const StationTotals totals = station.run(
        ProductionSettings{},
        [&](std::size_t, const PagerReport& report) {
            if (report.record.result.ok())
                last = std::chrono::steady_clock::now();
        },
        [](std::size_t, PortState) {});
    serversStop = true;
    for (std::thread& t : servers)
        t.join();

    outcome.seconds = std::chrono::duration<double>(last - start).count();
    outcome.programmed = totals.totals.programmed;
    outcome.failed = totals.totals.failed;
    for (const auto& port : bench)
        outcome.tooShortPauses += port->pager.paceViolations().size();
    outcome.ok = totals.totals.end == RunEnd::Counted && outcome.failed == 0;
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int pagersPerPort = argc > 1 ? std::atoi(argv[1]) : 3;
    if (pagersPerPort < 1 || pagersPerPort > 100) {
        std::fprintf(stderr, "usage: bench_station [pagers per port, 1 to 100]\n");
        return 2;
    }
    std::printf("%d pagers in a row on each port, 1200 baud, a pager swapped in 5 s\n\n",
                pagersPerPort);
    std::printf("%5s %10s %10s %14s %12s %14s\n", "ports", "pagers", "seconds", "pagers/hour",
                "ratio", "short pauses");
    double single = 0;
    bool allOk = true;
    for (const int ports : {1, 2, 4, 8}) {
        const StationFigures o = runStation(ports, pagersPerPort);
        if (!o.ok || o.seconds <= 0) {
            std::printf("%5d  the run failed: %d programmed, %d failed\n", ports, o.programmed,
                        o.failed);
            allOk = false;
            continue;
        }
        const double perHour = o.programmed / o.seconds * 3600.0;
        if (ports == 1)
            single = perHour;
        const double ratio = single > 0 ? perHour / (ports * single) : 0;
        std::printf("%5d %10d %10.1f %14.1f %12.3f %14zu\n", ports, o.programmed, o.seconds,
                    perHour, ratio, o.tooShortPauses);
        const std::string k = std::to_string(ports);
        bench::figure("station pagers per hour, " + k + " ports", bench::fixed(perHour, 1), "",
                      std::nullopt);
        bench::figure("station ratio to " + k + " x one port", bench::fixed(ratio, 3),
                      ports == 8 ? ">= 0.97" : "",
                      ports == 8 ? std::optional<bool>(ratio >= 0.97) : std::nullopt);
        bench::figure("station pauses shorter than the protocol's, " + k + " ports",
                      std::to_string(o.tooShortPauses), "0", o.tooShortPauses == 0);
        allOk = allOk && o.tooShortPauses == 0;
    }
    return allOk ? 0 : 1;
}
