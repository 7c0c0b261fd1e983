#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "session/programming_log.h"

namespace halvernp::inline session {

class Session;

enum class RunEnd;

// What a station adds around each pager of one port's run; each may be
// empty.
struct ProductionHooks {
    // The line is being watched for the next pager.
    std::function<void()> waiting;
    // A pager answered and Program Pager is about to start: the session's
    // codeplug gets the addresses this pager is to have. An end stops the
    // run before anything is written.
    std::function<std::optional<RunEnd>()> beforeProgramming;
    // What Program Pager came to, before the pager is reported.
    std::function<void(const TransactionResult&)> afterProgramming;
};

struct ProductionSettings {
    // The run ends once this many pagers were programmed successfully;
    // without a count it runs until it is asked to stop.
    std::optional<int> count;
    // After each success the codeplug, with the addresses the next pager is
    // to get, is saved here (an existing file kept as ".bak"); empty: not.
    std::string savePath;
    // How long from the start of one look at the line to the start of the
    // next.
    std::uint32_t probeIntervalMs = 1000;
};

// Why a production run ended.
enum class RunEnd {
    Counted,        // the count of pagers was programmed
    Stopped,        // asked to stop
    SaveFailed,     // the codeplug for the next pager could not be saved
    NotStepped,     // automatic stepping left an address as it was: the next
                    // pager would get an address already given
    CannotProgram,  // Program Pager would not start (no port, a field value)
};

// What befell the port during a run.
enum class PortNotice {
    Lost,  // the device is gone (the cable or its USB adapter pulled): the run
           // waits for it, looking about once a second
    Back,  // it could be opened again: the run goes on
};

// One pager of the run: its place (from 1) and what its programming did.
struct PagerReport {
    int number = 0;
    ProgrammingRecord record;
};

struct ProductionTotals {
    int programmed = 0;
    int failed = 0;
    RunEnd end = RunEnd::Stopped;

    // Every pager programmed, at least one, and the run ended as asked.
    bool ok() const {
        return failed == 0 && programmed > 0 && (end == RunEnd::Counted || end == RunEnd::Stopped);
    }
};

// Looks at the line in a row that nothing answered before the pager counts
// as taken off: one answer lost on the line is a glitch, not a pager gone.
inline constexpr int kSilentProbesTakenOff = 3;

// A production run: programs pager after pager from the session's codeplug,
// hands-free. It looks at the line about once a second (the pager's
// identification, quietly) until a pager answers, runs Program Pager on it
// exactly as the command does (automatic increment or decrement, when on,
// steps the addresses after a success), reports it, and then waits until that
// pager is taken off (kSilentProbesTakenOff looks in a row without an answer;
// any answer starts the count again) before it waits for the next. A pager
// whose programming failed is reported, counted, and not stepped past: the
// next pager gets its addresses.
//
// The stop request is looked at between pagers and after each transaction,
// never during one, so that a write is never cut short.
class ProductionRun {
  public:
    using Report = std::function<void(const PagerReport&)>;
    using Notice = std::function<void(PortNotice)>;

    // The session must have a port attached.
    ProductionRun(Session& session, const std::atomic<bool>& stop);

    // Each pager goes to report; a port lost and back again goes to notice
    // at once.
    ProductionTotals run(const ProductionSettings& settings, const Report& report,
                         const Notice& notice = {});
    // Before run: what a station adds around each pager.
    void setHooks(ProductionHooks hooks) { hooks_ = std::move(hooks); }

  private:
    // One pager: waits for it, programs and reports it, keeps the codeplug
    // for the next one and waits until it is taken off. How the run ends, or
    // nothing to go on with the next pager.
    std::optional<RunEnd> programNext(const ProductionSettings& settings, int number,
                                      ProductionTotals& totals, const Report& report);
    // After a success: the addresses must have stepped, and the codeplug for
    // the next pager is saved.
    std::optional<RunEnd> afterSuccess(const ProductionSettings& settings,
                                       ProductionTotals& totals);
    // Looks at the line until a pager answers (present) or
    // kSilentProbesTakenOff looks in a row were not answered (not present);
    // a look starts intervalMs after the one before started, or at once when
    // that is past. False when asked to stop meanwhile.
    bool waitUntil(bool present, std::uint32_t intervalMs);
    // Waits in short steps until the clock reads untilMs; false when asked
    // to stop meanwhile.
    bool pauseUntil(std::uint64_t untilMs);
    // Whether each code switched on with a step of its own moved to another
    // address.
    bool addressesStepped(const CodesWritten& written) const;
    // Tells a port lost or back, once each time, after a look at the line.
    void watchPort();

    Session& session_;
    const std::atomic<bool>& stop_;
    ProductionHooks hooks_;
    // When the next look at the line may start, on the link's clock.
    std::uint64_t nextProbeMs_ = 0;
    Notice notice_;
    bool portLost_ = false;
};

// The line a production run prints when its port is lost or back, naming the
// port and its device: "The port COM3 (/dev/ttyUSB0) is gone: ...".
std::string portNoticeLine(PortNotice notice, const std::string& port, const std::string& device);

// The line a production run prints for a pager:
// "pager 3: QKAPABA125, firmware 010204, A 1234562, B 1234563, C off, D off,
// E off, F off: failed (write failed)".
std::string pagerLine(const PagerReport& report);
// "4 programmed, 1 failed."
std::string totalsLine(const ProductionTotals& totals);
// What ended the run, in a sentence; empty when its count was programmed.
const char* runEndText(RunEnd end);

}  // namespace halvernp::inline session
