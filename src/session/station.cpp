/*
 * Runs a production station: each port's Session gets its own QThread running a ProductionRun, and
 * every port draws its address sets from one AddressSequence, which guards itself with its own
 * mutex. Before each pager a port's hook takes a set and types it into that session's code fields
 * with setCodes; after the write the set goes back to the sequence, either as programmed or as
 * given back. The station's thread checks every kStopCheck for the stop request, the count or a
 * spent sequence, and then sets stopPorts_, which the port runs and their hooks read. Once every
 * thread has ended, the per-port totals are summed.
 */
#include "session/station.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <utility>

#include "codeplug/address_rules.h"
#include "codeplug/control_names.h"
#include "session/session.h"

namespace halvernp::inline session {

namespace {

// How often the station looks at the stop request while its ports run.
constexpr auto kStopCheck = std::chrono::milliseconds(20);

// Whether each enabled code with a step of its own moved to another address.
bool stepped(const DataProcess& dp, const CodesWritten& before, const CodesWritten& after) {
    // Disabled codes and codes with a step of 0 are ignored; for example, an enabled code with
    // step 1 still at 1000 after stepping gives false.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i].enabled && dp.stepValues[i] > 0 && after[i].address == before[i].address)
            return false;
    return true;
}

// An end that says something went wrong, rather than the run being over.
bool faulty(RunEnd end) {
    // Counted and Stopped are the run's ordinary ends; every other RunEnd counts as a fault.
    return end != RunEnd::Counted && end != RunEnd::Stopped;
}

}  // namespace

AddressSequence::AddressSequence(Session& templateSession, std::string savePath,
                                 std::optional<int> count)
    : template_(templateSession), savePath_(std::move(savePath)), count_(count) {}

std::optional<RunEnd> AddressSequence::take(CodesWritten& codes) {
    const std::lock_guard lock(mutex_);
    // Counting the sets being written keeps ports from taking more than the count needs: with
    // count 5, 3 programmed and 2 writing, a third port gets Counted.
    if (count_ && programmed_ + writing_ >= *count_)
        return RunEnd::Counted;
    // Given-back sets are handed out before any fresh one, oldest failure first, so an address is
    // retried before the template steps again.
    if (givenBack_.empty()) {
        if (const auto end = takeFresh(codes))
            return end;
    } else {
        codes = givenBack_.front();
        givenBack_.pop_front();
    }
    // Every take that returns nullopt must be matched by exactly one finished call, or spent() can
    // never become true.
    ++writing_;
    return std::nullopt;
}

std::optional<RunEnd> AddressSequence::takeFresh(CodesWritten& codes) {
    if (ended_)
        return ended_;
    DataProcess& dp = template_.data();
    codes = codesOf(dp.working);
    // The codes were copied before stepping, so the pager gets this set and the template holds the
    // next one.
    if (dp.controls.checked(ctl::chkAutoIncrementorDecrement)) {
        stepCodesAfterProgramming(dp);
        // The set handed out now is the last one: the next would repeat it.
        if (!stepped(dp, codes, codesOf(dp.working))) {
            // The current set is still handed out; ended_ makes every later takeFresh return
            // NotStepped.
            ended_ = RunEnd::NotStepped;
            return std::nullopt;
        }
    }
    // The file is saved after stepping, so it holds the next set. If the save fails, this set is
    // not handed out and writing_ is not raised.
    if (!savePath_.empty() && !template_.saveFile(savePath_, OverwritePolicy::Replace).ok()) {
        ended_ = RunEnd::SaveFailed;
        return ended_;
    }
    return std::nullopt;
}

void AddressSequence::finished(const CodesWritten& codes, bool ok) {
    const std::lock_guard lock(mutex_);
    --writing_;
    if (ok)
        ++programmed_;
    else
        givenBack_.push_back(codes);
}

bool AddressSequence::counted() const {
    const std::lock_guard lock(mutex_);
    return count_ && programmed_ >= *count_;
}

bool AddressSequence::spent() const {
    const std::lock_guard lock(mutex_);
    // Without a NotStepped or SaveFailed end, ended_ stays empty, so a run with no count ends only
    // on the stop request.
    return ended_ && givenBack_.empty() && writing_ == 0;
}

int AddressSequence::programmed() const {
    const std::lock_guard lock(mutex_);
    return programmed_;
}

void setCodes(Session& session, const CodesWritten& codes) {
    DataProcess& dp = session.data();
    // Every field takes its new address before any is committed, so that the
    // duplicate check compares the new addresses only.
    for (int n = 1; n <= kCodeCount; ++n)
        if (codes[static_cast<std::size_t>(n - 1)].enabled)
            dp.controls.setText(codeControls(n).edit,
                                std::to_string(codes[static_cast<std::size_t>(n - 1)].address));
    for (int n = 1; n <= kCodeCount; ++n)
        if (codes[static_cast<std::size_t>(n - 1)].enabled)
            commitAddressCode(dp, n);
}

Station::Station(AddressSequence& sequence, std::vector<Session*> ports,
                 const std::atomic<bool>& stop)
    : sequence_(sequence), ports_(std::move(ports)), stop_(stop) {}

StationTotals Station::run(const ProductionSettings& settings, const Report& report,
                           const StateChange& state) {
    report_ = report;
    state_ = state;
    StationTotals result;
    result.perPort.resize(ports_.size());

    std::mutex doneMutex;
    std::condition_variable doneChanged;
    std::size_t done = 0;
    // Qt's threads, so that a serial port made on one may use its notifiers.
    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t port = 0; port < ports_.size(); ++port) {
        // result, doneMutex and done are captured by reference; run waits for every thread before
        // they go out of scope.
        threads.emplace_back(QThread::create([&, port] {
            const auto runThisPort = [&] { result.perPort[port] = runPort(port, settings); };
            // If portThread_ never calls runThisPort, that port's totals stay default-constructed.
            if (portThread_)
                portThread_(port, runThisPort);
            else
                runThisPort();
            // done is raised whether or not the port ran, so the wait below always ends.
            const std::lock_guard lock(doneMutex);
            ++done;
            doneChanged.notify_all();
        }));
        threads.back()->start();
    }

