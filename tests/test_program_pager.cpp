#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "codeplug/address_codec.h"
#include "codeplug/standard_codec.h"
#include "files/codeplug_file.h"
#include "link/pager_image.h"
#include "link/transactions.h"
#include "link_fixture.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;
using sim::Command;
using sim::Fault;
using sim::FaultRule;
using sim::PagerSetup;
using test::faultAt;
using test::LinkFixture;
using test::pagerEeprom;
using Reason = TransactionReason;

// The EEPROM areas that Program Pager writes: blocks A and B, the signature
// with the FAT and the pager ID, and the patch area.
bool writtenByProgramming(std::size_t a) {
    return a < 0x1FF || (a >= 0x200 && a < 0x20E) || a >= 0x600;
}

TEST(ProgramPager, ReadThenProgramThenReadBackChangesExactlyWhatIsWritten) {
    PagerSetup setup;
    setup.serialNumber = "QKAPABA123";
    setup.firmwareVersion = 10205;
    setup.patchLevel = 3;
    LinkFixture f(setup);
    readPager(*f.link);
    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    f.io.clear();

    // An edit between read and program.
    f.dp.working[fm::codeRecord(1) + fm::record::kRepeat] = 9;
    const CodeplugImage before = f.pager->eeprom();
    const TransactionResult result = programPager(*f.link);
    EXPECT_EQ(result.outcome, Outcome::Succeeded);
    EXPECT_EQ(result.reason, Reason::None);
    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugProgrammed});
    EXPECT_EQ(f.io.messages[0].caption, "Information");
    EXPECT_EQ(f.io.messages[0].icon, Icon::None);

    const CodeplugImage& after = f.pager->eeprom();
    const CodeplugImage& img = f.dp.working;
    for (std::size_t a = 0; a < CodeplugImage::kSize; ++a) {
        if (writtenByProgramming(a) && a < 0x20C) {
            ASSERT_EQ(after[a], img[a]) << "written byte 0x" << std::hex << a;
        } else if (a >= 0x600 && a < 0x740) {
            ASSERT_EQ(after[a], img[a]) << "patch byte 0x" << std::hex << a;
        } else {
            ASSERT_EQ(after[a], before[a]) << "untouched byte 0x" << std::hex << a;
        }
    }
    EXPECT_EQ(after[fm::codeRecord(1) + fm::record::kRepeat], 9);
    EXPECT_EQ(after.text(fm::kVersionText, 6), "010210");
    EXPECT_EQ(after.be24(fm::kFirmwareVersion), 0x010205u);
    EXPECT_EQ(after.be16(0x0FE), imageChecksum16(after, 0, 0xFE));
    EXPECT_EQ(after.be16(0x1FD), imageChecksum16(after, 0x100, 0xFD));
    // Firmware 10205 takes patch kind 3: 320 bytes at 0x600, written in two chunks.
    EXPECT_EQ(after.be16(fm::kFatLength), 320);
    EXPECT_EQ(after[0x600 + 317], 0x04);
    EXPECT_EQ(f.pager->resets(), 1);
    EXPECT_EQ(f.dp.controls.text("lblCodeplug_Version"), "R010210");
    EXPECT_EQ(f.dp.status.progress(), 0);
    EXPECT_TRUE(f.pager->paceViolations().empty());

    std::vector<std::pair<std::uint16_t, std::size_t>> writes;
    for (const auto& x : f.pager->exchanges())
        if (x.command == Command::Write)
            writes.emplace_back(x.address, x.count);
    EXPECT_EQ(writes,
              (std::vector<std::pair<std::uint16_t, std::size_t>>{
                  {0x0000, 256}, {0x0100, 255}, {0x0200, 12}, {0x0600, 255}, {0x06FF, 65}}));

    // Reading the pager back gives the programmed image.
    f.io.clear();
    const CodeplugImage programmed = f.dp.working;
    readPager(*f.link);
    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    for (std::size_t a = 0; a < 0x1FF; ++a)
        ASSERT_EQ(f.dp.working[a], programmed[a]) << std::hex << a;
}

