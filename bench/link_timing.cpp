// How long Read Pager and Program Pager take through the real serial port
// class, on a pseudo-terminal, against the virtual pager paced as a pager on
// the cable at 1200 baud; and how close that comes to the least time a
// 1200-baud line allows for the same exchange: the protocol floor.
//
// The floor is worked out from the log of each run itself: the host's side
// (every byte it handed to the port, every byte it received and every pause
// the protocol asked for, in order) and the pager's side (when it heard each
// command and when each byte of its answer was complete on the line, with
// its EEPROM programming time between a write's acknowledgement and its
// completion byte). The run is replayed on an ideal host that costs nothing:
//
//   - a pause runs from the moment it begins; a pause after a byte from the
//     moment the byte was handed over, so the byte's own 8.33 ms on the line
//     lies inside the pause (10 ms or more) and is not counted again;
//   - a byte of the pager's answer arrives at the moment the pager put it on
//     the line, measured from the moment the pager heard the command (taken
//     as the moment the host handed the command's last byte over, which is
//     8.33 ms sooner than a real line could deliver it: the floor stays below
//     what any pager on a real line allows); where the host is still
//     pausing, the answer's line time is under the pause and not counted;
//   - what is left between the end of the host's pauses and the arrival of
//     an answer byte is the byte's line time, or, before a write's completion
//     byte, the EEPROM programming time.
//
// So the floor is: pauses + answer line time not under a pause + EEPROM time
// not under a pause. Opening, closing and purging the port cost nothing.
//
//     bench_link_timing [runs]          (default 5)
//
// Besides the report it prints "FIGURE<TAB>name<TAB>value<TAB>goal<TAB>verdict"
// lines that scripts/bench.sh gathers into its table.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "bench_figures.h"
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

constexpr double kRatioGoal = 1.01;

// What the host did on the line, in order.
struct HostEvent {
    enum class Kind { Sent, Received, Pause, PauseAfterByte };
    Kind kind;
    std::uint32_t ms = 0;  // a pause's length
    std::uint8_t byte = 0;
};
using HostLog = std::vector<HostEvent>;

// A clock noting every pause the protocol asks for and how late each one
// ended.
class RecordingClock : public Clock {
  public:
    RecordingClock(Clock& clock, HostLog& log) : clock_(clock), log_(log) {}
    void sleepMs(std::uint32_t ms) override {
        log_.push_back({HostEvent::Kind::Pause, ms});
        const std::uint64_t fromUs = clock_.tickUs();
        clock_.sleepMs(ms);
        noteLateness(fromUs, ms);
    }
    std::uint64_t tickMs() override { return clock_.tickMs(); }
    std::uint64_t tickUs() override { return clock_.tickUs(); }
    void sleepSinceUs(std::uint64_t sinceUs, std::uint32_t ms) override {
        log_.push_back({HostEvent::Kind::PauseAfterByte, ms});
        clock_.sleepSinceUs(sinceUs, ms);
        noteLateness(sinceUs, ms);
    }
    // Waiting for a byte is no pause of the protocol.
    void waitMs(std::uint32_t ms) override { clock_.waitMs(ms); }

    // How much later than asked the pauses ended, in all.
    double lateMs() const { return static_cast<double>(lateUs_) / 1000.0; }

  private:
    void noteLateness(std::uint64_t fromUs, std::uint32_t ms) {
        const std::uint64_t endUs = fromUs + std::uint64_t{ms} * 1000;
        const std::uint64_t nowUs = clock_.tickUs();
        if (nowUs > endUs)
            lateUs_ += nowUs - endUs;
    }

    Clock& clock_;
    HostLog& log_;
    std::uint64_t lateUs_ = 0;
};

