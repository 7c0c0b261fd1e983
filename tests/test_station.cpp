#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "link/clock.h"
#include "session/assignments.h"
#include "session/session.h"
#include "session/station.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "test_support.h"

namespace halvernp {
namespace {

// A cable that, once armed, holds its byte number `holdAt` until every armed
// cable of the station has come as far: the pagers on all of them are then
// being written at the same moment.
class HeldPort : public BytePort {
  public:
    HeldPort(BytePort& inner, std::barrier<std::function<void()>>* hold)
        : inner_(inner), hold_(hold) {}
    OpenResult open(const std::string& d, const LineSettings& s) override {
        return inner_.open(d, s);
    }
    bool close() override { return inner_.close(); }
    bool writeByte(std::uint8_t b) override {
        if (armed && ++sinceArmed == holdAt && hold_ != nullptr)
            hold_->arrive_and_wait();
        return inner_.writeByte(b);
    }
    bool readByte(std::uint8_t& b) override { return inner_.readByte(b); }
    bool purge() override { return inner_.purge(); }
    bool isOpen() const override { return inner_.isOpen(); }
    std::uint32_t byteWaitMs() const override { return inner_.byteWaitMs(); }
    void setByteWaitMs(std::uint32_t ms) override { inner_.setByteWaitMs(ms); }

    std::atomic<bool> armed{false};
    int sinceArmed = 0;
    static constexpr int holdAt = 200;  // well into the blocks being written

  private:
    BytePort& inner_;
    std::barrier<std::function<void()>>* hold_;
};

// One port of the station in fake time: a batch of virtual pagers on COMn
// whose serial numbers start at QKAPABAn00, logging into the station's log.
struct PortRig {
    test::RecordingIO io;
    FakeClock clock;
    sim::VirtualPager pager;
    sim::VirtualPagerPort wire{pager, clock};
    HeldPort port;
    Session session{io};

    PortRig(int n, int pagers, const std::string& log, std::barrier<std::function<void()>>* hold)
        : pager(setupOf(n, pagers)), port(wire, hold) {
        session.setBackupsDirectory({});
        session.setProgrammingLogPath(log);
        session.setBackupClock([] { return QDateTime(QDate(2026, 12, 13), QTime(3, 15, 0)); });
        const std::string name = "COM" + std::to_string(n);
        session.attachPort(PortChoice{n, name, name}, port, clock, PortOpening::Now);
    }
    ~PortRig() { session.detachPort(); }

    static sim::PagerSetup setupOf(int n, int pagers) {
        sim::PagerSetup s;
        s.batchSize = pagers;
        s.serialNumber = "QKAPABA" + std::to_string(n) + "00";
        return s;
    }
};

// A station of several ports in fake time. The template codeplug steps codes
// A, B and F (the codes the start-up codeplug has on) by one for each pager,
// from A 1234560, B 1234561, F 1234565; the next pager's codeplug is kept in
// next.dat.
struct StationRig {
    QTemporaryDir dir;
    std::string log = dir.filePath("log.csv").toStdString();
    std::string nextPath = dir.filePath("next.dat").toStdString();
    test::RecordingIO templateIO;
    Session templateSession{templateIO};
    std::unique_ptr<std::barrier<std::function<void()>>> hold;
    std::vector<std::unique_ptr<PortRig>> ports;
    std::atomic<bool> stop{false};
    std::vector<std::pair<std::size_t, PagerReport>> reports;
    std::function<void(std::size_t, PortState)> onState;

    explicit StationRig(const std::vector<int>& pagersPerPort, bool holdWrites = false) {
        const AssignmentResult stepping =
            applyAssignments(templateSession, {{"chkAutoIncrementorDecrement", "on"},
                                               {"rgpCapCodeAutoIncrementDecrement", "0"},
                                               {"edtIncDec1", "1"},
                                               {"edtIncDec2", "1"},
                                               {"edtIncDec6", "1"}});
        EXPECT_EQ(stepping.status, AssignmentStatus::AsTyped) << stepping.error;
        if (holdWrites)
            hold = std::make_unique<std::barrier<std::function<void()>>>(
                static_cast<std::ptrdiff_t>(pagersPerPort.size()), [this] { stop = true; });
        for (std::size_t i = 0; i < pagersPerPort.size(); ++i)
            ports.push_back(std::make_unique<PortRig>(static_cast<int>(i + 1), pagersPerPort[i],
                                                      log, hold.get()));
    }