TEST(ProgramPager, FreshPagerTakesTheImageSerialNumberAndItsMissingIdIsWritten) {
    PagerSetup setup;
    setup.initialised = false;
    LinkFixture f(setup);
    f.dp.working.setText(fm::kSerialNumber, "QKBPACA777");
    programPager(*f.link);
    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugProgrammed});
    const CodeplugImage& e = f.pager->eeprom();
    EXPECT_EQ(e.text(fm::kSerialNumber, 10), "QKBPACA777");
    EXPECT_EQ(e[fm::kPagerId], 0x0F);
    EXPECT_EQ(e[fm::kPagerIdComplement], 0xF0);
    // The ID goes last, after the patch block; no band, patch or serial number reads.
    const auto& x = f.pager->exchanges();
    std::vector<std::uint16_t> writes, reads;
    for (const auto& r : x)
        (r.command == Command::Write ? writes : reads).push_back(r.address);
    EXPECT_EQ(writes.back(), 0x020C);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), fm::kSerialNumber), 0);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), 0x0200), 0);
}

TEST(ProgramPager, AnInitialisedPagerKeepsItsOwnSerialNumberEvenInLowerCase) {
    PagerSetup setup;
    setup.serialNumber = "qkzpaba123";
    LinkFixture f(setup);
    programPager(*f.link);
    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugProgrammed});
    EXPECT_EQ(f.dp.working.text(fm::kSerialNumber, 10), "qkzpaba123");
}

// Another pager on the cable, set up by edit.
void connectPager(LinkFixture& f, const std::function<void(PagerSetup&)>& edit) {
    PagerSetup setup;
    edit(setup);
    f.connect(setup);
}

struct ProgramFailure {
    const char* name;
    Outcome outcome;
    Reason reason;
    std::function<void(LinkFixture&)> arrange;
    std::vector<std::string> messages;
    bool wrote = false;  // the transaction got as far as writing
};

