#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "files/codeplug_file.h"
#include "link/clock.h"
#include "session/assignments.h"
#include "session/production_run.h"
#include "session/session.h"
#include "session_on_pager.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

// Records what it is shown; asked to, it stops a run the first time a
// transaction lets the window repaint, in the middle of programming a pager.
class StoppingIO : public test::RecordingIO {
  public:
    void processPendingMessages() override {
        if (stopOnRepaint != nullptr)
            *stopOnRepaint = true;
    }
    std::atomic<bool>* stopOnRepaint = nullptr;
};

// The cable with a watch on it: when each byte went to the pager and how
// long each read was to wait for its byte; and a stop request for the run
// once a byte is sent after stopAtMs.
class WatchedPort : public BytePort {
  public:
    struct Sent {
        std::uint64_t atMs;
        std::uint8_t byte;
    };
    struct Read {
        std::size_t sentBefore;  // bytes sent before the read
        std::uint32_t waitMs;
    };

    WatchedPort(BytePort& inner, Clock& clock, std::atomic<bool>& stop)
        : inner_(inner), clock_(clock), stop_(stop) {}

    OpenResult open(const std::string& d, const LineSettings& s) override {
        return inner_.open(d, s);
    }
    bool close() override { return inner_.close(); }
    bool writeByte(std::uint8_t b) override {
        sent.push_back({clock_.tickMs(), b});
        if (clock_.tickMs() >= stopAtMs)
            stop_ = true;
        return inner_.writeByte(b);
    }
    bool readByte(std::uint8_t& b) override {
        reads.push_back({sent.size(), inner_.byteWaitMs()});
        return inner_.readByte(b);
    }
    bool purge() override { return inner_.purge(); }
    bool isOpen() const override { return inner_.isOpen(); }
    std::uint32_t byteWaitMs() const override { return inner_.byteWaitMs(); }
    void setByteWaitMs(std::uint32_t ms) override { inner_.setByteWaitMs(ms); }

    // Where each identification ("SUjV") begins among the bytes sent.
    std::vector<std::size_t> identifications() const {
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i + 4 <= sent.size(); ++i)
            if (sent[i].byte == 'S' && sent[i + 1].byte == 'U' && sent[i + 2].byte == 'j' &&
                sent[i + 3].byte == 'V')
                starts.push_back(i);
        return starts;
    }

    std::uint64_t stopAtMs = UINT64_MAX;
    std::vector<Sent> sent;
    std::vector<Read> reads;

  private:
    BytePort& inner_;
    Clock& clock_;
    std::atomic<bool>& stop_;
};

// A production line in fake time: a session whose codeplug steps codes A, B
// and F (the codes the start-up codeplug has on) by one after each pager, on
// a watched cable with a batch of virtual pagers, logging into a folder of
// its own at 03:15:00 on 13 December 2026.
struct ProductionLine : test::SessionOnPager<StoppingIO> {
    std::string nextPath = dir.filePath("next.dat").toStdString();
    std::atomic<bool> stop{false};
    WatchedPort watched{port, clock, stop};
    std::vector<PagerReport> reports;
    std::vector<std::string> savedWhenReported;  // the next pager's file, as each was reported
    std::vector<std::uint64_t> reportedAtMs;
    std::function<void()> onReport;                             // after each report
    std::vector<std::pair<PortNotice, std::uint64_t>> notices;  // and when each came
    std::function<void(PortNotice)> onNotice;                   // after each notice

    explicit ProductionLine(sim::PagerSetup setup)
        : SessionOnPager(std::move(setup), PortOpening::Now) {
        session.attachPort(PortChoice{1, "COM1", "COM1"}, watched, clock, PortOpening::Now);
        const AssignmentResult stepping =
            applyAssignments(session, {{"chkAutoIncrementorDecrement", "on"},
                                       {"rgpCapCodeAutoIncrementDecrement", "0"},
                                       {"edtIncDec1", "1"},
                                       {"edtIncDec2", "1"},
                                       {"edtIncDec6", "1"}});
        EXPECT_EQ(stepping.status, AssignmentStatus::AsTyped) << stepping.error;
    }
    // The session lets go of the watched cable before the cable goes.
    ~ProductionLine() { session.detachPort(); }

