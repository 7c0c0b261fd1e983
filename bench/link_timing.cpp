// How long a paced Read Pager and Program Pager take through the real serial
// port class against the virtual pager on a pseudo-terminal, compared with
// the least time the protocol allows.
//
// The least time is the same transaction run against the same pager in fake
// time, where the host itself costs nothing: the sum of the protocol's
// pauses plus the time spent waiting for the pager, that is the line time of
// its answers (10 bits a byte at 1200 baud) and its EEPROM programming time
// wherever a pause does not already cover them. The host's own bytes take
// their line time inside the pause that follows each of them.
//
//     bench_link_timing [runs]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "codeplug/dataprocess.h"
#include "link/clock.h"
#include "link/ioprocess.h"
#include "link/qt_serial_port.h"
#include "link/transactions.h"
#include "sim/pty_server.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"

namespace {

using namespace halvernp;

constexpr double kLineMsPerByte = 10.0 * 1000.0 / 1200.0;

// Answers every message with its default button and keeps the texts.
class QuietIO : public UserIO {
  public:
    Answer show(const Message& message) override {
        texts.push_back(message.text);
        return message.defaultAnswer;
    }
    std::vector<std::string> texts;
};

struct Transaction {
    const char* name;
    std::function<TransactionResult(IOProcess&)> run;
};

sim::PagerSetup realTimePager() {
    sim::PagerSetup setup;
    setup.timing = sim::PagerTiming::realTime();
    return setup;
}

// The least time: the transaction in fake time against the same pager.
struct Floor {
    double pausesMs = 0;
    double waitedMs = 0;  // for the pager's answers and its EEPROM
    std::size_t hostBytes = 0;
    std::size_t pagerBytes = 0;
    double eepromMs = 0;  // programming time of every byte written
    bool ok = false;

    double totalMs() const { return pausesMs + waitedMs; }
};

Floor fakeTimeFloor(const Transaction& t) {
    QuietIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    FakeClock clock;
    sim::VirtualPager pager(realTimePager());
    sim::VirtualPagerPort port(pager, clock);
    IOProcess link("COM1", port, clock, dp);

    Floor floor;
    floor.ok = t.run(link).ok();
    for (const FakeClock::Pause& p : clock.pauses())
        floor.pausesMs += p.ms;
    floor.waitedMs = static_cast<double>(clock.waitedMs());
    for (const sim::WireByte& w : pager.wire())
        ++(w.fromHost ? floor.hostBytes : floor.pagerBytes);
    for (const sim::ExchangeRecord& x : pager.exchanges())
        if (x.command == sim::Command::Write)
            floor.eepromMs += pager.setup().timing.writeMsPerByte * static_cast<double>(x.count);
    return floor;
}

struct WallRun {
    double ms = 0;
    bool ok = false;
    std::string error;
};

// The transaction through QSerialPort on a pseudo-terminal served in real time.
WallRun wallTime(const Transaction& t) {
    sim::VirtualPager pager(realTimePager());
    sim::PtyServer server(pager);
    WallRun run;
    if (!server.start()) {
        run.error = server.error();
        return run;
    }
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.run(stop); });

    QuietIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    SystemClock clock;
    QtSerialBytePort serial;
    IOProcess link("COM1", serial, clock, dp);
    link.setDevicePath(server.slavePath());

    const auto start = std::chrono::steady_clock::now();
    run.ok = t.run(link).ok();
    run.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    link.closePort();
    stop = true;
    serving.join();
    if (!run.ok && !io.texts.empty())
        run.error = io.texts.back();
    return run;
}

void report(const Transaction& t, const Floor& floor, const std::vector<double>& walls) {
    const double best = *std::min_element(walls.begin(), walls.end());
    double mean = 0;
    for (double w : walls)
        mean += w;
    mean /= static_cast<double>(walls.size());
    std::printf("%s\n", t.name);
    std::printf("  wall time          %9.1f ms best, %9.1f ms mean of %zu\n", best, mean,
                walls.size());
    std::printf("  protocol floor     %9.1f ms = pauses %.1f + pager line/EEPROM wait %.1f\n",
                floor.totalMs(), floor.pausesMs, floor.waitedMs);
    std::printf(
        "    host bytes %zu (line %.1f ms, inside the pauses), pager bytes %zu "
        "(line %.1f ms), EEPROM programming %.1f ms\n",
        floor.hostBytes, static_cast<double>(floor.hostBytes) * kLineMsPerByte, floor.pagerBytes,
        static_cast<double>(floor.pagerBytes) * kLineMsPerByte, floor.eepromMs);
    std::printf("  ratio wall/floor   %9.4f best, %9.4f mean\n", best / floor.totalMs(),
                mean / floor.totalMs());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;

    const Transaction transactions[] = {
        {"Read Pager", [](IOProcess& io) { return readPager(io); }},
        {"Program Pager", [](IOProcess& io) { return programPager(io); }},
    };
    int status = EXIT_SUCCESS;
    for (const Transaction& t : transactions) {
        const Floor floor = fakeTimeFloor(t);
        if (!floor.ok) {
            std::fprintf(stderr, "%s failed in fake time\n", t.name);
            return EXIT_FAILURE;
        }
        std::vector<double> walls;
        for (int i = 0; i < runs; ++i) {
            const WallRun run = wallTime(t);
            if (!run.ok) {
                std::fprintf(stderr, "%s failed on the pseudo-terminal: %s\n", t.name,
                             run.error.c_str());
                status = EXIT_FAILURE;
                break;
            }
            walls.push_back(run.ms);
        }
        if (!walls.empty())
            report(t, floor, walls);
    }
    return status;
}