// A port noting every byte that went through it.
class RecordingPort : public BytePort {
  public:
    RecordingPort(BytePort& port, HostLog& log) : port_(port), log_(log) {}
    OpenResult open(const std::string& path, const LineSettings& settings) override {
        return port_.open(path, settings);
    }
    bool close() override { return port_.close(); }
    bool writeByte(std::uint8_t byte) override {
        const bool ok = port_.writeByte(byte);
        if (ok)
            log_.push_back({HostEvent::Kind::Sent, 0, byte});
        return ok;
    }
    bool readByte(std::uint8_t& byte) override {
        const bool ok = port_.readByte(byte);
        if (ok)
            log_.push_back({HostEvent::Kind::Received, 0, byte});
        return ok;
    }
    bool purge() override { return port_.purge(); }
    bool isOpen() const override { return port_.isOpen(); }
    std::uint32_t byteWaitMs() const override { return port_.byteWaitMs(); }
    void setByteWaitMs(std::uint32_t ms) override { port_.setByteWaitMs(ms); }

  private:
    BytePort& port_;
    HostLog& log_;
};

// One byte of the pager's answers: which host byte completed the command it
// answers, and how long after hearing it the byte was complete on the line.
struct AnswerByte {
    std::size_t trigger;
    double afterMs;
    std::uint8_t byte;
};

std::vector<AnswerByte> answersOf(const sim::VirtualPager& pager) {
    std::vector<AnswerByte> answers;
    std::size_t hostBytes = 0;
    double heardAt = 0;
    for (const sim::WireByte& w : pager.wire()) {
        if (w.fromHost) {
            ++hostBytes;
            heardAt = w.atMs;
        } else if (hostBytes > 0) {
            answers.push_back({hostBytes - 1, w.atMs - heardAt, w.byte});
        }
    }
    return answers;
}

struct Floor {
    double pausesMs = 0;         // time the ideal host spends pausing
    double answerLineMs = 0;     // answer line time not under a pause
    double eepromMs = 0;         // EEPROM programming not under a pause
    double prescribedMs = 0;     // every pause the protocol asked for, in full
    double hostLineMs = 0;       // the host's bytes on the line
    double hostUncoveredMs = 0;  // of that, not under the pause after its byte
    double pagerLineMs = 0;      // the pager's bytes on the line
    double eepromTotalMs = 0;    // the pager's programming time in all
    std::size_t hostBytes = 0;
    std::size_t pagerBytes = 0;

    double totalMs() const { return pausesMs + answerLineMs + eepromMs + hostUncoveredMs; }
};

// Replays the run on the ideal host; nothing when the two logs do not pair up
// (the host received a byte the pager never sent).
class FloorReplay {
  public:
    explicit FloorReplay(const sim::VirtualPager& pager)
        : answers_(answersOf(pager)), byteMs_(pager.setup().timing.byteMs) {
        for (const sim::ExchangeRecord& x : pager.exchanges())
            if (x.command == sim::Command::Write)
                floor_.eepromTotalMs +=
                    pager.setup().timing.writeMsPerByte * static_cast<double>(x.count);
    }

    std::optional<Floor> run(const HostLog& host) {
        for (const HostEvent& e : host)
            if (!step(e))
                return std::nullopt;
        settleHostByte();
        floor_.hostLineMs = static_cast<double>(floor_.hostBytes) * byteMs_;
        floor_.pagerLineMs = static_cast<double>(floor_.pagerBytes) * byteMs_;
        return floor_;
    }

  private:
    bool step(const HostEvent& e) {
        switch (e.kind) {
            case HostEvent::Kind::Sent:
                settleHostByte();
                handedOver_.push_back(now_);
                hostByteEnd_ = now_ + byteMs_;
                ++floor_.hostBytes;
                return true;
            case HostEvent::Kind::PauseAfterByte:
                pauseUntil(handedOver_.empty() ? now_ : handedOver_.back(), e.ms);
                settleHostByte();
                return true;
            case HostEvent::Kind::Pause:
                settleHostByte();
                pauseUntil(now_, e.ms);
                return true;
            case HostEvent::Kind::Received:
                settleHostByte();
                return receive(e.byte);
        }
        return false;
    }

    void pauseUntil(double fromMs, std::uint32_t ms) {
        floor_.prescribedMs += ms;
        const double end = fromMs + ms;
        if (end > now_) {
            floor_.pausesMs += end - now_;
            now_ = end;
        }
    }

