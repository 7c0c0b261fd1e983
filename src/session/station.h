#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/production_run.h"
#include "session/programming_log.h"

namespace halvernp::inline session {

class Session;

// The addresses of a production station: one sequence that every port takes
// from, so that no address set is given to two pagers.
//
// The sequence is the codeplug of a template session: its codes are the next
// fresh set, and automatic increment or decrement (when on) steps them each
// time a fresh set is handed out. A set goes to a pager the moment its write
// is to begin; before a fresh set is handed out, the codeplug with the set
// after it is saved (when a file is named), so that what the file holds after
// a crash is never an address already sent to a pager. A pager that failed
// gives its set back; the next pager on any port gets it, and only that one.
//
// All of it may be called from the ports' threads at once.
class AddressSequence {
  public:
    // template_ must outlive the sequence and be used by nobody else while
    // the run lasts. savePath empty: nothing is saved.
    AddressSequence(Session& templateSession, std::string savePath, std::optional<int> count);

    // The set for a pager whose write is about to begin, or why none is
    // given: the count is reached with the pagers being written (Counted),
    // the file for the next set could not be saved (SaveFailed), the
    // addresses can step no further (NotStepped).
    std::optional<RunEnd> take(CodesWritten& codes);
    // What the write of a taken set came to: a success counts, a failure
    // gives the set back.
    void finished(const CodesWritten& codes, bool ok);

    // The count is programmed.
    bool counted() const;
    // No fresh set is left, none was given back and none is being written:
    // no pager can be programmed any more.
    bool spent() const;
    int programmed() const;

  private:
    std::optional<RunEnd> takeFresh(CodesWritten& codes);

    Session& template_;
    const std::string savePath_;
    const std::optional<int> count_;
    mutable std::mutex mutex_;
    std::deque<CodesWritten> givenBack_;
    int programmed_ = 0;
    int writing_ = 0;
    std::optional<RunEnd> ended_;  // no fresh set is left, and why
};

// Sets the codes of a session's codeplug to the addresses of a set, as the
// technician would type them into the code fields (enabled codes only).
void setCodes(Session& session, const CodesWritten& codes);

// What one port of a station is doing, for its line of the view.
enum class PortState {
    Waiting,      // for a pager
    Programming,  // with the gauge's percentage
    TakeOff,      // the pager is programmed: take it off
    Failed,       // the pager failed (the reason in the report): take it off
    Finished,     // the port's run ended
};

struct StationTotals {
    ProductionTotals totals;
    std::vector<ProductionTotals> perPort;
};

// A production station: one production run per port, each on a thread of its
// own, all taking their addresses from one sequence. A port whose pager is
// slow or failing holds up no other; a stop request (or the sequence running
// out) ends every port between two pagers, so that every pager being written
// is finished first. The run ends when every port's run has ended.
class Station {
  public:
    using Report = std::function<void(std::size_t port, const PagerReport&)>;
    using StateChange = std::function<void(std::size_t port, PortState)>;
    // Runs a port's run (the function given) on that port's thread, with
    // what must be made and let go there: a port that must live on the
    // thread that uses it, say. Not running it leaves the port out.
    using PortThread = std::function<void(std::size_t port, const std::function<void()>& run)>;

    // Each session has the template's codeplug and its port attached (by
    // the port thread, when there is one); the sessions must outlive the
    // station.
    Station(AddressSequence& sequence, std::vector<Session*> ports, const std::atomic<bool>& stop);

    void setPortThread(PortThread portThread) { portThread_ = std::move(portThread); }
    // Called once, on the thread that runs the station, when the stop
    // request is passed on to the ports.
    void setStopping(std::function<void()> stopping) { stopping_ = std::move(stopping); }
    // Called from a port's thread, one at a time with the reports, when its
    // port is lost and when it is back.
    using PortNoticeOf = std::function<void(std::size_t port, PortNotice)>;
    void setPortNotice(PortNoticeOf notice) { notice_ = std::move(notice); }

    // report and state are called from the ports' threads, one at a time;
    // pagers are numbered in the order they are reported.
    StationTotals run(const ProductionSettings& settings, const Report& report,
                      const StateChange& state);

  private:
    ProductionTotals runPort(std::size_t port, ProductionSettings settings);

    AddressSequence& sequence_;
    std::vector<Session*> ports_;
    const std::atomic<bool>& stop_;
    std::atomic<bool> stopPorts_{false};
    std::mutex reportMutex_;
    int reported_ = 0;
    Report report_;
    StateChange state_;
    PortThread portThread_;
    std::function<void()> stopping_;
    PortNoticeOf notice_;
};

}  // namespace halvernp::inline session