    std::unique_lock lock(doneMutex);
    while (done < ports_.size()) {
        // stopping_ is called only while stopPorts_ is still false, and the next line sets it, so
        // it runs at most once.
        if (stop_.load() && !stopPorts_ && stopping_)
            stopping_();
        if (stop_.load() || sequence_.counted() || sequence_.spent())
            stopPorts_ = true;
        // Wakes when a port finishes or after 20 ms, so a stop request reaches the ports within
        // about that time.
        doneChanged.wait_for(lock, kStopCheck);
    }
    lock.unlock();
    for (const auto& t : threads)
        t->wait();

    // The first faulty end in port order replaces Counted or Stopped.
    result.totals.end = sequence_.counted() ? RunEnd::Counted : RunEnd::Stopped;
    bool faultSeen = false;
    for (const ProductionTotals& t : result.perPort) {
        result.totals.programmed += t.programmed;
        result.totals.failed += t.failed;
        if (!faultSeen && faulty(t.end)) {
            result.totals.end = t.end;
            faultSeen = true;
        }
    }
    return result;
}

ProductionTotals Station::runPort(std::size_t port, ProductionSettings settings) {
    Session& session = *ports_[port];
    CodesWritten taken{};
    const auto setState = [&](PortState s) {
        const std::lock_guard lock(reportMutex_);
        state_(port, s);
    };
    // The count and the save file belong to the shared sequence, so this port's own run must
    // neither count nor save.
    settings.count.reset();
    settings.savePath.clear();
    ProductionHooks hooks;
    hooks.waiting = [&] { setState(PortState::Waiting); };
    hooks.beforeProgramming = [&]() -> std::optional<RunEnd> {
        // The stop request is passed on to the ports only now and then: a
        // pager not yet begun is not begun once it came.
        if (stop_.load() || stopPorts_.load())
            return RunEnd::Stopped;
        // taken is shared with afterProgramming, which hands the same set back to finished.
        if (const auto end = sequence_.take(taken))
            return end;
        setCodes(session, taken);
        setState(PortState::Programming);
        return std::nullopt;
    };
    hooks.afterProgramming = [&](const TransactionResult& result) {
        sequence_.finished(taken, result.ok());
    };

    ProductionRun production(session, stopPorts_);
    production.setHooks(std::move(hooks));
    ProductionTotals totals = production.run(
        settings,
        [&](const PagerReport& r) {
            const std::lock_guard lock(reportMutex_);
            PagerReport numbered = r;
            // Numbering under reportMutex_ makes the numbers follow the order of the reports
            // across every port.
            numbered.number = ++reported_;
            report_(port, numbered);
            state_(port, r.record.result.ok() ? PortState::TakeOff : PortState::Failed);
        },
        [&](PortNotice notice) {
            const std::lock_guard lock(reportMutex_);
            if (notice_)
                notice_(port, notice);
        });
    setState(PortState::Finished);
    return totals;
}

}  // namespace halvernp::inline session