    ProductionTotals run(ProductionSettings settings) {
        ProductionRun production(session, stop);
        return production.run(
            settings,
            [this](const PagerReport& r) {
                reports.push_back(r);
                savedWhenReported.push_back(
                    test::readAll(QString::fromStdString(nextPath)).toStdString());
                reportedAtMs.push_back(clock.tickMs());
                if (onReport)
                    onReport();
            },
            [this](PortNotice notice) {
                notices.emplace_back(notice, clock.tickMs());
                if (onNotice)
                    onNotice(notice);
            });
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const PagerReport& r : reports)
            out.push_back(pagerLine(r));
        return out;
    }
};

sim::PagerSetup batchOf(int pagers) {
    sim::PagerSetup setup;
    setup.batchSize = pagers;
    setup.serialNumber = "QKAPABA123";
    return setup;
}

// Codes A, B and F of an image (the others are off).
std::vector<std::uint32_t> codesABF(const CodeplugImage& image) {
    const CodesWritten codes = codesOf(image);
    return {codes[0].address, codes[1].address, codes[5].address};
}

bool checksumsValid(const CodeplugImage& image) {
    CodeplugImage sealed = image;
    sim::VirtualPager::makeChecksumsValid(sealed);
    return sealed == image;
}

TEST(ProductionRun, FivePagersWithAFaultInTheThird) {
    ProductionLine line(batchOf(5));
    // The third pager refuses block B: block A is written, the rest is not.
    line.pager.addFault(
        sim::FaultRule(sim::Fault::Nak, sim::Command::Write).atAddress(0x100).onPager(3));

    const ProductionTotals totals = line.run({4, line.nextPath, 1000});
    EXPECT_EQ(totals.programmed, 4);
    EXPECT_EQ(totals.failed, 1);
    EXPECT_EQ(totals.end, RunEnd::Counted);
    EXPECT_FALSE(totals.ok());
    EXPECT_EQ(totalsLine(totals), "4 programmed, 1 failed.");

    // The failed pager is not stepped past: the fourth gets its addresses.
    const std::string codes[] = {
        "A 1234560, B 1234561, C off, D off, E off, F 1234565",
        "A 1234561, B 1234562, C off, D off, E off, F 1234566",
        "A 1234562, B 1234563, C off, D off, E off, F 1234567",
        "A 1234563, B 1234564, C off, D off, E off, F 1234568",
    };
    const std::vector<std::string> expectedLines = {
        "pager 1: QKAPABA123, firmware 010204, " + codes[0] + ": programmed",
        "pager 2: QKAPABA124, firmware 010204, " + codes[1] + ": programmed",
        "pager 3: QKAPABA125, firmware 010204, " + codes[2] + ": failed (write failed)",
        "pager 4: QKAPABA126, firmware 010204, " + codes[2] + ": programmed",
        "pager 5: QKAPABA127, firmware 010204, " + codes[3] + ": programmed",
    };
    EXPECT_EQ(line.lines(), expectedLines);

    // Each pager's EEPROM: its own serial number, the addresses it received,
    // every block whole, and this program's stamp in block B of the
    // programmed ones (the third kept the stamp it had).
    const std::vector<CodeplugImage>& eeproms = line.pager.pagersTakenOff();
    ASSERT_EQ(eeproms.size(), 5u);
    const std::vector<std::vector<std::uint32_t>> received = {{1234560, 1234561, 1234565},
                                                              {1234561, 1234562, 1234566},
                                                              {1234562, 1234563, 1234567},
                                                              {1234562, 1234563, 1234567},
                                                              {1234563, 1234564, 1234568}};
    for (std::size_t i = 0; i < eeproms.size(); ++i) {
        SCOPED_TRACE("pager " + std::to_string(i + 1));
        const CodeplugImage& e = eeproms[i];
        EXPECT_EQ(e.text(fm::kSerialNumber, fm::kSerialNumberLength),
                  "QKAPABA12" + std::to_string(3 + i));
        EXPECT_EQ(codesABF(e), received[i]);
        EXPECT_EQ(e.text(fm::kVersionText, fm::kVersionTextLength), i == 2 ? "010204" : "010210");
        EXPECT_TRUE(checksumsValid(e));
    }
    EXPECT_EQ(line.pager.resets(), 4);

    // The technician saw what Program Pager shows, and nothing of the probes.
    std::vector<std::string> shown(2, linkmsg::kCodeplugProgrammed);
    shown.push_back(linkmsg::kProgramingFail);
    shown.insert(shown.end(), 2, linkmsg::kCodeplugProgrammed);
    EXPECT_EQ(line.io.texts(), shown);

    // The log has two rows for every pager: as its writes begin, and when
    // its programming has ended.
    const QStringList rows =
        QString(test::readAll(QString::fromStdString(line.log))).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 11);
    EXPECT_TRUE(rows[0].startsWith("Date and time,Port,Serial number,Firmware,"));
    const std::string first =
        "2026-12-13 03:15:00,COM1,QKAPABA123,010204,010210,930.5125,1234560,on,"
        "1234561,on,1234562,off,1234563,off,1234564,off,1234565,on,5,";
    EXPECT_EQ(rows[1].toStdString(), first + "being written,");
    EXPECT_EQ(rows[2].toStdString(), first + "programmed,");
    EXPECT_TRUE(rows[6].startsWith("2026-12-13 03:15:00,COM1,QKAPABA125,010204,"))
        << rows[6].toStdString();
    EXPECT_TRUE(rows[6].contains(",1234562,on,1234563,on,") &&
                rows[6].endsWith(",5,failed,write failed"))
        << rows[6].toStdString();
    EXPECT_TRUE(rows[10].contains("QKAPABA127") && rows[10].contains(",1234563,on,1234564,on,"));

    // The file held the codeplug of each pager by the time it was found, and
    // holds the next one's now: a run killed at any point gives no address
    // twice.
    line.savedWhenReported.push_back(
        test::readAll(QString::fromStdString(line.nextPath)).toStdString());
    EXPECT_EQ(line.savedWhenReported[0], "");
    std::vector<std::vector<std::uint32_t>> saved = received;
    saved.push_back({1234564, 1234565, 1234569});
    ASSERT_EQ(line.savedWhenReported.size(), saved.size());
    for (std::size_t i = 1; i < saved.size(); ++i) {
        test::RecordingIO io;
        DataProcess dp(io);
        initialiseWorkingImage(dp);
        ASSERT_TRUE(loadCodeplugFile(dp, line.savedWhenReported[i]).ok()) << i;
        EXPECT_EQ(codesABF(dp.working), saved[i]) << "saved before pager " << i + 1;
    }

    // After the last pager nothing answers.
    line.clock.sleepMs(60000);
    EXPECT_EQ(line.session.probePager(), IdentifyResult::NoReply);
    EXPECT_EQ(line.pager.pagerNumber(), 5);
}