TEST(ProgramPager, EveryRefusalHasItsMessage) {
    const std::string range = "Pager's frequency range is ";
    const std::vector<ProgramFailure> table = {
        {"image serial number in lower case",
         Outcome::Refused,
         Reason::SerialNumber,
         [](LinkFixture& f) { f.dp.working.setText(fm::kSerialNumber, "QKAPaBA123"); },
         {linkmsg::kSerialNumberError}},
        {"NAK to the identification",
         Outcome::Refused,
         Reason::FirmwareNotSupported,
         [](LinkFixture& f) { f.pager->addFault(faultAt(Fault::Nak, Command::Identify)); },
         {linkmsg::kFirmwareNotSupported}},
        {"stamp read fails",
         Outcome::Failed,
         Reason::VersionStampFailed,
         [](LinkFixture& f) {
             f.pager->addFault(faultAt(Fault::BadChecksum, Command::Read, 0x01F7));
         },
         {linkmsg::kProgrammingFail}},
        {"later stamp",
         Outcome::Refused,
         Reason::LaterVersion,
         [](LinkFixture& f) { connectPager(f, [](PagerSetup& s) { s.versionStamp = "010300"; }); },
         {linkmsg::kLaterVersionProgram}},
        {"FLEX pager",
         Outcome::Refused,
         Reason::FlexPager,
         [](LinkFixture& f) {
             connectPager(f, [](PagerSetup& s) {
                 s.pagerId = std::array<std::uint8_t, 2>{0xF0, 0x0F};
             });
         },
         {linkmsg::kFlexPager}},
        {"pager of another band group",
         Outcome::Refused,
         Reason::BandMismatch,
         [](LinkFixture& f) {
             connectPager(f, [](PagerSetup& s) { s.bandByte = 0x0A; });  // VHF A
         },
         {std::string(kFrequencyNoMatch) + "143.0000~152.9875."}},
        {"pager of another sub-band",
         Outcome::Refused,
         Reason::BandMismatch,
         [&](LinkFixture& f) {
             f.dp.bandGroupOfRecord = 1;
             f.dp.subBandOfRecord = 2;
             connectPager(f, [](PagerSetup& s) { s.bandByte = 0x0A; });
         },
         {std::string(kFrequencyBandNoMatch) + "143.0000~152.9875."}},
        {"pager band group 0 sub-band 1 against another group",
         Outcome::Refused,
         Reason::PagerBandUnknown,
         [](LinkFixture& f) {
             f.dp.bandGroupOfRecord = 1;
             f.dp.subBandOfRecord = 1;
             connectPager(f, [](PagerSetup& s) { s.bandByte = 0x08; });
         },
         {}},
        {"pager patch level too high",
         Outcome::Refused,
         Reason::LaterPatch,
         [](LinkFixture& f) { connectPager(f, [](PagerSetup& s) { s.patchLevel = 5; }); },
         {linkmsg::kLaterPatchProgram}},
        {"firmware without patch support",
         Outcome::Refused,
         Reason::NoPatchSupport,
         [](LinkFixture& f) { connectPager(f, [](PagerSetup& s) { s.firmwareVersion = 10100; }); },
         {}},
        {"serial number read fails",
         Outcome::Failed,
         Reason::ReadFailed,
         [](LinkFixture& f) {
             f.pager->addFault(faultAt(Fault::NoReply, Command::Read, fm::kSerialNumber));
         },
         {linkmsg::kProgramingFail}},
        {"block A write refused",
         Outcome::Failed,
         Reason::WriteFailed,
         [](LinkFixture& f) { f.pager->addFault(faultAt(Fault::Nak, Command::Write, 0x0100)); },
         {linkmsg::kProgramingFail},
         true},
        {"no completion after the patch chunk",
         Outcome::Failed,
         Reason::WriteFailed,
         [](LinkFixture& f) {
             f.pager->addFault(faultAt(Fault::NoCompletion, Command::Write, 0x0600));
         },
         {linkmsg::kProgramingFail},
         true},
        {"reset never acknowledged",
         Outcome::Failed,
         Reason::ResetFailed,
         [](LinkFixture& f) {
             f.pager->addFault(faultAt(Fault::NoReply, Command::Reset, std::nullopt, -1));
         },
         {linkmsg::kProgrammingFail},
         true},
        {"reset refused",
         Outcome::Failed,
         Reason::ResetFailed,
         [](LinkFixture& f) {
             f.pager->addFault(faultAt(Fault::Nak, Command::Reset, std::nullopt, -1));
         },
         {linkmsg::kProgrammingFail},
         true},
        {"no answer, then Cancel",
         Outcome::Cancelled,
         Reason::NoAnswer,
         [](LinkFixture& f) { f.pager->addFault(faultAt(Fault::NoReply, Command::Identify)); },
         {linkmsg::kProtocolError}},
        {"port busy, then Cancel",
         Outcome::Cancelled,
         Reason::PortNotOpened,
         [](LinkFixture& f) {
             f.port->failOpens(OpenError::Busy);
             f.io.script = {Answer::Ok, Answer::Cancel};
         },
         {TSerial::portBusyMessage("COM1").text, linkmsg::kProtocolError}},
        {"LED Flash stay on declined",
         Outcome::Cancelled,
         Reason::LedFlashDeclined,
         [](LinkFixture& f) {
             connectPager(f, [](PagerSetup& s) { s.firmwareVersion = 10202; });
             f.dp.working.setBits(fm::kOptionFlags, fm::kOptionLedFlashForever, true);
             f.io.script = {Answer::No};
         },
         {linkmsg::kLedFlashQuestion}},
        {"pager ID read fails",
         Outcome::Failed,
         Reason::ReadFailed,
         [](LinkFixture& f) { f.pager->addFault(faultAt(Fault::Nak, Command::Read, 0x020C)); },
         {linkmsg::kProgrammingFail}},
        {"synthesizer bytes read fails",
         Outcome::Failed,
         Reason::ReadFailed,
         [](LinkFixture& f) {
             f.pager->addFault(faultAt(Fault::BadChecksum, Command::Read, 0x000A));
         },
         {linkmsg::kProgrammingFail}},
        {"pager ID write refused",
         Outcome::Failed,
         Reason::WriteFailed,
         [](LinkFixture& f) {
             connectPager(f, [](PagerSetup& s) {
                 s.pagerId = std::array<std::uint8_t, 2>{0x0F, 0x0F};
             });
             f.pager->addFault(faultAt(Fault::Nak, Command::Write, 0x020C));
         },
         {linkmsg::kProgramingFail},
         true},
    };
    for (const ProgramFailure& c : table) {
        SCOPED_TRACE(c.name);
        LinkFixture f;
        f.io.script = {Answer::Cancel};
        c.arrange(f);
        const TransactionResult result = programPager(*f.link);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(f.io.texts(), c.messages);
        // Of the OK boxes only the "Error" ones (and the port's) carry an
        // icon; the "Warning" boxes have none. The questions carry the
        // warning icon.
        for (const Message& m : f.io.messages) {
            const bool error = m.caption == "Error" || m.caption == kPortBusyCaption;
            const Icon icon =
                m.buttons != Buttons::Ok ? Icon::Warning : (error ? Icon::Error : Icon::None);
            EXPECT_EQ(m.icon, icon) << m.text;
        }
        const auto& x = f.pager->exchanges();
        const bool wrote = std::any_of(x.begin(), x.end(),
                                       [](const auto& r) { return r.command == Command::Write; });
        EXPECT_EQ(wrote, c.wrote);
        if (c.wrote) {
            EXPECT_EQ(f.dp.status.progress(), 0);
        }
    }
}