    // A host byte the pause after it did not cover holds the line until it
    // is out.
    void settleHostByte() {
        if (hostByteEnd_ > now_) {
            floor_.hostUncoveredMs += hostByteEnd_ - now_;
            now_ = hostByteEnd_;
        }
    }

    bool receive(std::uint8_t byte) {
        if (next_ >= answers_.size() || answers_[next_].byte != byte ||
            answers_[next_].trigger >= handedOver_.size())
            return false;
        const AnswerByte& a = answers_[next_++];
        ++floor_.pagerBytes;
        const double arrival = handedOver_[a.trigger] + a.afterMs;
        if (arrival <= now_)
            return true;
        const double line = arrival - std::max(now_, arrival - byteMs_);
        floor_.answerLineMs += line;
        floor_.eepromMs += arrival - now_ - line;
        now_ = arrival;
        return true;
    }

    std::vector<AnswerByte> answers_;
    double byteMs_;
    std::size_t next_ = 0;
    std::vector<double> handedOver_;
    double hostByteEnd_ = 0;
    double now_ = 0;
    Floor floor_;
};

// Answers every message with its default button and keeps the texts.
class QuietIO : public UserIO {
  public:
    Answer show(const Message& message) override {
        texts.push_back(message.text);
        return message.defaultAnswer;
    }
    std::vector<std::string> texts;
};

struct TimedTransaction {
    const char* name;
    std::function<TransactionResult(IOProcess&)> run;
};

struct Run {
    double wallMs = 0;
    std::size_t shortGaps = 0;  // host bytes the pager heard sooner than their pause
    double pausesLateMs = 0;    // how much later than asked the host's pauses ended
    std::optional<Floor> floor;
    std::string error;
};

// One transaction through QSerialPort on a pseudo-terminal served in real
// time by a fresh pager.
Run timedRun(const TimedTransaction& t) {
    sim::PagerSetup setup;
    setup.timing = sim::PagerTiming::realTime();
    sim::VirtualPager pager(setup);
    sim::PtyServer server(pager);
    Run run;
    if (!server.start()) {
        run.error = server.error();
        return run;
    }
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.run(stop); });

    QuietIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    HostLog host;
    host.reserve(16384);
    SystemClock systemClock;
    RecordingClock clock(systemClock, host);
    QtSerialBytePort serial;
    RecordingPort port(serial, host);
    IOProcess link("COM1", port, clock, dp);
    link.setDevicePath(server.slavePath());

    const auto start = std::chrono::steady_clock::now();
    const bool ok = t.run(link).ok();
    run.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.pausesLateMs = clock.lateMs();
    link.closePort();
    stop = true;
    serving.join();
    if (!ok) {
        run.error = io.texts.empty() ? "no message" : io.texts.back();
        return run;
    }
    // The pager hears a byte when the server gets round to reading it, so on
    // a busy machine two bytes a full pause apart can reach it closer together.
    run.shortGaps = pager.paceViolations().size();
    if (!(run.floor = FloorReplay(pager).run(host)))
        run.error = "the host received bytes the pager did not send";
    return run;
}

// A check of the floor itself: the same transaction in fake time, where the
// program costs nothing and waits only for the pager, can be no quicker than
// its floor (and is slower only by its waits rounded up to whole
// milliseconds). Nothing when the floor is not a lower bound.
std::optional<double> fakeTimeCheck(const TimedTransaction& t) {
    sim::PagerSetup setup;
    setup.timing = sim::PagerTiming::realTime();
    sim::VirtualPager pager(setup);
    QuietIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    HostLog host;
    FakeClock fake;
    RecordingClock clock(fake, host);
    sim::VirtualPagerPort cable(pager, fake);
    RecordingPort port(cable, host);
    IOProcess link("COM1", port, clock, dp);
    if (!t.run(link).ok())
        return std::nullopt;
    const std::optional<Floor> floor = FloorReplay(pager).run(host);
    const auto tookMs = static_cast<double>(fake.tickMs());
    if (!floor || floor->totalMs() > tookMs)
        return std::nullopt;
    std::printf("  in fake time the same transaction takes %.1f ms, its floor %.1f ms\n", tookMs,
                floor->totalMs());
    return tookMs;
}