TEST(ProductionRun, AStopEndsTheRunOnlyOnceTheRunningPagerIsDone) {
    ProductionLine line(batchOf(3));
    line.io.stopOnRepaint = &line.stop;
    const ProductionTotals totals = line.run({});
    EXPECT_EQ(totals.end, RunEnd::Stopped);
    EXPECT_EQ(totals.programmed, 1);
    EXPECT_TRUE(totals.ok());
    ASSERT_EQ(line.reports.size(), 1u);
    EXPECT_TRUE(line.reports[0].record.result.ok());
    // The pager was written whole and reset; the next was never looked at.
    ASSERT_EQ(line.pager.pagersTakenOff().size(), 1u);
    EXPECT_TRUE(checksumsValid(line.pager.pagersTakenOff()[0]));
    EXPECT_EQ(line.pager.exchanges().back().command, sim::Command::Reset);
    EXPECT_EQ(line.pager.pagerNumber(), 1);
}

TEST(ProductionRun, APulledCableIsToldAtOnceAndTheRunGoesOnOnceItIsBack) {
    // The next pager comes a minute after the first, once the cable is back.
    sim::PagerSetup setup = batchOf(2);
    setup.offCableMs = 60000;
    ProductionLine line(setup);
    std::uint64_t pulledAtMs = 0;
    line.onReport = [&] {
        if (line.reports.size() > 1)
            return;
        // The first pager is done: the USB adapter is pulled, and its device
        // hangs up and goes.
        line.port.close();
        line.port.failOpens(OpenError::NotFound);
        pulledAtMs = line.clock.tickMs();
    };
    line.onNotice = [&](PortNotice notice) {
        if (notice != PortNotice::Lost)
            return;
        // Plugged in again 20 s later; a run that kept looking at the dead
        // port would have no end.
        line.clock.sleepMs(20000);
        line.port.failOpens(OpenError::None);
    };
    line.watched.stopAtMs = 600000;  // a run that never got the port back
    const ProductionTotals totals = line.run({2, {}, 1000});
    EXPECT_EQ(totals.end, RunEnd::Counted);
    EXPECT_EQ(totals.programmed, 2);
    EXPECT_EQ(totals.failed, 0);
    ASSERT_EQ(line.notices.size(), 2u);
    EXPECT_EQ(line.notices[0].first, PortNotice::Lost);
    // At the first look at the line after the pull.
    EXPECT_LE(line.notices[0].second - pulledAtMs, 1000u + Session::kProbeByteWaitMs);
    EXPECT_EQ(line.notices[1].first, PortNotice::Back);
    // At the first look once it was back.
    EXPECT_LE(line.notices[1].second - (line.notices[0].second + 20000), 1000u);
    EXPECT_EQ(line.lines()[1].substr(0, 20), "pager 2: QKAPABA124,");
    // The looks at the dead port showed nothing.
    EXPECT_EQ(line.io.texts(), std::vector<std::string>(2, linkmsg::kCodeplugProgrammed));

    EXPECT_EQ(portNoticeLine(PortNotice::Lost, "COM3", "/dev/ttyUSB0"),
              "The port COM3 (/dev/ttyUSB0) is gone: the cable or its USB adapter was pulled. "
              "Waiting for it to come back...");
    EXPECT_EQ(portNoticeLine(PortNotice::Back, "/dev/ttyUSB0", "/dev/ttyUSB0"),
              "The port /dev/ttyUSB0 is back: the run goes on.");
}