TEST(ProgramPager, ThreeResetsAreTriedBeforeTheProgrammingFails) {
    struct Case {
        int ignored;  // resets the pager lets pass without a word
        bool programmed;
    } const cases[] = {{2, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignored);
        LinkFixture f;
        f.pager->addFault(faultAt(Fault::NoReply, Command::Reset, std::nullopt, c.ignored));
        const TransactionResult result = programPager(*f.link);
        EXPECT_EQ(result.ok(), c.programmed);
        EXPECT_EQ(result.reason, c.programmed ? Reason::None : Reason::ResetFailed);
        EXPECT_EQ(f.io.texts(), std::vector<std::string>{c.programmed ? linkmsg::kCodeplugProgrammed
                                                                      : linkmsg::kProgrammingFail});
        const auto& x = f.pager->exchanges();
        EXPECT_EQ(std::count_if(x.begin(), x.end(),
                                [](const auto& r) { return r.command == Command::Reset; }),
                  3);
        EXPECT_EQ(f.pager->resets(), c.programmed ? 1 : 0);
        EXPECT_EQ(f.dp.status.progress(), 0);
    }
}

TEST(ProgramPager, AFailedWriteLeavesTheLevelOfThePatchPlacedAndWithItTheTimerUnit) {
    // A codeplug loaded with patch level 7 keeps its Out of Range Timer in
    // 5-second units: 12 is 60 s. Firmware 10203 takes whole seconds and the
    // empty patch block (level 2); block A is refused.
    PagerSetup setup;
    setup.firmwareVersion = 10203;
    LinkFixture f(setup);
    f.dp.patchLevel = 7;
    f.dp.working.setField(fm::kOutOfRangeTimer, fm::kOutOfRangeTimerMask, 12);
    f.pager->addFault(faultAt(Fault::Nak, Command::Write, 0x0000));
    const TransactionResult result = programPager(*f.link);
    EXPECT_EQ(result.reason, Reason::WriteFailed);
    EXPECT_EQ(f.dp.patchLevel, 2);
    EXPECT_EQ(f.dp.working[fm::kOutOfRangeTimer] & fm::kOutOfRangeTimerMask, 60);
    // Still 60 s, shown and saved as whole seconds.
    EXPECT_EQ(outOfRangeTimerSeconds(f.dp), 60);
    ASSERT_TRUE(formatCodeplugFile(f.dp));
    EXPECT_FALSE(f.dp.working.bit(fm::kOptionFlags, fm::kOptionTimerIn5s));
}

