/*
 * Programs pager after pager on one port until a count is reached, a stop is asked for, or
 * something makes going on unsafe. `run` calls `programNext` with places 1, 2, 3 and so on. Each
 * call waits for an answer on the line, calls the station hooks, runs Program Pager and reports
 * the pager. After a success it checks the stepping and saves, then waits for the pager to go
 * silent. The waits pace their looks by `nextProbeMs_`, which carries over between waits. They
 * poll the stop flag in short sleeps and report port loss or return after each look.
 */
#include "session/production_run.h"

#include <algorithm>
#include <utility>

#include "codeplug/address_rules.h"
#include "codeplug/control_names.h"
#include "link/ioprocess.h"
#include "session/session.h"

namespace halvernp::inline session {

namespace {

// How often a wait looks at the stop request.
constexpr std::uint32_t kStopCheckMs = 100;

// Something answered the identification: a pager is on the cable, whatever
// it said.
bool answered(IdentifyResult result) {
    // Any reply, even one that could not be understood, means a pager is on the cable.
    return result != IdentifyResult::NoReply && result != IdentifyResult::SendFailed;
}

bool counted(const ProductionSettings& settings, const ProductionTotals& totals) {
    // False without a count. With a count of 5, it turns true once 5 pagers have succeeded, and a
    // count of 0 ends the run before the first pager.
    return settings.count && totals.programmed >= *settings.count;
}

// Program Pager did not start: nothing that another pager would change.
bool cannotProgram(const TransactionResult& result) {
    return result.reason == TransactionReason::NoPort ||
           result.reason == TransactionReason::PendingEdit;
}

// Counted maps to empty text. `runEndText` also gives empty text for any end not in this table.
constexpr std::pair<RunEnd, const char*> kEndTexts[] = {
    {RunEnd::Counted, ""},
    {RunEnd::Stopped, "The run was stopped."},
    {RunEnd::SaveFailed,
     "The run stops: the codeplug for the next pager could not be saved, so it cannot go on "
     "without giving an address twice."},
    {RunEnd::NotStepped,
     "The run stops: the addresses did not step, and the next pager would get an address "
     "already given."},
    {RunEnd::CannotProgram, "The run stops: Program Pager cannot start."},
};

std::string orUnknown(const std::string& text) {
    return text.empty() ? "unknown" : text;
}

}  // namespace

ProductionRun::ProductionRun(Session& session, const std::atomic<bool>& stop)
    : session_(session), stop_(stop) {}

ProductionTotals ProductionRun::run(const ProductionSettings& settings, const Report& report,
                                    const Notice& notice) {
    // Kept so that `watchPort` can report during waits deep inside `programNext`.
    notice_ = notice;
    ProductionTotals totals;
    // The place goes up for failed pagers too, so it is the pager's position on the line, not its
    // success count.
    for (int number = 1;; ++number) {
        if (const auto end = programNext(settings, number, totals, report)) {
            totals.end = *end;
            return totals;
        }
    }
}

std::optional<RunEnd> ProductionRun::programNext(const ProductionSettings& settings, int number,
                                                 ProductionTotals& totals, const Report& report) {
    if (counted(settings, totals))
        return RunEnd::Counted;
    if (hooks_.waiting)
        hooks_.waiting();
    if (!waitUntil(true, settings.probeIntervalMs))
        return RunEnd::Stopped;
    if (hooks_.beforeProgramming)
        if (const auto end = hooks_.beforeProgramming())
            return end;
    const TransactionResult result = session_.programPager();
    if (hooks_.afterProgramming)
        hooks_.afterProgramming(result);
    // Returned before the report, so such an attempt is neither reported nor counted.
    if (cannotProgram(result))
        return RunEnd::CannotProgram;
    report(PagerReport{number, session_.lastProgramming()});
    // A failure changes only `failed`. No step check and no save are done, and the codeplug's
    // addresses stay for the next pager.
    if (!result.ok())
        ++totals.failed;
    else if (const auto end = afterSuccess(settings, totals))
        return end;
    // Ends right after the last needed success without waiting for that pager to be taken off.
    if (counted(settings, totals))
        return RunEnd::Counted;
    if (!waitUntil(false, settings.probeIntervalMs))
        return RunEnd::Stopped;
    return std::nullopt;
}

std::optional<RunEnd> ProductionRun::afterSuccess(const ProductionSettings& settings,
                                                  ProductionTotals& totals) {
    // Counted before the checks, so a run ended by NotStepped or SaveFailed still counts this
    // pager as programmed.
    ++totals.programmed;
    if (!addressesStepped(session_.lastProgramming().codes))
        return RunEnd::NotStepped;
    if (!settings.savePath.empty() &&
        !session_.saveFile(settings.savePath, OverwritePolicy::Replace).ok())
        return RunEnd::SaveFailed;
    return std::nullopt;
}

bool ProductionRun::waitUntil(bool present, std::uint32_t intervalMs) {
    const int needed = present ? 1 : kSilentProbesTakenOff;
    for (int inARow = 0; inARow < needed;) {
        if (!pauseUntil(nextProbeMs_))
            return false;
        // Set from the time just before the probe, so pacing runs start to start. A look at 5000
        // ms with a 1000 ms interval allows the next at 6000 ms, however long the probe took.
        nextProbeMs_ = session_.link()->clock().tickMs() + intervalMs;
        // A look that disagrees with what is awaited starts the run of looks from zero.
        inARow = answered(session_.probePager()) == present ? inARow + 1 : 0;
        watchPort();
    }
    return true;
}

void ProductionRun::watchPort() {
    const bool lost = !session_.link()->deviceOpen();
    // Reports only a change, so a port that stays gone gives one Lost notice, not one per look.
    if (lost == portLost_)
        return;
    portLost_ = lost;
    if (notice_)
        notice_(lost ? PortNotice::Lost : PortNotice::Back);
}

bool ProductionRun::pauseUntil(std::uint64_t untilMs) {
    Clock& clock = session_.link()->clock();
    // Sleeps at most 100 ms at a time. With 250 ms left, it sleeps 100, 100 and then 50. An
    // untilMs already past, such as the initial 0, skips sleeping.
    for (std::uint64_t now = clock.tickMs(); now < untilMs; now = clock.tickMs()) {
        if (stop_.load())
            return false;
        clock.sleepMs(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kStopCheckMs, untilMs - now)));
    }
    // Looked at again so that a stop asked during the last sleep is not missed.
    return !stop_.load();
}