TEST(ProductionRun, ARunStopsWhenTheAddressesDidNotStep) {
    // Code A stepped by one lands on code B: stepping refuses, and the next
    // pager would get the same addresses.
    ProductionLine line(batchOf(3));
    ASSERT_EQ(applyAssignments(line.session, {{"edtIncDec2", "0"}, {"edtIncDec6", "0"}}).status,
              AssignmentStatus::AsTyped);
    const ProductionTotals totals = line.run({std::nullopt, line.nextPath, 1000});
    EXPECT_EQ(totals.end, RunEnd::NotStepped);
    EXPECT_EQ(totals.programmed, 1);
    EXPECT_FALSE(totals.ok());
    EXPECT_EQ(line.io.texts().back(),
              "ERROR: Duplicate codes exists. It will be reset to correct value.");
    // Nothing was saved that would hand the addresses out again.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(line.nextPath)));
    EXPECT_EQ(line.pager.pagerNumber(), 1);
}

TEST(ProductionRun, ACodeWithAStepOf0StaysWhileTheOthersStep) {
    ProductionLine line(batchOf(3));
    ASSERT_EQ(applyAssignments(line.session, {{"edtIncDec6", "0"}}).status,
              AssignmentStatus::AsTyped);
    const ProductionTotals totals = line.run({3, line.nextPath, 1000});
    EXPECT_EQ(totals.end, RunEnd::Counted);
    EXPECT_EQ(totals.programmed, 3);
    EXPECT_TRUE(totals.ok());
    const std::vector<std::vector<std::uint32_t>> received = {
        {1234560, 1234561, 1234565}, {1234561, 1234562, 1234565}, {1234562, 1234563, 1234565}};
    const std::vector<CodeplugImage>& eeproms = line.pager.pagersTakenOff();
    ASSERT_EQ(eeproms.size(), received.size());
    for (std::size_t i = 0; i < eeproms.size(); ++i)
        EXPECT_EQ(codesABF(eeproms[i]), received[i]) << "pager " << i + 1;
}