void printFloor(const Floor& f) {
    std::printf(
        "  floor %.1f ms = pauses %.1f + answer line time not under a pause %.1f"
        " + EEPROM time not under a pause %.1f",
        f.totalMs(), f.pausesMs, f.answerLineMs, f.eepromMs);
    if (f.hostUncoveredMs > 0)
        std::printf(" + host line time not under a pause %.1f", f.hostUncoveredMs);
    std::printf("\n");
    std::printf("    pauses asked for %.0f ms in all (%.1f ms of them overlap others)\n",
                f.prescribedMs, f.prescribedMs - f.pausesMs);
    std::printf("    host bytes %zu: line time %.1f ms, under the pause after each byte\n",
                f.hostBytes, f.hostLineMs);
    std::printf("    pager bytes %zu: line time %.1f ms, %.1f ms of it under a pause\n",
                f.pagerBytes, f.pagerLineMs, f.pagerLineMs - f.answerLineMs);
    std::printf("    EEPROM programming %.1f ms, %.1f ms of it under a pause\n", f.eepromTotalMs,
                std::max(0.0, f.eepromTotalMs - f.eepromMs));
}

// Runs one transaction `runs` times; false when a run failed.
bool measure(const TimedTransaction& t, int runs) {
    std::printf("%s, %d run(s) on a pseudo-terminal at 1200 baud\n", t.name, runs);
    if (!fakeTimeCheck(t)) {
        std::fprintf(stderr,
                     "%s: the check in fake time failed: the transaction failed, or its floor is "
                     "above what it took\n",
                     t.name);
        return false;
    }
    std::printf("  %4s %10s %10s %8s %12s %10s\n", "run", "wall ms", "floor ms", "ratio",
                "pauses late", "short gaps");
    std::vector<double> ratios;
    std::optional<Floor> last;
    for (int i = 1; i <= runs; ++i) {
        const Run run = timedRun(t);
        if (!run.error.empty()) {
            std::fprintf(stderr, "%s, run %d: %s\n", t.name, i, run.error.c_str());
            return false;
        }
        const double ratio = run.wallMs / run.floor->totalMs();
        ratios.push_back(ratio);
        std::printf("  %4d %10.1f %10.1f %8.4f %9.1f ms %10zu\n", i, run.wallMs,
                    run.floor->totalMs(), ratio, run.pausesLateMs, run.shortGaps);
        last = run.floor;
    }
    std::printf(
        "  pauses late: how much later than asked the system let the host's pauses end,"
        " in all\n"
        "  short gaps: host bytes the pager heard closer together than their pause (the\n"
        "  pseudo-terminal server reads them late on a busy machine)\n");
    printFloor(*last);
    const bench::Spread spread = bench::spreadOf(ratios);
    std::printf("  ratio wall/floor: median %.4f, worst %.4f (goal <= %.2f)\n\n", spread.median,
                spread.worst, kRatioGoal);
    const std::string goal = "<= " + bench::fixed(kRatioGoal, 2);
    bench::figure(
        std::string(t.name) + ": wall / protocol floor, median of " + std::to_string(runs),
        bench::fixed(spread.median, 4), goal, spread.median <= kRatioGoal);
    bench::figure(std::string(t.name) + ": wall / protocol floor, worst of " + std::to_string(runs),
                  bench::fixed(spread.worst, 4), goal, spread.worst <= kRatioGoal);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const TimedTransaction transactions[] = {
        {"Read Pager", [](IOProcess& io) { return readPager(io); }},
        {"Program Pager", [](IOProcess& io) { return programPager(io); }},
    };
    bool ok = true;
    for (const TimedTransaction& t : transactions)
        ok = measure(t, runs) && ok;
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