bool ProductionRun::addressesStepped(const CodesWritten& written) const {
    const DataProcess& dp = session_.data();
    // With automatic stepping off, unchanged addresses are expected.
    if (!dp.controls.checked(ctl::chkAutoIncrementorDecrement))
        return true;
    // The working codeplug now holds the addresses the next pager would get. An enabled code with
    // a positive step whose address is unchanged would repeat an address.
    const CodesWritten next = codesOf(dp.working);
    for (std::size_t i = 0; i < written.size(); ++i)
        if (written[i].enabled && dp.stepValues[i] > 0 && next[i].address == written[i].address)
            return false;
    return true;
}

std::string portNoticeLine(PortNotice notice, const std::string& port, const std::string& device) {
    // The device is named in brackets only when it differs from the port name.
    const std::string named = "The port " + port + (device == port ? "" : " (" + device + ")");
    return notice == PortNotice::Lost
               ? named +
                     " is gone: the cable or its USB adapter was pulled. Waiting for it to "
                     "come back..."
               : named + " is back: the run goes on.";
}

std::string pagerLine(const PagerReport& report) {
    const ProgrammingRecord& r = report.record;
    std::string line = "pager " + std::to_string(report.number) + ": " +
                       orUnknown(printableText(r.serialNumber)) + ", firmware " +
                       orUnknown(printableText(r.firmware));
    for (std::size_t i = 0; i < r.codes.size(); ++i) {
        line += ", ";
        line += static_cast<char>('A' + i);
        line += ' ';
        line += r.codes[i].enabled ? addressText(r.codes[i].address) : "off";
    }
    line += ": ";
    line += outcomeWord(r.result.outcome);
    // The reason is added only when the programming did not succeed.
    if (!r.result.ok())
        line += std::string(" (") + reasonText(r.result.reason) + ")";
    return line;
}

std::string totalsLine(const ProductionTotals& totals) {
    return std::to_string(totals.programmed) + " programmed, " + std::to_string(totals.failed) +
           " failed.";
}

const char* runEndText(RunEnd end) {
    const auto row = std::find_if(std::begin(kEndTexts), std::end(kEndTexts),
                                  [end](const auto& r) { return r.first == end; });
    return row == std::end(kEndTexts) ? "" : row->second;
}

}  // namespace halvernp::inline session