TEST(ProgramPager, LedFlashStayOnQuestionOnOldFirmware) {
    for (std::uint32_t firmware : {10202u, 10203u}) {
        for (Answer answer : {Answer::Yes, Answer::No}) {
            SCOPED_TRACE(std::to_string(firmware));
            PagerSetup setup;
            setup.firmwareVersion = firmware;
            LinkFixture f(setup);
            f.dp.working.setBits(fm::kOptionFlags, fm::kOptionLedFlashForever, true);
            f.io.script = {answer};
            programPager(*f.link);
            if (firmware == 10203) {
                EXPECT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugProgrammed});
                continue;
            }
            ASSERT_FALSE(f.io.messages.empty());
            EXPECT_EQ(f.io.messages[0].text, linkmsg::kLedFlashQuestion);
            EXPECT_EQ(f.io.messages[0].buttons, Buttons::YesNo);
            EXPECT_EQ(f.io.messages.size(), answer == Answer::Yes ? 2u : 1u);
        }
    }
}

TEST(ProgramPager, OutOfRangeTimerOnOldFirmwareIsCutTo120Seconds) {
    PagerSetup setup;
    setup.firmwareVersion = 10203;
    LinkFixture f(setup);
    f.dp.working.setField(fm::kOutOfRangeTimer, fm::kOutOfRangeTimerMask,
                          30);  // 150 s in 5-second units
    f.dp.working.setBits(fm::kOptionFlags, fm::kOptionTimerIn5s, true);
    programPager(*f.link);
    EXPECT_EQ(f.io.texts(),
              (std::vector<std::string>{kTimerFirmwareMessage, linkmsg::kCodeplugProgrammed}));
    EXPECT_EQ(f.pager->eeprom()[fm::kOutOfRangeTimer] & 0x7F, 120);
    EXPECT_FALSE(f.pager->eeprom().bit(fm::kOptionFlags, fm::kOptionTimerIn5s));
    EXPECT_EQ(f.dp.controls.text("edtOutofRangeTimer"), "120");
}

TEST(ProgramPager, RefitsTheWordsForThePagersChip) {
    PagerSetup setup;
    setup.pllType = 0;  // FS8107 against the image's SM5170
    LinkFixture f(setup);
    programPager(*f.link);
    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugProgrammed});
    const CodeplugImage& e = f.pager->eeprom();
    EXPECT_EQ(e.be24(fm::kNWord), 0x022972u);
    EXPECT_EQ(e.be24(fm::kRWord), 0x004001u);
    EXPECT_EQ(e[fm::kSynthB] & 0x14, 0x00);
}

TEST(ProgramPager, StepsTheAddressesAfterSuccessOnly) {
    for (bool fail : {false, true}) {
        LinkFixture f;
        fillAddressPage(f.dp);
        f.dp.addressPageReady = true;
        f.dp.stepValues[0] = 8;
        f.dp.controls.setChecked("chkAutoIncrementorDecrement", true);
        if (fail)
            f.pager->addFault(faultAt(Fault::Nak, Command::Write, 0x0000));
        const std::uint32_t before = f.dp.working.be24(fm::addressWord(1));
        programPager(*f.link);
        EXPECT_EQ(f.dp.working.be24(fm::addressWord(1)), fail ? before : before + 8 * 8) << fail;
    }
}

// One pause of a transaction: the bytes sent since the pause before it, and
// its length.
struct Pause {
    std::vector<std::uint8_t> sent;
    std::uint32_t ms;
    bool operator==(const Pause&) const = default;
};

void PrintTo(const Pause& p, std::ostream* os) {
    *os << p.ms << " ms after [";
    for (std::uint8_t b : p.sent)
        *os << ' ' << std::hex << int(b) << std::dec;
    *os << " ]";
}

// The cable and the clock of a link, noting every byte sent and every pause.
struct PauseLog {
    std::vector<Pause> pauses;
    std::vector<std::uint8_t> sent;

    void pause(std::uint32_t ms) {
        pauses.push_back({sent, ms});
        sent.clear();
    }