    StationTotals run(std::optional<int> count) {
        AddressSequence sequence(templateSession, nextPath, count);
        std::vector<Session*> sessions;
        for (auto& p : ports)
            sessions.push_back(&p->session);
        Station station(sequence, sessions, stop);
        return station.run(
            ProductionSettings{},
            [this](std::size_t port, const PagerReport& r) {
                reports.push_back({port, r});
            },
            [this](std::size_t port, PortState s) {
                if (s == PortState::Programming)
                    ports[port]->port.armed = true;
                if (onState)
                    onState(port, s);
            });
    }

    // Code A of every pager each port's batch took off, as the pager holds
    // it, with whether its write succeeded (the pager's version stamp is
    // this program's).
    std::vector<std::uint32_t> codeAReceived(bool programmedOnly) const {
        std::vector<std::uint32_t> out;
        for (const auto& [port, r] : reports)
            if (!programmedOnly || r.record.result.ok())
                out.push_back(r.record.codes[0].address);
        return out;
    }
    // The codes of the codeplug kept for the next pager.
    CodesWritten next() {
        test::RecordingIO io;
        Session loaded(io);
        EXPECT_TRUE(loaded.loadFile(nextPath).ok());
        return codesOf(loaded.data().working);
    }
};

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::uint32_t> range(std::uint32_t from, std::uint32_t count) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < count; ++i)
        v.push_back(from + i);
    return v;
}

TEST(Station, ThreePortsShareOneSteppedSequence) {
    StationRig rig({4, 4, 4});
    const StationTotals result = rig.run(12);
    EXPECT_EQ(result.totals.programmed, 12);
    EXPECT_EQ(result.totals.failed, 0);
    EXPECT_EQ(result.totals.end, RunEnd::Counted);
    for (const ProductionTotals& port : result.perPort)
        EXPECT_EQ(port.programmed, 4);

    // Twelve pagers, twelve consecutive sets: none given twice, none skipped,
    // whichever port took which; B and F moved in step with A.
    EXPECT_EQ(sorted(rig.codeAReceived(true)), range(1234560, 12));
    for (const auto& [port, r] : rig.reports) {
        EXPECT_EQ(r.record.codes[1].address, r.record.codes[0].address + 1);
        EXPECT_EQ(r.record.codes[5].address, r.record.codes[0].address + 5);
        EXPECT_EQ(r.record.port, "COM" + std::to_string(port + 1));
    }
    // What each pager holds is what was reported for it.
    std::multiset<std::uint32_t> held;
    for (const auto& p : rig.ports)
        for (const CodeplugImage& eeprom : p->pager.pagersTakenOff())
            held.insert(codesOf(eeprom)[0].address);
    const std::vector<std::uint32_t> heldA(held.begin(), held.end());
    EXPECT_EQ(heldA, range(1234560, 12));
    // Pagers are numbered in the order they were reported.
    for (std::size_t i = 0; i < rig.reports.size(); ++i)
        EXPECT_EQ(rig.reports[i].second.number, static_cast<int>(i + 1));

    // The next pager's codeplug holds the set after the last one given.
    const CodesWritten next = rig.next();
    EXPECT_EQ(next[0].address, 1234572u);
    EXPECT_EQ(next[1].address, 1234573u);
    EXPECT_EQ(next[5].address, 1234577u);

    // The log has two rows for every pager, one as its writes began and one
    // with the outcome, each naming its port.
    const std::string log = test::readAll(QString::fromStdString(rig.log)).toStdString();
    for (int n = 1; n <= 3; ++n) {
        const std::string port = ",COM" + std::to_string(n) + ",";
        std::size_t rows = 0;
        for (std::size_t at = log.find(port); at != std::string::npos; at = log.find(port, at + 1))
            ++rows;
        EXPECT_EQ(rows, 8u) << port;
    }
}

