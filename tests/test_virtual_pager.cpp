/*
 * Tests a simulated pager through its serial port and the host link: setup fields written into its
 * EEPROM with the block checksums kept valid, injected faults turned into each link call's result
 * within a bounded fake time, and the pager's checks on byte pacing, line speed, frames and write
 * timing. The PagerTest fixture builds a pager, a port on that pager and an IOProcess on that
 * port, all sharing one FakeClock. It rebuilds all three whenever a test calls connect. Tests then
 * inspect the pager's EEPROM, exchange log, wire log and pace violations.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "codeplug/dataprocess.h"
#include "codeplug/defaults.h"
#include "codeplug/fieldmap.h"
#include "link/clock.h"
#include "link/ioprocess.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;
using sim::Command;
using sim::Fault;
using sim::FaultRule;
using sim::PagerSetup;
using sim::VirtualPager;

// The 16-bit big-endian checksum sits in the two bytes just after the covered range, so a block of
// count bytes from first is checked against image.be16(first + count).
bool checksumHolds(const CodeplugImage& image, std::size_t first, std::size_t count) {
    return image.be16(first + count) == imageChecksum16(image, first, count);
}

// Checks three checksummed regions: 0x000 with its sum at 0xFE, 0x100 with its sum at 0x1FD, and a
// region whose start and length are read from the image itself. That last region covers length - 2
// bytes, so its sum takes the region's last two bytes.
bool allChecksumsHold(const CodeplugImage& image) {
    const std::size_t start = image.be16(fm::kFatStart);
    const std::size_t length = image.be16(fm::kFatLength);
    return checksumHolds(image, 0x000, 0xFE) && checksumHolds(image, 0x100, 0xFD) &&
           checksumHolds(image, start, length - 2);
}

class PagerTest : public ::testing::Test {
  protected:
    // Every test starts from a default pager on the default line; a test that needs other settings
    // calls connect again.
    void SetUp() override { connect({}); }

    // Tears down in dependency order: the link is built on the port, and the port on the pager and
    // clock, so both go before a new pager replaces the old one. The port is opened last with the
    // given line settings, which decide whether it reaches the pager at all.
    void connect(PagerSetup setup, LineSettings line = kPagerLine) {
        link.reset();
        port.reset();
        pager = std::make_unique<VirtualPager>(std::move(setup));
        port = std::make_unique<sim::VirtualPagerPort>(*pager, clock);
        link = std::make_unique<IOProcess>("COM1", *port, clock, data);
        port->open("/dev/ttyUSB0", line);
    }

    // Bytes straight onto the line with the given pause after each.
    void sendRaw(const std::vector<std::uint8_t>& bytes, std::uint32_t pauseMs) {
        // Each byte is followed by its pause, the last one included, so the fake clock advances by
        // bytes.size() * pauseMs.
        for (std::uint8_t b : bytes) {
            port->writeByte(b);
            clock.sleepMs(pauseMs);
        }
    }
    // Drains only the bytes the port holds now, stopping at the first readByte that reports none;
    // it does not wait for bytes still to come.
    std::vector<std::uint8_t> readAll() {
        std::vector<std::uint8_t> out;
        std::uint8_t b = 0;
        while (port->readByte(b))
            out.push_back(b);
        return out;
    }

    // io must be declared before data, because data is built on it and members are initialised in
    // declaration order.
    test::RecordingIO io;
    DataProcess data{io};
    // One fake clock drives both the port and the link, and its tickMs is what the fault test
    // measures.
    FakeClock clock;
    std::unique_ptr<VirtualPager> pager;
    std::unique_ptr<sim::VirtualPagerPort> port;
    std::unique_ptr<IOProcess> link;
};

// --- the pager's EEPROM -----------------------------------------------------

using VirtualPagerSetup = PagerTest;

TEST_F(VirtualPagerSetup, TheDefaultPagerHoldsTheDefaultImageWithValidChecksums) {
    const CodeplugImage& eeprom = pager->eeprom();
    EXPECT_TRUE(allChecksumsHold(eeprom));
    EXPECT_EQ(eeprom.text(fm::kVersionText, 6), "010204");
    CodeplugImage expected = buildDefaultImage().image;
    // The block checksums are copied from the EEPROM into the expected image, so the comparison
    // covers every other byte while allChecksumsHold checks the sums themselves.
    expected.setBe16(fm::kBlockAChecksum, eeprom.be16(fm::kBlockAChecksum));
    expected.setBe16(fm::kBlockBChecksum, eeprom.be16(fm::kBlockBChecksum));
    EXPECT_EQ(eeprom, expected);
    EXPECT_EQ(pager->identification(), "QM417-FVRZ 010204");
}

TEST_F(VirtualPagerSetup, SetupFieldsLandInTheEepromWithChecksumsKeptValid) {
    PagerSetup setup;
    setup.firmwareVersion = 10205;
    setup.bandByte = 0x0A;
    setup.serialNumber = "AB12";
    setup.pagerId = std::array<std::uint8_t, 2>{0xF0, 0x0F};
    setup.versionStamp = "010211";
    setup.patchLevel = 7;
    connect(setup);
    const CodeplugImage& eeprom = pager->eeprom();
    // firmwareVersion 10205 shows as six digits, "010205", with the leading zero kept.
    EXPECT_EQ(pager->identification(), "QM417-FVRZ 010205");
    EXPECT_EQ(eeprom[fm::kBandByte], 0x0A);
    // The serial number is padded with zero bytes to fill its ten-byte field.
    EXPECT_EQ(eeprom.text(fm::kSerialNumber, 10), std::string("AB12\0\0\0\0\0\0", 10));
    EXPECT_EQ(eeprom[fm::kPagerId], 0xF0);
    EXPECT_EQ(eeprom[fm::kPagerIdComplement], 0x0F);
    EXPECT_EQ(eeprom.text(fm::kVersionText, 6), "010211");
    EXPECT_EQ(eeprom[0x600 + 4 - 3], 7);  // the default patch block is 4 bytes at 0x600
    EXPECT_TRUE(allChecksumsHold(eeprom));

    // pllType lives in two bits of the synth byte, bit 2 as the high bit and bit 4 as the low.
    // Type 1 sets only bit 4, type 2 only bit 2 and type 3 both, so b & 0x14 is 0x10, 0x04 and
    // 0x14; every other bit must match the default image.
    for (int type = 0; type < 4; ++type) {
        PagerSetup pll;
        pll.pllType = type;
        connect(pll);
        const std::uint8_t b = pager->eeprom()[fm::kSynthB];
        EXPECT_EQ(2 * ((b >> 2) & 1) + ((b >> 4) & 1), type);
        EXPECT_EQ(b & ~0x14, buildDefaultImage().image[fm::kSynthB] & ~0x14);
    }
}

// An uninitialised pager keeps its marker, pager ID, version stamp and signature at 0xFF, yet
// still gets its serial number and the default synth byte.
TEST_F(VirtualPagerSetup, AFreshPagerHasNoMarkerIdStampOrCatalogue) {
    PagerSetup setup;
    setup.initialised = false;
    setup.serialNumber = "1234567890";
    connect(setup);
    const CodeplugImage& eeprom = pager->eeprom();
    EXPECT_EQ(eeprom[fm::kInitMarker], 0xFF);
    EXPECT_EQ(eeprom[fm::kPagerId], 0xFF);
    EXPECT_EQ(eeprom[fm::kPagerIdComplement], 0xFF);
    EXPECT_EQ(eeprom.text(fm::kVersionText, 6), std::string(6, '\xFF'));
    EXPECT_EQ(eeprom.text(fm::kSignature, 5), std::string(5, '\xFF'));
    EXPECT_EQ(eeprom.text(fm::kSerialNumber, 10), "1234567890");
    EXPECT_EQ(eeprom[fm::kSynthB], buildDefaultImage().image[fm::kSynthB]);
}

// A supplied EEPROM is used byte for byte, except that bandByte is still applied; the pattern i *
// 7, truncated to a byte, makes any other change show.
TEST_F(VirtualPagerSetup, AGivenEepromIsTakenAsItIs) {
    CodeplugImage image;
    for (std::size_t i = 0; i < CodeplugImage::kSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7);
    PagerSetup setup;
    setup.eeprom = image;
    setup.bandByte = 0x02;
    connect(setup);
    image[fm::kBandByte] = 0x02;
    EXPECT_EQ(pager->eeprom(), image);
}

// --- faults -----------------------------------------------------------------

using VirtualPagerFaults = PagerTest;

// Each row reconnects a fresh pager, adds one fault for the row's command and runs the operation.
// It checks the result, the fake time taken, that the first logged exchange carries the fault, and
// that the link then works again without pace violations. Some rows map across: a bad checksum on
// a write yields Nak, and a short reply to a write counts as NoCompletion only after the 10 s
// wait. A Nak or garbage answer to the reset still ends Acknowledged, within two rounds of its 350
// ms pause.
TEST_F(VirtualPagerFaults, EveryFaultEndsInItsResultCodeInBoundedTime) {
    using AnyResult =
        std::variant<IdentifyResult, StampResult, ReadResult, WriteResult, CommandResult>;
    struct Operation {
        const char* name;
        Command command;
        std::function<AnyResult(IOProcess&)> run;
    };
    const Operation identify{"identify", Command::Identify,
                             [](IOProcess& l) { return l.identifyPager(); }};
    // The version stamp is fetched with a read, so its faults are keyed on Command::Read.
    const Operation stamp{"stamp", Command::Read,
                          [](IOProcess& l) { return l.readVersionStamp(); }};
    const Operation read{"read", Command::Read,
                         [](IOProcess& l) { return l.readBlock(0x0100, 16, ProgressMode::Off); }};
    const Operation write{"write", Command::Write, [](IOProcess& l) {
                              // The write sends the link's txBuffer; filling it gives the frame
                              // known data.
                              l.txBuffer.fill(0x33);
                              return l.writeBlock(0x0220, 12, ProgressMode::Off);
                          }};
    const Operation reset{"reset", Command::Reset,
                          [](IOProcess& l) { return l.sendCommand("SQarRST"); }};

    // Fake milliseconds: the operation's own pauses, plus 5.2 s for a byte
    // that never comes, plus the 10 s completion wait of a write.
    struct Row {
        const Operation& op;
        Fault fault;
        AnyResult result;
        std::uint64_t maxMs;
    };
    const Row rows[] = {
        {identify, Fault::NoReply, IdentifyResult::NoReply, 100 + 5200},
        {identify, Fault::Nak, IdentifyResult::Nak, 100},
        {identify, Fault::BadChecksum, IdentifyResult::BadReply, 100},
        {identify, Fault::Garbage, IdentifyResult::BadReply, 100},
        {identify, Fault::ShortReply, IdentifyResult::NoReply, 100 + 5200},
        {stamp, Fault::NoReply, StampResult::NoReply, 50 + 5200},
        {stamp, Fault::Nak, StampResult::Nak, 50},
        {stamp, Fault::BadChecksum, StampResult::BadChecksum, 50},
        {stamp, Fault::Garbage, StampResult::UnexpectedReply, 50},
        {stamp, Fault::ShortReply, StampResult::NoReply, 50 + 5200},
        {read, Fault::NoReply, ReadResult::NoReply, 60 + 5200},
        {read, Fault::Nak, ReadResult::Nak, 60},
        {read, Fault::BadChecksum, ReadResult::BadChecksum, 60},
        {read, Fault::Garbage, ReadResult::UnexpectedReply, 60},
        {read, Fault::ShortReply, ReadResult::NoReply, 60 + 5200},
        {write, Fault::NoReply, WriteResult::NoReply, 690 + 5200},
        {write, Fault::Nak, WriteResult::Nak, 690},
        {write, Fault::BadChecksum, WriteResult::Nak, 690},
        {write, Fault::Garbage, WriteResult::UnexpectedReply, 690},
        {write, Fault::ShortReply, WriteResult::NoCompletion, 690 + 10000 + 5200},
        {write, Fault::NoCompletion, WriteResult::NoCompletion, 690 + 10000 + 5200},
        {reset, Fault::NoReply, CommandResult::NoReply, 350 + 5200},
        {reset, Fault::Nak, CommandResult::Acknowledged, 2 * 350},
        {reset, Fault::Garbage, CommandResult::Acknowledged, 2 * 350},
        {reset, Fault::ShortReply, CommandResult::NoReply, 350 + 5200},
        {reset, Fault::Identification, CommandResult::Acknowledged, 350},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.op.name << " fault " << static_cast<int>(row.fault));
        connect({});
        pager->addFault(FaultRule(row.fault, row.op.command));
        // Time is measured from here, because the clock keeps running across rows and reconnects.
        const std::uint64_t start = clock.tickMs();
        EXPECT_EQ(row.op.run(*link), row.result);
        EXPECT_LE(clock.tickMs() - start, row.maxMs);
        // Asserted rather than expected, so front() is never taken on an empty log.
        ASSERT_FALSE(pager->exchanges().empty());
        EXPECT_EQ(pager->exchanges().front().fault, row.fault);
        // Whatever was left on the line, the next exchange starts clean.
        EXPECT_EQ(link->identifyPager(), IdentifyResult::Identified);
        EXPECT_TRUE(pager->paceViolations().empty());
    }
}

// Exchanges are numbered from zero in the order the pager receives them, the identify being 0.
// atExchange(2) hits only the third exchange, the NoReply read of 0x0000. The address rule with
// repeated(-1) hits every read of 0x0100, here twice, and leaves the later read of 0x0000 with
// Fault::None.
TEST_F(VirtualPagerFaults, RulesPickExchangesByNumberAddressAndCount) {
    pager->addFault(FaultRule(Fault::NoReply).atExchange(2));
    pager->addFault(FaultRule(Fault::BadChecksum, Command::Read).atAddress(0x0100).repeated(-1));
    EXPECT_EQ(link->identifyPager(), IdentifyResult::Identified);                   // exchange 0
    EXPECT_EQ(link->readBlock(0x0000, 4, ProgressMode::Off), ReadResult::Read);     // 1
    EXPECT_EQ(link->readBlock(0x0000, 4, ProgressMode::Off), ReadResult::NoReply);  // 2
    EXPECT_EQ(link->readBlock(0x0100, 4, ProgressMode::Off), ReadResult::BadChecksum);
    EXPECT_EQ(link->readBlock(0x0100, 4, ProgressMode::Off), ReadResult::BadChecksum);
    EXPECT_EQ(link->readBlock(0x0000, 4, ProgressMode::Off), ReadResult::Read);

    const auto& log = pager->exchanges();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].command, Command::Identify);
    EXPECT_EQ(log[2].number, 2);
    EXPECT_EQ(log[2].fault, Fault::NoReply);
    EXPECT_EQ(log[3].address, 0x0100);
    EXPECT_EQ(log[3].count, 4u);
    EXPECT_EQ(log[4].fault, Fault::BadChecksum);
    EXPECT_EQ(log[5].fault, Fault::None);
}

// --- the pager's side of the protocol ---------------------------------------

using VirtualPagerProtocol = PagerTest;

// Each command is sent once 1 ms faster than its required pause and once at exactly that pause.
// Too fast, every byte after the first is flagged: the 5-byte read at 9 ms gives 4 flags, the
// first at byte index 1 with required 10 and gap 9. At the required pause nothing is flagged.
TEST_F(VirtualPagerProtocol, FlagsAHostThatSendsFasterThanThePausesAllow) {
    struct Case {
        std::vector<std::uint8_t> command;
        std::uint32_t gapMs;
        std::uint32_t requiredMs;
    };
    const Case cases[] = {
        {{'r', 0x00, 0x00, 0x00, 0x03}, 9, 10},
        {{'S', 'U', 'j', 'V'}, 24, 25},
        {{'S', 'Q', 'a', 'r', 'R', 'S', 'T'}, 49, 50},
    };
    for (const Case& c : cases) {
        connect({});
        sendRaw(c.command, c.gapMs);
        const auto& flagged = pager->paceViolations();
        ASSERT_EQ(flagged.size(), c.command.size() - 1);
        EXPECT_EQ(flagged.front().byteIndex, 1u);
        EXPECT_EQ(flagged.front().requiredMs, c.requiredMs);
        EXPECT_EQ(flagged.front().gapMs, c.gapMs);

        connect({});
        sendRaw(c.command, c.requiredMs);
        EXPECT_TRUE(pager->paceViolations().empty());
    }
}

TEST_F(VirtualPagerProtocol, RealTimeBytesTakeTheirTimeOnTheLine) {
    PagerSetup setup;
    setup.timing = sim::PagerTiming::realTime();
    connect(setup);
    ASSERT_EQ(link->identifyPager(), IdentifyResult::Identified);
    std::vector<double> times;
    for (const sim::WireByte& w : pager->wire())
        if (!w.fromHost)
            times.push_back(w.atMs);
    ASSERT_EQ(times.size(), 19u);  // length, 17 characters, checksum
    const double sentAt = 3 * 25;  // the host's 'V'
    for (std::size_t k = 0; k < times.size(); ++k)
        EXPECT_NEAR(times[k], sentAt + static_cast<double>(k + 1) * 1000.0 / 120.0, 1e-6) << k;
    // The host read the last byte when it was complete on the line.
    EXPECT_GE(clock.tickMs(), static_cast<std::uint64_t>(times.back()));
}

// With 250 ms per byte, a 12-byte write puts the completion ACK 12 * 250 = 3000 ms after the ACK
// that accepted the frame, and the host must have waited that long to see it.
TEST_F(VirtualPagerProtocol, TheCompletionByteFollowsTheEepromWriteTime) {
    PagerSetup setup;
    setup.timing.writeMsPerByte = 250;
    connect(setup);
    link->txBuffer.fill(0x5A);
    ASSERT_EQ(link->writeBlock(0x0220, 12, ProgressMode::Off), WriteResult::Written);
    const auto& wire = pager->wire();
    ASSERT_GE(wire.size(), 2u);
    // The write's answer ends with two ACKs: the frame's acceptance, then its completion.
    const sim::WireByte& ack = wire[wire.size() - 2];
    const sim::WireByte& done = wire.back();
    EXPECT_EQ(ack.byte, kAck);
    EXPECT_EQ(done.byte, kAck);
    EXPECT_DOUBLE_EQ(done.atMs - ack.atMs, 12 * 250);
    EXPECT_GE(clock.tickMs(), static_cast<std::uint64_t>(done.atMs));
}

// Each bad frame is answered by a single NAK and nothing more, and the EEPROM stays byte for byte
// as before. The two write frames differ only in their address and final byte.
TEST_F(VirtualPagerProtocol, BadFramesAreRefusedAndChangeNothing) {
    const CodeplugImage before = pager->eeprom();
    // A write whose checksum does not match its data.
    sendRaw({'w', 0x02, 0x20, 0x00, 0x01, 0x11, 0x22, 0x00, 0x34}, 10);
    EXPECT_EQ(readAll(), std::vector<std::uint8_t>{kNak});
    // A read and a write past the end of the EEPROM.
    sendRaw({'r', 0x07, 0xFF, 0x00, 0x01}, 10);
    EXPECT_EQ(readAll(), std::vector<std::uint8_t>{kNak});
    sendRaw({'w', 0x07, 0xFF, 0x00, 0x01, 0x11, 0x22, 0x00, 0x33}, 10);
    EXPECT_EQ(readAll(), std::vector<std::uint8_t>{kNak});
    EXPECT_EQ(pager->eeprom(), before);
}

// None of the stray bytes, the unknown text or the header cut off by the 2 s silence counts as an
// exchange. Only the following read is logged, at address 0x002E, and its 4-byte answer starts
// with ACK.
TEST_F(VirtualPagerProtocol, StrayBytesAndAbandonedCommandsAreForgotten) {
    // Bytes outside any command, a text the pager does not know, and a read
    // header broken off by a long silence.
    sendRaw({0x00, 0xFF, 'x', 'S', 'X', 'r', 0x00}, 10);
    clock.sleepMs(2000);
    sendRaw({'r', 0x00, 0x2E, 0x00, 0x00}, 10);
    const std::vector<std::uint8_t> answer = readAll();
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer[0], kAck);
    ASSERT_EQ(pager->exchanges().size(), 1u);
    EXPECT_EQ(pager->exchanges()[0].address, 0x002E);
}

TEST_F(VirtualPagerProtocol, TheResetIsCountedWhenThePagerHeardIt) {
    // The first reset is acknowledged and the second meets a NoReply fault; together they leave a
    // reset count of one.
    EXPECT_EQ(link->sendCommand("SQarRST"), CommandResult::Acknowledged);
    pager->addFault(FaultRule(Fault::NoReply, Command::Reset));
    EXPECT_EQ(link->sendCommand("SQarRST"), CommandResult::NoReply);
    EXPECT_EQ(pager->resets(), 1);
}

TEST_F(VirtualPagerProtocol, APortAtAnotherSpeedReachesNoPager) {
    // At 9600 baud the port never reaches the pager: nothing appears in the wire log and the
    // identify ends as NoReply.
    connect({}, LineSettings{9600, Parity::None, 8, StopBits::One});
    EXPECT_EQ(link->identifyPager(), IdentifyResult::NoReply);
    EXPECT_TRUE(pager->wire().empty());
}

}  // namespace
}  // namespace halvernp