    class Port : public BytePort {
      public:
        Port(BytePort& inner, PauseLog& log) : inner_(inner), log_(log) {}
        OpenResult open(const std::string& d, const LineSettings& s) override {
            return inner_.open(d, s);
        }
        bool close() override { return inner_.close(); }
        bool writeByte(std::uint8_t b) override {
            log_.sent.push_back(b);
            return inner_.writeByte(b);
        }
        bool readByte(std::uint8_t& b) override { return inner_.readByte(b); }
        bool purge() override { return inner_.purge(); }
        bool isOpen() const override { return inner_.isOpen(); }
        std::uint32_t byteWaitMs() const override { return inner_.byteWaitMs(); }
        void setByteWaitMs(std::uint32_t ms) override { inner_.setByteWaitMs(ms); }

      private:
        BytePort& inner_;
        PauseLog& log_;
    };

    class Timer : public Clock {
      public:
        Timer(Clock& inner, PauseLog& log) : inner_(inner), log_(log) {}
        void sleepMs(std::uint32_t ms) override {
            log_.pause(ms);
            inner_.sleepMs(ms);
        }
        std::uint64_t tickMs() override { return inner_.tickMs(); }
        std::uint64_t tickUs() override { return inner_.tickUs(); }
        void sleepSinceUs(std::uint64_t sinceUs, std::uint32_t ms) override {
            log_.pause(ms);
            inner_.sleepSinceUs(sinceUs, ms);
        }
        void waitMs(std::uint32_t ms) override { inner_.waitMs(ms); }

      private:
        Clock& inner_;
        PauseLog& log_;
    };
};

// The pauses the protocol prescribes, built step by step.
struct Prescribed {
    std::vector<Pause> pauses;

    Prescribed& wait(std::uint32_t ms) {
        pauses.push_back({{}, ms});
        return *this;
    }
    // A text command: the pause after each byte.
    Prescribed& text(std::string_view command, std::uint32_t ms) {
        for (char c : command)
            pauses.push_back({{static_cast<std::uint8_t>(c)}, ms});
        return *this;
    }
    Prescribed& frame(const std::vector<std::uint8_t>& bytes) {
        for (std::uint8_t b : bytes)
            pauses.push_back({{b}, 10});
        return *this;
    }
    static std::vector<std::uint8_t> header(char command, std::uint16_t address,
                                            std::size_t count) {
        const auto last = static_cast<std::uint16_t>(count - 1);
        return {static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(address >> 8),
                static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(last >> 8),
                static_cast<std::uint8_t>(last)};
    }
    // The version stamp: 10 ms after each header byte.
    Prescribed& stamp() { return frame(header('r', 0x01F7, 6)); }
    // A block read: 10 ms after each header byte and 10 ms more.
    Prescribed& read(std::uint16_t address, std::size_t count) {
        return frame(header('r', address, count)).wait(10);
    }
    // A block write of the bytes the pager holds at the address: 10 ms
    // after each byte of the frame, then 500 ms before the answer.
    Prescribed& write(std::uint16_t address, std::size_t count, const CodeplugImage& pager) {
        std::vector<std::uint8_t> bytes = header('w', address, count);
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            bytes.push_back(pager[address + i]);
            sum = static_cast<std::uint16_t>(sum + pager[address + i]);
        }
        bytes.push_back(static_cast<std::uint8_t>(sum >> 8));
        bytes.push_back(static_cast<std::uint8_t>(sum));
        return frame(bytes).wait(500);
    }
};

// The first pause where the two lists part, and their lengths.
void expectPauses(const std::vector<Pause>& actual, const std::vector<Pause>& prescribed) {
    const std::size_t common = std::min(actual.size(), prescribed.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (!(actual[i] == prescribed[i])) {
            ADD_FAILURE() << "pause " << i << " of " << prescribed.size() << ": "
                          << ::testing::PrintToString(actual[i]) << ", prescribed "
                          << ::testing::PrintToString(prescribed[i]);
            return;
        }
    }
    EXPECT_EQ(actual.size(), prescribed.size());
}