TEST(Station, AFailedPagersSetGoesToExactlyOneOtherPager) {
    StationRig rig({4, 4});
    // The second pager on COM2 refuses block B.
    rig.ports[1]->pager.addFault(
        sim::FaultRule(sim::Fault::Nak, sim::Command::Write).atAddress(0x100).onPager(2));
    const StationTotals result = rig.run(6);
    EXPECT_EQ(result.totals.programmed, 6);
    EXPECT_EQ(result.totals.failed, 1);
    EXPECT_EQ(result.totals.end, RunEnd::Counted);

    const std::vector<std::uint32_t> failed = [&] {
        std::vector<std::uint32_t> v;
        for (const auto& [port, r] : rig.reports)
            if (!r.record.result.ok())
                v.push_back(r.record.codes[0].address);
        return v;
    }();
    ASSERT_EQ(failed.size(), 1u);
    // Six programmed pagers hold six consecutive sets: the failed pager's set
    // went to one of them, and the sequence went on past it, not around it.
    const std::vector<std::uint32_t> programmed = sorted(rig.codeAReceived(true));
    EXPECT_EQ(programmed, range(1234560, 6));
    EXPECT_EQ(std::count(programmed.begin(), programmed.end(), failed[0]), 1);
    EXPECT_EQ(rig.next()[0].address, 1234566u);
}

TEST(Station, TheNextFileIsAheadOfEverySetBeforeItsWriteBegins) {
    StationRig rig({3, 3});
    std::set<std::uint32_t> handedOut;
    std::vector<std::string> faults;
    rig.onState = [&](std::size_t port, PortState s) {
        if (s != PortState::Programming)
            return;
        handedOut.insert(codesOf(rig.ports[port]->session.data().working)[0].address);
        // Killed at this moment, the run would start again from next.dat:
        // its set must be beyond every set handed out.
        const std::uint32_t next = rig.next()[0].address;
        if (next <= *handedOut.rbegin())
            faults.push_back(std::to_string(next) + " not beyond " +
                             std::to_string(*handedOut.rbegin()));
    };
    const StationTotals result = rig.run(6);
    EXPECT_EQ(result.totals.programmed, 6);
    EXPECT_EQ(handedOut.size(), 6u);
    EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(Station, AStopLetsEveryPagerBeingWrittenFinish) {
    // Both cables are held well into their first write until the other is
    // as far; the stop comes then.
    StationRig rig({3, 3}, true);
    const StationTotals result = rig.run(std::nullopt);
    EXPECT_TRUE(rig.stop.load());
    EXPECT_EQ(result.totals.end, RunEnd::Stopped);
    EXPECT_EQ(result.totals.programmed, 2);
    EXPECT_EQ(result.totals.failed, 0);
    ASSERT_EQ(rig.reports.size(), 2u);
    EXPECT_NE(rig.reports[0].first, rig.reports[1].first);
    for (const auto& [port, r] : rig.reports)
        EXPECT_TRUE(r.record.result.ok()) << reasonText(r.record.result.reason);
}

TEST(Station, WithoutACountTheLastFreshSetEndsTheRun) {
    StationRig rig({3, 3});
    // Code A one step below the highest address: two sets are left.
    ASSERT_EQ(applyAssignments(rig.templateSession, {{"edtCodeA", "2097150"}}).status,
              AssignmentStatus::AsTyped);
    const StationTotals result = rig.run(std::nullopt);
    EXPECT_EQ(result.totals.end, RunEnd::NotStepped);
    EXPECT_EQ(sorted(rig.codeAReceived(true)), range(2097150, 2));
}

}  // namespace
}  // namespace halvernp
