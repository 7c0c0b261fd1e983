// How a production station scales with its ports: K virtual pagers paced as
// pagers on the cable at 1200 baud, each on a pseudo-terminal of its own with
// a batch of pagers in a row (taken off and the next put on as a technician
// swaps them), programmed by one station through the real serial port class,
// for K = 1, 2, 4 and 8. For each K it prints the pagers programmed per hour
// (from the start of the run to the last pager programmed) and the ratio of
// that rate to K times the single port's rate; the goal is 0.97 at K = 8. It
// also watches every pause the host makes on every port: none may end sooner
// than the protocol asks, and none so late that a pager drops the command it
// was hearing.
//
//     bench_station [pagers per port]          (default 3)
//
// Besides the report it prints "FIGURE<TAB>name<TAB>value<TAB>goal<TAB>verdict"
// lines that scripts/bench.sh gathers into its table.

#include <algorithm>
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

// A pager drops a command it hears nothing of for this long.
constexpr double kLateLimitMs = 1000;

// Answers every box with its default, as nobody is at the bench.
class SilentIO : public UserIO {
  public:
    Answer show(const Message& message) override { return message.defaultAnswer; }
    void processPendingMessages() override {}
    void setMainWindowEnabled(bool) override {}
};

// The host's clock with a watch on the protocol's pauses: how many ended
// sooner than asked, and the most any one ended later than asked (a pause
// that runs a second long drops the command the pager was hearing).
class WatchedClock : public Clock {
  public:
    void sleepMs(std::uint32_t ms) override {
        const std::uint64_t fromUs = clock_.tickUs();
        clock_.sleepMs(ms);
        note(fromUs, ms);
    }
    std::uint64_t tickMs() override { return clock_.tickMs(); }
    std::uint64_t tickUs() override { return clock_.tickUs(); }
    void sleepSinceUs(std::uint64_t sinceUs, std::uint32_t ms) override {
        clock_.sleepSinceUs(sinceUs, ms);
        note(sinceUs, ms);
    }
    // Waiting for a byte is no pause of the protocol.
    void waitMs(std::uint32_t ms) override { clock_.waitMs(ms); }

    std::size_t early = 0;
    double worstLateMs = 0;

  private:
    void note(std::uint64_t fromUs, std::uint32_t ms) {
        const std::uint64_t endUs = fromUs + std::uint64_t{ms} * 1000;
        const std::uint64_t nowUs = clock_.tickUs();
        if (nowUs < endUs)
            ++early;
        else
            worstLateMs = std::max(worstLateMs, static_cast<double>(nowUs - endUs) / 1000.0);
    }

    SystemClock clock_;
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
    WatchedClock clock;
    SilentIO io;
    Session session{io};
};

struct StationFigures {
    double seconds = 0;
    int programmed = 0;
    int failed = 0;
    std::size_t earlyPauses = 0;     // host pauses that ended sooner than asked
    double worstLateMs = 0;          // the most a host pause ended later than asked
    std::size_t pagerShortGaps = 0;  // bytes a pager heard closer than their pause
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
    // Every pager of every batch is programmed once, or tried once: a pager
    // that failed is taken off as a technician would, and the run ends when
    // the last batch is through.
    const int pagers = ports * pagersPerPort;
    AddressSequence sequence(templateSession, {}, pagers);
    std::atomic<bool> stop{false};
    int reported = 0;
    Station station(sequence, sessions, stop);
    station.setPortThread([&](std::size_t i, const std::function<void()>& run) {
        QtSerialBytePort serial;
        Session& session = bench[i]->session;
        const std::string path = bench[i]->server.slavePath();
        session.attachPort(PortChoice{static_cast<int>(i + 1), path, path}, serial, bench[i]->clock,
                           PortOpening::Now);
        run();
        session.detachPort();
    });

    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    // A pager that never got programmed (put on so soon after the one before
    // that the run took it for that one) would keep the run waiting: it ends
    // at a deadline, and the figures of that K are not given.
    const auto deadline = start + std::chrono::seconds(60 + 45 * pagersPerPort);
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        while (!finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    const StationTotals totals = station.run(
        ProductionSettings{},
        [&](std::size_t port, const PagerReport& report) {
            if (report.record.result.ok())
                last = std::chrono::steady_clock::now();
            else
                std::printf("  port %zu, pager %d failed: %s\n", port + 1, report.number,
                            reasonText(report.record.result.reason));
            if (++reported == pagers)
                stop = true;
        },
        [](std::size_t, PortState) {});
    finished = true;
    watchdog.join();
    serversStop = true;
    for (std::thread& t : servers)
        t.join();

    outcome.seconds = std::chrono::duration<double>(last - start).count();
    outcome.programmed = totals.totals.programmed;
    outcome.failed = totals.totals.failed;
    for (const auto& port : bench) {
        outcome.earlyPauses += port->clock.early;
        outcome.worstLateMs = std::max(outcome.worstLateMs, port->clock.worstLateMs);
        outcome.pagerShortGaps += port->pager.paceViolations().size();
    }
    outcome.ok = outcome.programmed == pagers && outcome.failed == 0;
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
    std::printf("%5s %7s %9s %12s %8s %12s %14s %11s\n", "ports", "pagers", "seconds",
                "pagers/hour", "ratio", "early pauses", "worst late ms", "short gaps");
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
        std::printf("%5d %7d %9.1f %12.1f %8.3f %12zu %14.1f %11zu\n", ports, o.programmed,
                    o.seconds, perHour, ratio, o.earlyPauses, o.worstLateMs, o.pagerShortGaps);
        const std::string k = std::to_string(ports);
        const bool paced = o.earlyPauses == 0 && o.worstLateMs < kLateLimitMs;
        bench::figure("station pagers per hour, " + k + " ports", bench::fixed(perHour, 1), "",
                      std::nullopt);
        bench::figure("station ratio to " + k + " x one port", bench::fixed(ratio, 3),
                      ports == 8 ? ">= 0.97" : "",
                      ports == 8 ? std::optional<bool>(ratio >= 0.97) : std::nullopt);
        bench::figure(
            "station host pauses early / worst late, " + k + " ports",
            std::to_string(o.earlyPauses) + " / " + bench::fixed(o.worstLateMs, 1) + " ms",
            "0 / < 1000 ms", paced);
        allOk = allOk && paced;
    }
    std::printf(
        "  early pauses: host pauses, on any port, that ended sooner than the protocol asks\n"
        "  worst late ms: the most any one host pause ended later than asked (a pager drops a\n"
        "  command it hears nothing of for a second)\n"
        "  short gaps: host bytes a pager heard closer together than their pause (the\n"
        "  pseudo-terminal server reads them late on a busy machine)\n");
    return allOk ? 0 : 1;
}