TEST(Transactions, ReadAndProgramPauseAsTheProtocolPrescribesAndNowhereElse) {
    LinkFixture f;
    PauseLog log;
    PauseLog::Port port(*f.port, log);
    PauseLog::Timer timer(f.clock, log);
    IOProcess link("COM1", port, timer, f.dp);
    const CodeplugImage& pager = f.pager->eeprom();

    ASSERT_TRUE(readPager(link).ok());
    expectPauses(log.pauses, Prescribed()
                                 .text("SUjV", 25)
                                 .wait(100)
                                 .stamp()
                                 .wait(100)
                                 .read(0x020C, 2)  // pager ID
                                 .wait(100)
                                 .read(0x002E, 1)  // initialisation marker
                                 .wait(100)
                                 .read(0x01EC, 1)  // band byte
                                 .wait(100)
                                 .read(0x0200, 5)  // signature
                                 .wait(100)
                                 .read(0x0205, 7)  // FAT
                                 .read(0x0601, 3)  // patch level of the 4-byte block at 0x600
                                 .wait(100)
                                 .read(0x0000, 256)  // block A
                                 .read(0x0100, 255)  // block B
                                 .wait(100)
                                 .read(0x0600, 4)  // patch block
                                 .pauses);

    log.pauses.clear();
    ASSERT_TRUE(programPager(link).ok());
    expectPauses(log.pauses, Prescribed()
                                 .text("SUjV", 25)
                                 .wait(100)
                                 .stamp()
                                 .wait(100)  // while the image is prepared
                                 .read(0x020C, 2)
                                 .wait(100)
                                 .read(0x002E, 1)
                                 .wait(100)
                                 .read(0x01EC, 1)
                                 .wait(100)
                                 .wait(100)
                                 .read(0x0200, 12)  // signature and FAT
                                 .read(0x0601, 3)
                                 .wait(100)
                                 .read(0x01ED, 10)  // serial number
                                 .wait(100)         // the patch is placed
                                 .wait(100)         // the fixed ranges restored
                                 .read(0x000A, 2)   // synthesizer bytes
                                 .read(0x01EC, 1)
                                 .write(0x0000, 256, pager)
                                 .write(0x0100, 255, pager)
                                 .wait(100)
                                 .write(0x0200, 12, pager)
                                 .wait(100)
                                 .write(0x0600, 255, pager)  // firmware 10204: 320 bytes
                                 .write(0x06FF, 65, pager)
                                 .wait(100)
                                 .text("SQarRST", 50)
                                 .wait(100)
                                 .wait(1500)  // then "Codeplug  Programmed  Successfully!"
                                 .pauses);
}

TEST(ProgramPager, EveryFaultAtEveryExchangeEndsInBoundedTimeWithOneMessage) {
    // A clean run first, to count its exchanges.
    int exchanges = 0;
    {
        LinkFixture f;
        programPager(*f.link);
        ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugProgrammed});
        exchanges = static_cast<int>(f.pager->exchanges().size());
    }
    const std::set<std::string> endings = {
        linkmsg::kProtocolError,        linkmsg::kProgrammingFail,    linkmsg::kProgramingFail,
        linkmsg::kFirmwareNotSupported, linkmsg::kCodeplugProgrammed, linkmsg::kPagerIdError};
    for (Fault fault : {Fault::NoReply, Fault::Nak, Fault::BadChecksum, Fault::Garbage,
                        Fault::ShortReply, Fault::NoCompletion}) {
        for (int n = 0; n < exchanges; ++n) {
            SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at exchange " +
                         std::to_string(n));
            LinkFixture f;
            sim::FaultRule rule;
            rule.fault = fault;
            rule.exchange = n;
            f.pager->addFault(rule);
            f.io.script = {Answer::Cancel};
            const TransactionResult result = programPager(*f.link);
            ASSERT_FALSE(f.io.messages.empty());
            EXPECT_TRUE(endings.count(f.io.messages.back().text)) << f.io.messages.back().text;
            EXPECT_EQ(result.ok(), f.io.messages.back().text == linkmsg::kCodeplugProgrammed);
            // A spoilt exchange is the link's failure, never a refusal by a
            // gate; only a NAK to the identification refuses.
            if (result.outcome == Outcome::Refused) {
                EXPECT_EQ(result.reason, Reason::FirmwareNotSupported);
            }
            // One exchange can cost a 5.2 s wait per byte, a write 15 s: far below a minute of line
            // time.
            EXPECT_LT(f.clock.tickMs(), 90'000u);
        }
    }
}

}  // namespace
}  // namespace halvernp
