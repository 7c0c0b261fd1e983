/*
 * Tests IOProcess, the byte-level link to the pager, against a simulated pager on a simulated port
 * in fake time. The tests cover identification, the codeplug version stamp, block reads and writes
 * with their checksums, the progress gauge, text commands and their resends, the pause after each
 * byte, and the port itself. The LinkTest fixture rebuilds pager, port and link in connect, so a
 * test can change the pager's setup and start again. It then clears the pauses recorded while
 * opening, so pauseLengths holds only what the test's own exchanges spent. Fault rules added to
 * the pager make it NAK, stay silent or answer wrongly for chosen commands.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codeplug/dataprocess.h"
#include "link/clock.h"
#include "link/ioprocess.h"
#include "link/port_names.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "test_support.h"

namespace halvernp {
namespace {

using sim::Command;
using sim::Fault;
using sim::FaultRule;
using sim::PagerSetup;

// Turns text into bytes, for comparing it with what the pager heard from the host.
std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint32_t> repeated(std::uint32_t ms, std::size_t times) {
    return std::vector<std::uint32_t>(times, ms);
}

// A link to a virtual pager in fake time, with the port open at 1200 8N1.
class LinkTest : public ::testing::Test {
  protected:
    // Every test starts with a pager in its default setup.
    void SetUp() override { connect({}); }

    void connect(PagerSetup setup) {
        // The link refers to the port, and the port to the pager, so they are released in that
        // order before new ones are made.
        link.reset();
        port.reset();
        pager = std::make_unique<sim::VirtualPager>(std::move(setup));
        port = std::make_unique<sim::VirtualPagerPort>(*pager, clock);
        link = std::make_unique<IOProcess>("COM1", *port, clock, data);
        // 1200 baud, parity 0, 8 data bits and 1 stop bit, the 8N1 line of the class comment.
        ASSERT_TRUE(link->openPort(1200, 0, 8, 1.0));
        // Pauses taken while opening are dropped, so a test's pauseLengths starts with its own
        // first byte.
        clock.clearPauses();
    }

    // Every value the gauge took, in order.
    void recordGauge() {
        // The observer is told the name of each control that changes; only changes of CGauge1
        // record the gauge value.
        data.controls.setObserver([this](const std::string& name) {
            if (name == "CGauge1")
                gauge.push_back(data.status.progress());
        });
    }

    // The members depend on those declared before them (data on io, port on pager and clock), and
    // the unique pointers are destroyed in reverse order of declaration.
    test::RecordingIO io;
    DataProcess data{io};
    FakeClock clock;
    std::unique_ptr<sim::VirtualPager> pager;
    std::unique_ptr<sim::VirtualPagerPort> port;
    std::unique_ptr<IOProcess> link;
    std::vector<int> gauge;
};

// --- identification ---------------------------------------------------------

using ProtocolIdentify = LinkTest;

// The host sends the four bytes "SUjV" with a 25 ms pause after each, and the digits after
// "QM417-FVRZ " become firmware 10204.
TEST_F(ProtocolIdentify, TakesTheFirmwareVersionFromTheIdentification) {
    EXPECT_EQ(link->identifyPager(), IdentifyResult::Identified);
    EXPECT_EQ(data.firmwareVersion, 10204u);
    EXPECT_EQ(data.controls.text("lblFireware_Version"), "QM417-FVRZ 010204");
    EXPECT_EQ(pager->hostBytes(), bytes("SUjV"));
    EXPECT_EQ(clock.pauseLengths(), repeated(25, 4));
    // This text's checksum is 0xF6: a checksum byte of 0x80 or more is no sign.
    EXPECT_EQ(pager->wire().back().byte, 0xF6);
    // No two bytes reached the pager closer together than the pause requires.
    EXPECT_TRUE(pager->paceViolations().empty());
}

TEST_F(ProtocolIdentify, RefusesTextsThatNameNoFirmwareVersion) {
    struct Case {
        const char* why;
        std::string text;
        IdentifyResult result;
        std::uint32_t firmware;
        bool labelShowsText;
    };
    // 17 characters plus 32 dots make 49, the longest text accepted; one more character gives
    // BadReply.
    const std::string fortyNine = "QM417-FVRZ 010205" + std::string(32, '.');
    const Case cases[] = {
        {"firmware 10205", "QM417-FVRZ 010205", IdentifyResult::Identified, 10205, true},
        {"longest text the buffer holds", fortyNine, IdentifyResult::Identified, 10205, true},
        {"15 characters: no room for the digits", "QM417-FVRZ 0102",
         IdentifyResult::NoFirmwareVersion, 0, true},
        {"16 characters: the sixth digit would be the checksum", "QM417-FVRZ 01020",
         IdentifyResult::NoFirmwareVersion, 0, true},
        {"a letter among the digits", "QM417-FVRZ 01O204", IdentifyResult::NoFirmwareVersion, 0,
         true},
        {"a blank among the digits", "QM417-FVRZ 0102 4", IdentifyResult::NoFirmwareVersion, 0,
         true},
        {"50 characters overrun the reply buffer", fortyNine + "x", IdentifyResult::BadReply, 0,
         false},
        {"a length byte of 0x80 or more is negative", std::string(130, 'Q'),
         IdentifyResult::BadReply, 0, false},
        // 256 zero bytes: the length byte is 0, and the byte after it is a
        // zero that would pass as the checksum of an empty text.
        {"a length byte of 0", std::string(256, '\0'), IdentifyResult::BadReply, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Firmware and label are reset before each case, so a case that changes neither shows 0
        // and "before".
        data.firmwareVersion = 0;
        data.status.showFirmwareText("before");
        PagerSetup setup;
        setup.identification = c.text;
        connect(setup);
        EXPECT_EQ(link->identifyPager(), c.result);
        EXPECT_EQ(data.firmwareVersion, c.firmware);
        // A well-framed reply shows its text even when it names no firmware; a BadReply leaves the
        // label as it was.
        EXPECT_EQ(data.controls.text("lblFireware_Version"), c.labelShowsText ? c.text : "before");
    }
}

TEST_F(ProtocolIdentify, AFailedIdentificationKeepsTheLastFirmwareVersion) {
    ASSERT_EQ(link->identifyPager(), IdentifyResult::Identified);
    PagerSetup setup;
    setup.identification = "QM417-FVRZ 0I0205";
    connect(setup);
    EXPECT_EQ(link->identifyPager(), IdentifyResult::NoFirmwareVersion);
    EXPECT_EQ(data.firmwareVersion, 10204u);
}

TEST_F(ProtocolIdentify, ANakLeavesTheRestUnreadForTheNextPurge) {
    // The pager is slow enough that the rest of the text is still arriving
    // when the NAK is read.
    PagerSetup setup;
    setup.timing = sim::PagerTiming::realTime();
    setup.identification =
        "QM417-FVRZ \x15"
        "10204";
    connect(setup);
    EXPECT_EQ(link->identifyPager(), IdentifyResult::Nak);
    // The link returns at the NAK without reading the bytes still arriving behind it.
    EXPECT_GT(port->pending(), 0u);
    // Waiting lets the rest of the text arrive, and the purge then drains all of it.
    clock.sleepMs(200);
    EXPECT_TRUE(link->purgePort());
    EXPECT_EQ(port->pending(), 0u);
}

// --- codeplug version stamp -------------------------------------------------

using ProtocolStamp = LinkTest;

TEST_F(ProtocolStamp, ReadsTheSixCharactersAt0x1F7) {
    EXPECT_EQ(link->readVersionStamp(), StampResult::Read);
    EXPECT_EQ(link->pagerVersionText, "010204");
    EXPECT_EQ(link->pagerVersion, 10204u);
    EXPECT_EQ(link->programVersion, 10210u);
    // The header is 'r', the address high byte then low byte, then the count minus one: 6 bytes
    // are sent as 0x00 0x05.
    EXPECT_EQ(pager->hostBytes(), (std::vector<std::uint8_t>{'r', 0x01, 0xF7, 0x00, 0x05}));
    // One 10 ms pause after each of the five header bytes.
    EXPECT_EQ(clock.pauseLengths(), repeated(10, 5));
}

TEST_F(ProtocolStamp, AStampThatIsNotSixDigitsReadsAsZeros) {
    // A letter, all zero bytes and a blank: each still gives StampResult::Read, but as "000000"
    // and version 0.
    const std::string stamps[] = {"01021A", std::string(6, '\0'), "0102 1"};
    for (const std::string& stamp : stamps) {
        PagerSetup setup;
        setup.versionStamp = stamp;
        connect(setup);
        EXPECT_EQ(link->readVersionStamp(), StampResult::Read);
        EXPECT_EQ(link->pagerVersionText, "000000");
        EXPECT_EQ(link->pagerVersion, 0u);
    }
    PagerSetup later;
    // A stamp newer than the program's own version 10210 is still read as it stands.
    later.versionStamp = "010211";
    connect(later);
    EXPECT_EQ(link->readVersionStamp(), StampResult::Read);
    EXPECT_EQ(link->pagerVersion, 10211u);
}

// --- block read -------------------------------------------------------------

using ProtocolReadBlock = LinkTest;

TEST_F(ProtocolReadBlock, ReadsBlockAWithItsPlainSum) {
    EXPECT_EQ(link->readBlock(0x0000, 256, ProgressMode::Off), ReadResult::Read);
    // A count of 256 goes out as 0x00 0xFF, the count minus one.
    EXPECT_EQ(pager->hostBytes(), (std::vector<std::uint8_t>{'r', 0x00, 0x00, 0x00, 0xFF}));
    // 10 ms after each header byte, then 10 ms more.
    EXPECT_EQ(clock.pauseLengths(), repeated(10, 6));
    // The checksum is the 16-bit sum of the data bytes, wrapping past 0xFFFF, and it follows the
    // data high byte first.
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(link->rxBuffer[i], pager->eeprom()[i]) << i;
        sum = static_cast<std::uint16_t>(sum + pager->eeprom()[i]);
    }
    EXPECT_EQ(link->rxBuffer[256], sum >> 8);
    EXPECT_EQ(link->rxBuffer[257], sum & 0xFF);
    // The read lets pending window messages run once, even with the gauge off.
    EXPECT_EQ(io.pendingMessageCalls, 1);
}

TEST_F(ProtocolReadBlock, OneByteAndAllOnes) {
    pager->eeprom()[0x02E] = 0x5A;
    link->rxBuffer.fill(0xAA);
    // The buffer is filled with 0xAA first to show which bytes the read overwrites or clears.
    EXPECT_EQ(link->readBlock(0x002E, 1, ProgressMode::Off), ReadResult::Read);
    EXPECT_EQ(pager->hostBytes(), (std::vector<std::uint8_t>{'r', 0x00, 0x2E, 0x00, 0x00}));
    // Data, checksum high, checksum low; the rest of the buffer cleared.
    EXPECT_EQ(link->rxBuffer[0], 0x5A);
    EXPECT_EQ(link->rxBuffer[1], 0x00);
    EXPECT_EQ(link->rxBuffer[2], 0x5A);
    EXPECT_EQ(link->rxBuffer[3], 0x00);

    for (std::size_t i = 0; i < 256; ++i)
        pager->eeprom()[0x300 + i] = 0xFF;
    // 256 bytes of 0xFF sum to 65280, 0xFF00: high byte 0xFF, low byte 0x00.
    EXPECT_EQ(link->readBlock(0x0300, 256, ProgressMode::Off), ReadResult::Read);
    EXPECT_EQ(link->rxBuffer[256], 0xFF);
    EXPECT_EQ(link->rxBuffer[257], 0x00);
}

TEST_F(ProtocolReadBlock, ClearsTheBufferEvenWhenTheReadFails) {
    // The buffer is cleared before the request, so the NAK leaves all zeros and no stale bytes.
    link->rxBuffer.fill(0xAA);
    pager->addFault(FaultRule(Fault::Nak, Command::Read));
    EXPECT_EQ(link->readBlock(0x0000, 16, ProgressMode::Off), ReadResult::Nak);
    for (std::uint8_t b : link->rxBuffer)
        ASSERT_EQ(b, 0);
}

TEST_F(ProtocolReadBlock, CountsBeyondTheBufferAreRefusedBeforeAnythingIsSent) {
    // A count of 0 is refused like one over kMaxReadCount.
    EXPECT_EQ(link->readBlock(0x0000, 0, ProgressMode::Off), ReadResult::BadCount);
    EXPECT_EQ(link->readBlock(0x0000, IOProcess::kMaxReadCount + 1, ProgressMode::Off),
              ReadResult::BadCount);
    EXPECT_TRUE(pager->hostBytes().empty());
    // The largest count the buffer holds is sent; this pager has no such
    // block and refuses it.
    EXPECT_EQ(link->readBlock(0x0000, IOProcess::kMaxReadCount, ProgressMode::Off),
              ReadResult::Nak);
    EXPECT_EQ(pager->hostBytes(), (std::vector<std::uint8_t>{'r', 0x00, 0x00, 0x08, 0x95}));
}

// --- block write ------------------------------------------------------------

using ProtocolWriteBlock = LinkTest;

TEST_F(ProtocolWriteBlock, SendsTheFrameThenWaitsForCompletion) {
    PagerSetup setup;
    // 100 ms per byte makes the 12-byte block take 1200 ms to program.
    setup.timing.writeMsPerByte = 100;
    connect(setup);
    const std::vector<std::uint8_t> block{'P',  'A',  'T',  'C',  'H',  0x06,
                                          0x00, 0x01, 0x40, 0x07, 0x00, 0xB1};
    std::copy(block.begin(), block.end(), link->txBuffer.begin());

    EXPECT_EQ(link->writeBlock(0x0200, block.size(), ProgressMode::Off), WriteResult::Written);

    // A write header is 'w', the address high and low, then the count minus one: 12 bytes go out
    // as 0x00 0x0B.
    std::vector<std::uint8_t> frame{'w', 0x02, 0x00, 0x00, 0x0B};
    frame.insert(frame.end(), block.begin(), block.end());
    frame.push_back(0x02);  // sum 0x026F
    frame.push_back(0x6F);
    EXPECT_EQ(pager->hostBytes(), frame);
    // 19 frame bytes (5 header, 12 data, 2 checksum), each with a 10 ms pause, then 500 ms before
    // the completion byte is awaited.
    std::vector<std::uint32_t> pauses = repeated(10, frame.size());
    pauses.push_back(500);
    EXPECT_EQ(clock.pauseLengths(), pauses);
    // 1200 ms of programming, 510 of it already spent in the pauses.
    EXPECT_EQ(clock.waitedMs(), 690u);
    for (std::size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(pager->eeprom()[0x200 + i], block[i]);
}

TEST_F(ProtocolWriteBlock, CompletionBytes) {
    struct Case {
        std::uint8_t completion;
        WriteResult result;
    };
    // 0x06 and 0x0C both count as completion; 'A' and a NAK (0x15) do not.
    for (const Case c :
         {Case{0x06, WriteResult::Written}, Case{0x0C, WriteResult::Written},
          Case{'A', WriteResult::NoCompletion}, Case{0x15, WriteResult::NoCompletion}}) {
        SCOPED_TRACE(c.completion);
        PagerSetup setup;
        setup.completionByte = c.completion;
        connect(setup);
        link->txBuffer[0] = 0x42;
        const std::uint64_t start = clock.tickMs();
        EXPECT_EQ(link->writeBlock(0x0220, 1, ProgressMode::Off), c.result);
        if (c.result == WriteResult::NoCompletion) {
            // Any other byte is passed over until 10 s after the ACK; one
            // more read may then take its 5.2 s.
            const std::uint64_t afterAck = start + 8 * 10 + 500;
            EXPECT_GE(clock.tickMs() - afterAck, 10000u);
            EXPECT_LE(clock.tickMs() - afterAck, 10000u + kByteWaitMs);
        }
    }
}

TEST_F(ProtocolWriteBlock, LetsTheWindowRepaintOnlyForBlockBAndThePatch) {
    struct Case {
        ProgressMode mode;
        int repaints;
    };
    // Only BlockB and PatchBlock let the window repaint once; Off and BlockA never do.
    for (const Case c : {Case{ProgressMode::Off, 0}, Case{ProgressMode::BlockA, 0},
                         Case{ProgressMode::BlockB, 1}, Case{ProgressMode::PatchBlock, 1}}) {
        io.pendingMessageCalls = 0;
        // A non-zero total, so the progress modes are not switched off.
        link->progressTotal = 515;
        EXPECT_EQ(link->writeBlock(0x0220, 1, c.mode), WriteResult::Written);
        EXPECT_EQ(io.pendingMessageCalls, c.repaints) << static_cast<int>(c.mode);
    }
}

TEST_F(ProtocolWriteBlock, CountsBeyondTheBufferAreRefusedBeforeAnythingIsSent) {
    EXPECT_EQ(link->writeBlock(0x0000, 0, ProgressMode::Off), WriteResult::BadCount);
    EXPECT_EQ(link->writeBlock(0x0000, IOProcess::kMaxWriteCount + 1, ProgressMode::Off),
              WriteResult::BadCount);
    EXPECT_TRUE(pager->hostBytes().empty());
    // Past the end of the EEPROM: the pager refuses, and keeps its bytes.
    const CodeplugImage before = pager->eeprom();
    link->txBuffer.fill(0x77);
    // 0x07F0 plus 32 bytes runs past the end of the EEPROM; the simulated pager NAKs the write.
    EXPECT_EQ(link->writeBlock(0x07F0, 32, ProgressMode::Off), WriteResult::Nak);
    // The refused write changes no byte of the pager's EEPROM.
    EXPECT_EQ(pager->eeprom(), before);
}

// --- progress gauge ---------------------------------------------------------

using ProtocolProgress = LinkTest;

TEST_F(ProtocolProgress, ModesMoveTheGaugeAcrossTheWholeTransaction) {
    recordGauge();
    // 256 bytes of a 1000-byte transaction. Reads round to the nearest,
    // writes truncate; writes count the 7 frame bytes into the total.
    struct Case {
        ProgressMode mode;
        bool write;
        std::size_t chunkBase;
        int last;
    };
    const Case cases[] = {
        {ProgressMode::BlockA, false, 0, 26},       // 257 / 1000 -> 25.7
        {ProgressMode::BlockB, false, 0, 51},       // 513 / 1000
        {ProgressMode::PatchBlock, false, 0, 77},   // 768 / 1000 -> 76.8
        {ProgressMode::BlockA, true, 0, 26},        // 262 / 1007 -> 26.0
        {ProgressMode::BlockB, true, 0, 51},        // 518 / 1007 -> 51.4
        {ProgressMode::PatchBlock, true, 0, 76},    // 773 / 1007 -> 76.8
        {ProgressMode::PatchBlock, true, 100, 86},  // 873 / 1007 -> 86.7
        {ProgressMode::PatchBlock, true, 255, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode)
                                          << (c.write ? " write " : " read ") << c.chunkBase);
        // Gauge and record start from zero, so each case shows only its own block's values.
        data.status.setProgress(0);
        gauge.clear();
        link->progressTotal = 1000;
        // chunkBase is added to the bytes already done, as the 100 and 255 cases show.
        link->chunkBase = c.chunkBase;
        const bool done = c.write ? link->writeBlock(0x0300, 256, c.mode) == WriteResult::Written
                                  : link->readBlock(0x0300, 256, c.mode) == ReadResult::Read;
        ASSERT_TRUE(done);
        ASSERT_FALSE(gauge.empty());
        EXPECT_EQ(gauge.back(), c.last);
        // Within one block the gauge only rises or stays put.
        EXPECT_TRUE(std::is_sorted(gauge.begin(), gauge.end()));
    }
}

TEST_F(ProtocolProgress, ModeOffAndAMissingTotalLeaveTheGaugeAlone) {
    data.status.setProgress(42);
    link->progressTotal = 1000;
    EXPECT_EQ(link->readBlock(0x0000, 256, ProgressMode::Off), ReadResult::Read);
    EXPECT_EQ(link->writeBlock(0x0300, 16, ProgressMode::Off), WriteResult::Written);
    // A total of 0 turns the gauge off even in a progress mode, so it keeps its 42.
    link->progressTotal = 0;
    EXPECT_EQ(link->readBlock(0x0000, 256, ProgressMode::BlockA), ReadResult::Read);
    EXPECT_EQ(data.status.progress(), 42);
}

// --- text commands ----------------------------------------------------------

using ProtocolSendCommand = LinkTest;

TEST_F(ProtocolSendCommand, ResetIsAcknowledged) {
    EXPECT_EQ(link->sendCommand("SQarRST"), CommandResult::Acknowledged);
    EXPECT_EQ(pager->hostBytes(), bytes("SQarRST"));
    // Seven bytes, each followed by a 50 ms pause.
    EXPECT_EQ(clock.pauseLengths(), repeated(50, 7));
    EXPECT_EQ(pager->resets(), 1);
    EXPECT_EQ(link->sendCommand("SUj0"), CommandResult::Acknowledged);
}

TEST_F(ProtocolSendCommand, Answers) {
    struct Case {
        const char* why;
        std::vector<FaultRule> faults;
        CommandResult result;
        int sends;
    };
    // A Garbage fault on the reset answers with '?' unless withByte gives another byte.
    const FaultRule garbage(Fault::Garbage, Command::Reset);  // '?', unknown to the protocol
    // An unknown byte makes the link send the command once more; a second unknown byte, another
    // command's answer, or silence ends the exchange. A NAK counts as unknown here, and the
    // identification string counts as an acknowledgement.
    const Case cases[] = {
        {"another command's answer: no resend",
         {FaultRule(garbage).withByte('0')},
         CommandResult::WrongReply,
         1},
        {"an unknown byte, then ACK", {garbage}, CommandResult::Acknowledged, 2},
        {"NAK is unknown here too",
         {FaultRule(Fault::Nak, Command::Reset)},
         CommandResult::Acknowledged,
         2},
        {"unknown twice: no third try",
         {FaultRule(garbage).repeated(2)},
         CommandResult::WrongReply,
         2},
        {"unknown, then another command's answer",
         {garbage, FaultRule(garbage).withByte('X')},
         CommandResult::WrongReply,
         2},
        {"unknown, then silence",
         {garbage, FaultRule(Fault::NoReply, Command::Reset)},
         CommandResult::NoReply,
         2},
        {"silence", {FaultRule(Fault::NoReply, Command::Reset)}, CommandResult::NoReply, 1},
        {"the identification string",
         {FaultRule(Fault::Identification, Command::Reset)},
         CommandResult::Acknowledged,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh pager per case, so no fault rule carries over from an earlier case.
        connect({});
        io.messages.clear();
        for (const FaultRule& f : c.faults)
            pager->addFault(f);
        EXPECT_EQ(link->sendCommand("SQarRST"), c.result);
        // Each send of the command is one exchange the pager saw.
        EXPECT_EQ(pager->exchanges().size(), static_cast<std::size_t>(c.sends));
    }
}

TEST_F(ProtocolSendCommand, TheIdentificationStringIsShownWhole) {
    pager->addFault(FaultRule(Fault::Identification, Command::Reset));
    EXPECT_EQ(link->sendCommand("SQarRST"), CommandResult::Acknowledged);
    ASSERT_EQ(io.messages.size(), 1u);
    // The identification string is shown with its trailing "\r", in a message with no caption.
    EXPECT_EQ(io.messages[0].text, "QM417-FVRZ 010204\r");
    EXPECT_EQ(io.messages[0].caption, "");  // a plain message

    struct Case {
        std::string identification;
        CommandResult result;
    };
    // A different model, a '+' for the '-', or a NAK byte inside the text: none of these is shown,
    // and a NAK byte gives Nak.
    for (const Case& c : {Case{"QM418-FVRZ 010204", CommandResult::WrongReply},
                          Case{"QM417+FVRZ 010204", CommandResult::WrongReply},
                          Case{"QM4\x15"
                               "17-FVRZ 0102",
                               CommandResult::Nak},
                          Case{"QM417-F\x15RZ 010204", CommandResult::Nak}}) {
        PagerSetup setup;
        setup.identification = c.identification;
        connect(setup);
        io.messages.clear();
        pager->addFault(FaultRule(Fault::Identification, Command::Reset));
        EXPECT_EQ(link->sendCommand("SQarRST"), c.result) << c.identification;
        EXPECT_TRUE(io.messages.empty());
    }
}

TEST_F(ProtocolSendCommand, AnUnknownCommandIsNotSent) {
    // An unknown command text is refused before any byte goes out.
    EXPECT_EQ(link->sendCommand("SQarRSX"), CommandResult::UnknownCommand);
    EXPECT_TRUE(pager->hostBytes().empty());
}

// --- pacing -----------------------------------------------------------------

using ProtocolPacing = LinkTest;

TEST_F(ProtocolPacing, EachPauseRunsFromTheMomentItsByteWasHandedOver) {
    // A port that takes writeMs to take each byte over: that time lies inside
    // the pause after the byte instead of being added to it, and the pager
    // still hears the bytes at least the pause apart.
    struct SlowPort : BytePort {
        BytePort& inner;
        Clock& clock;
        std::uint32_t writeMs;
        SlowPort(BytePort& p, Clock& c, std::uint32_t ms) : inner(p), clock(c), writeMs(ms) {}
        OpenResult open(const std::string& d, const LineSettings& s) override {
            return inner.open(d, s);
        }
        bool close() override { return inner.close(); }
        bool writeByte(std::uint8_t b) override {
            clock.waitMs(writeMs);
            return inner.writeByte(b);
        }
        bool readByte(std::uint8_t& b) override { return inner.readByte(b); }
        bool purge() override { return inner.purge(); }
        bool isOpen() const override { return inner.isOpen(); }
        std::uint32_t byteWaitMs() const override { return inner.byteWaitMs(); }
        void setByteWaitMs(std::uint32_t ms) override { inner.setByteWaitMs(ms); }
    };
    struct Case {
        std::uint32_t writeMs;
        std::uint64_t resetMs;  // "SQarRST" and its answer
    } const cases[] = {{0, 7 * 50}, {7, 7 * 50}, {60, 7 * 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writeMs);
        connect({});
        SlowPort slow(*port, clock, c.writeMs);
        // A second link over the slow port, sharing the fixture's clock and data.
        IOProcess paced("COM1", slow, clock, data);
        const std::uint64_t start = clock.tickMs();
        EXPECT_EQ(paced.sendCommand("SQarRST"), CommandResult::Acknowledged);
        EXPECT_EQ(clock.tickMs() - start, c.resetMs);
        // Only the pauses are recorded, and each stays 50 ms long whatever the hand-over took.
        EXPECT_EQ(clock.pauseLengths(), repeated(50, 7));
        EXPECT_TRUE(pager->paceViolations().empty());
    }
}

// --- the port under the protocol -------------------------------------------

using ProtocolPort = LinkTest;

TEST_F(ProtocolPort, APortThatFailedToOpenFailsEveryExchange) {
    ASSERT_TRUE(link->closePort());
    // Opens from now on fail as busy, so reopenPort cannot get the port back.
    port->failOpens(OpenError::Busy);
    link->reopenPort();
    ASSERT_EQ(io.messages.size(), 1u);
    // The failed reopen is reported once, naming the port.
    EXPECT_EQ(io.messages[0].text, "\"COM1\" is used by another application now!");
    EXPECT_EQ(link->identifyPager(), IdentifyResult::SendFailed);
    EXPECT_EQ(link->readVersionStamp(), StampResult::SendFailed);
    EXPECT_EQ(link->readBlock(0, 16, ProgressMode::Off), ReadResult::SendFailed);
    EXPECT_EQ(link->writeBlock(0, 16, ProgressMode::Off), WriteResult::SendFailed);
    EXPECT_EQ(link->sendCommand("SQarRST"), CommandResult::SendFailed);
    // No exchange put a byte on the wire to the pager.
    EXPECT_TRUE(pager->hostBytes().empty());
}

TEST_F(ProtocolPort, ReopenPortStartsEveryTransactionFromAFreshPort) {
    link->reopenPort();
    EXPECT_TRUE(link->opened());
    // One open in connect and one in reopenPort.
    EXPECT_EQ(port->opens(), 2);
    EXPECT_EQ(port->lastSettings(), kPagerLine);
    EXPECT_EQ(port->lastDevicePath(), platformDevicePath(1));  // COM1's device
}

TEST_F(ProtocolPort, AWriteThatLosesItsPortStopsWaitingForCompletion) {
    // A port that closed under the link (cable pulled) brings no completion
    // byte; the wait ends instead of spinning on a dead port.
    PagerSetup setup;
    // A completion byte that never counts, so without the lost port the wait would run its full 10
    // s.
    setup.completionByte = 'A';
    connect(setup);
    struct ClosingPort : BytePort {
        BytePort& inner;
        int reads = 0;
        explicit ClosingPort(BytePort& p) : inner(p) {}
        OpenResult open(const std::string& d, const LineSettings& s) override {
            return inner.open(d, s);
        }
        bool close() override { return inner.close(); }
        bool writeByte(std::uint8_t b) override { return inner.writeByte(b); }
        bool readByte(std::uint8_t& b) override {
            // The third read closes the real port underneath, as if the cable had been pulled.
            if (++reads == 3)
                inner.close();
            return inner.readByte(b);
        }
        bool purge() override { return inner.purge(); }
        bool isOpen() const override { return inner.isOpen(); }
        std::uint32_t byteWaitMs() const override { return inner.byteWaitMs(); }
        void setByteWaitMs(std::uint32_t ms) override { inner.setByteWaitMs(ms); }
    } closing(*port);
    IOProcess dying("COM1", closing, clock, data);
    dying.txBuffer[0] = 1;
    EXPECT_EQ(dying.writeBlock(0x0220, 1, ProgressMode::Off), WriteResult::NoCompletion);
    // The wait ended well before 10 s once the port was gone.
    EXPECT_LT(clock.tickMs(), 10000u);
}

}  // namespace
}  // namespace halvernp