TEST(ProductionRun, AProbeShowsNothingAndOpensAClosedPortQuietly) {
    ProductionLine line(batchOf(1));
    line.session.link()->closePort();
    EXPECT_EQ(line.session.probePager(), IdentifyResult::Identified);
    EXPECT_TRUE(line.session.link()->opened());

    line.session.link()->closePort();
    line.port.failOpens(OpenError::Busy);
    EXPECT_EQ(line.session.probePager(), IdentifyResult::SendFailed);
    EXPECT_TRUE(line.io.messages.empty()) << line.io.texts().front();
    // Outside a probe the port-busy message is shown as ever.
    line.session.link()->reopenPort();
    EXPECT_EQ(line.io.messages.size(), 1u);
}

TEST(ProductionRun, WithNoPagerOnTheLineALookStartsEverySecondAndWaitsBriefly) {
    // One pager, programmed and taken off; then nothing answers for ten
    // seconds.
    ProductionLine line(batchOf(1));
    line.onReport = [&line] { line.watched.stopAtMs = line.clock.tickMs() + 10000; };
    const ProductionTotals totals = line.run({});
    EXPECT_EQ(totals.end, RunEnd::Stopped);
    EXPECT_EQ(totals.programmed, 1);
    ASSERT_EQ(line.reportedAtMs.size(), 1u);
    const std::uint64_t programmedAt = line.reportedAtMs[0];

    // The first look found the pager; Program Pager began with the second
    // identification, and the third is the first look after it. From there
    // the looks start a second apart, however long each waited for an answer,
    // and whether they waited for the pager to go or for the next to come.
    const std::vector<std::size_t> starts = line.watched.identifications();
    ASSERT_GE(starts.size(), 3u);
    const auto startMs = [&line](std::size_t i) { return line.watched.sent[i].atMs; };
    EXPECT_GE(startMs(starts[2]), programmedAt);
    std::vector<std::uint64_t> gaps;
    for (std::size_t i = 3; i < starts.size(); ++i)
        gaps.push_back(startMs(starts[i]) - startMs(starts[i - 1]));
    EXPECT_GE(gaps.size(), 9u);
    EXPECT_EQ(gaps, std::vector<std::uint64_t>(gaps.size(), 1000)) << testing::PrintToString(gaps);

    // Program Pager waits the full time for each byte, a look only briefly;
    // the link has its full wait again afterwards.
    int programReads = 0;
    for (const WatchedPort::Read& read : line.watched.reads) {
        const bool programming = read.sentBefore > starts[1] && read.sentBefore <= starts[2];
        programReads += programming ? 1 : 0;
        EXPECT_EQ(read.waitMs, programming ? kByteWaitMs : Session::kProbeByteWaitMs)
            << "read after " << read.sentBefore << " bytes sent";
    }
    EXPECT_GT(programReads, 50);
    EXPECT_EQ(line.session.link()->byteWaitMs(), kByteWaitMs);
}

TEST(ProductionRun, APagerCountsAsTakenOffOnlyAfterThreeLooksInARowWentUnanswered) {
    // One pager that stays on the cable; after its programming, the next
    // identifications it hears go unanswered, as when answers are lost on
    // the line.
    const struct {
        int dropped;
        std::size_t programmings;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dropped) + " answers lost");
        ProductionLine line(sim::PagerSetup{});
        line.onReport = [&line, &c] {
            if (line.reports.size() == 1)
                line.pager.addFault(sim::FaultRule(sim::Fault::NoReply, sim::Command::Identify)
                                        .repeated(c.dropped));
            line.watched.stopAtMs = line.clock.tickMs() + 20000;
        };
        const ProductionTotals totals = line.run({});
        EXPECT_EQ(totals.end, RunEnd::Stopped);
        EXPECT_EQ(line.reports.size(), c.programmings);
        EXPECT_EQ(static_cast<std::size_t>(line.pager.resets()), c.programmings);
        EXPECT_EQ(totals.failed, 0);
    }
}

TEST(VirtualPagerBatch, SerialNumbersCountUpAsAnOdometer) {
    const std::pair<const char*, const char*> cases[] = {
        {"QKAPABA123", "QKAPABA124"},
        {"QKAPABA129", "QKAPABA130"},
        {"QKAPABZ999", "QKAPACA000"},
        {"0000000000", "0000000001"},
        {"AB-9", "AC-0"},
    };
    for (const auto& [from, to] : cases)
        EXPECT_EQ(sim::VirtualPager::nextSerialNumber(from), to) << from;
}

}  // namespace
}  // namespace halvernp
