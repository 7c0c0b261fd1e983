/*
 * Runs the read transaction against a simulated pager through a link fixture and checks what the
 * program ends up with. It covers which EEPROM areas are copied into the working image, how LED
 * timings are converted for newer firmware, and which message, caption and icon each refusal or
 * link failure shows. It also checks that a refused or failed read leaves the image, the
 * save/program state and the version label as they were. Table-driven tests edit the pager setup
 * or inject a fault per case. A watching IO records what the window holds while a message is open,
 * and a final sweep places each fault kind at each exchange of a normal read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codeplug/conversions.h"
#include "link/transactions.h"
#include "link_fixture.h"
#include "patch_bounds.h"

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

// EXPECT rather than ASSERT, so a caller still goes on to check the messages when the result is
// wrong.
void expectResult(const TransactionResult& actual, Outcome outcome, Reason reason) {
    EXPECT_EQ(actual.outcome, outcome);
    EXPECT_EQ(actual.reason, reason);
}

TEST(ReadPager, ReadsVerifiesAndShowsTheCodeplug) {
    PagerSetup setup;
    // Code A is stored as eight times its value: 1234567 * 8 in the 24-bit word comes back as
    // "1234567" in edtCodeA.
    setup.eeprom = pagerEeprom([](CodeplugImage& e) {
        e.setText(fm::kSerialNumber, "QKAPABA123");
        e.setBe24(fm::addressWord(1), 1234567 * 8);
    });
    LinkFixture f(setup);
    // These sentinels lie outside what the read copies, so they show which bytes are left alone.
    f.dp.working[0x1FF] = 0xA5;
    f.dp.working[0x300] = 0x5A;
    expectResult(readPager(*f.link), Outcome::Succeeded, Reason::None);

    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    EXPECT_EQ(f.io.messages[0].caption, "Information");
    EXPECT_EQ(f.io.messages[0].icon, Icon::None);
    const CodeplugImage& pager = f.pager->eeprom();
    // The copied areas are 0x000 to 0x1FE, 0x200 to 0x20B and the patch block at 0x600 to 0x603;
    // 0x1FF sits between the first two.
    for (std::size_t i = 0; i < 0x1FF; ++i)
        ASSERT_EQ(f.dp.working[i], pager[i]) << std::hex << i;
    for (std::size_t i = 0x200; i < 0x20C; ++i)
        ASSERT_EQ(f.dp.working[i], pager[i]) << std::hex << i;
    for (std::size_t i = 0x600; i < 0x604; ++i)
        ASSERT_EQ(f.dp.working[i], pager[i]) << std::hex << i;
    EXPECT_EQ(f.dp.working[0x1FF], 0xA5) << "0x1FF is never read";
    EXPECT_EQ(f.dp.working[0x300], 0x5A) << "bytes outside the areas read keep their values";
    // The firmware number 10204 appears in the label zero-padded to six digits, after an "R".
    EXPECT_EQ(f.dp.firmwareVersionAtRead, 10204u);
    EXPECT_EQ(f.dp.controls.text("lblCodeplug_Version"), "R010204");
    EXPECT_EQ(f.dp.controls.text("edtSerialNumber"), "QKAPABA123");
    EXPECT_EQ(f.dp.controls.text("edtCodeA"), "1234567");
    EXPECT_EQ(f.dp.controls.text("edtFrequency"), "930.5125");
    EXPECT_TRUE(f.dp.status.saveAndProgramAvailable());
    EXPECT_EQ(f.dp.status.progress(), 0);
    // The pager saw no pacing violation, and the port was opened once for the whole transaction.
    EXPECT_TRUE(f.pager->paceViolations().empty());
    EXPECT_EQ(f.port->opens(), 1);
}

TEST(ReadPager, ConvertsSlowLedTicksForNewFirmware) {
    PagerSetup setup;
    setup.firmwareVersion = 10201;
    setup.eeprom = pagerEeprom([](CodeplugImage& e) {
        // Clearing the scale flag marks the stored ticks as the slow kind, which the read converts
        // for firmware 10201.
        e[fm::kOptionFlags] &= static_cast<std::uint8_t>(~fm::kOptionLedTickScale);
        e.setBe16(fm::kStandbyLedOn, 0x07FE);   // 0.5 s at 4092 ticks a second
        e.setBe16(fm::kStandbyLedOff, 0x37F2);  // 3.5 s
    });
    LinkFixture f(setup);
    readPager(*f.link);
    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    // Both values shrink by the same factor: 0x07FE (2046) becomes 0x0040 (64) and 0x37F2 (14322)
    // becomes 0x01C0 (448), about 32 to 1 each. The flag is then set, so the values are not
    // converted twice.
    EXPECT_EQ(f.dp.working.be16(fm::kStandbyLedOn), 0x0040);
    EXPECT_EQ(f.dp.working.be16(fm::kStandbyLedOff), 0x01C0);
    EXPECT_TRUE(f.dp.working.bit(fm::kOptionFlags, fm::kOptionLedTickScale));
    EXPECT_TRUE(f.dp.ledTickScale);
    EXPECT_EQ(f.dp.controls.text("edtPowerLEDON"), "5");
}

// A single case of the refusal table. The setup edits the pager before the fixture builds it, and
// the optional fault is added afterwards. gaugeZero says whether the failure reset the progress
// gauge to 0.
struct ReadFailure {
    const char* name;
    Outcome outcome;
    Reason reason;
    std::function<void(PagerSetup&)> setup;
    std::string message;
    std::string caption;  // empty: a plain message
    bool gaugeZero = false;
    std::optional<FaultRule> fault = std::nullopt;
};

TEST(ReadPager, EveryRefusalHasItsMessageAndLeavesTheImageAlone) {
    // Both band-byte cases show this text, with its missing space after the comma.
    const std::string eepromError =
        "EEPROM Data Error,please\ncontact service center for further information.";
    const std::vector<ReadFailure> table = {
        {"later stamp", Outcome::Refused, Reason::LaterVersion,
         [](PagerSetup& s) { s.versionStamp = "010211"; }, linkmsg::kLaterVersionRead, "Warning"},
        {"FLEX pager", Outcome::Refused, Reason::FlexPager,
         [](PagerSetup& s) {
             // 0xF0 with 0x0F passes the complement check but is refused as a FLEX pager.
             s.pagerId = std::array<std::uint8_t, 2>{0xF0, 0x0F};
         },
         linkmsg::kFlexPager, ""},
        {"pager ID without complement", Outcome::Refused, Reason::PagerIdError,
         [](PagerSetup& s) {
             // 0x0F with 0x0F is not a complementary pair, so it is refused as an ID error
             // instead.
             s.pagerId = std::array<std::uint8_t, 2>{0x0F, 0x0F};
         },
         linkmsg::kPagerIdError, ""},
        {"fresh pager", Outcome::Refused, Reason::NotInitialised,
         [](PagerSetup& s) {
             // A complementary ID on a pager that is not initialised is refused for that reason
             // alone.
             s.initialised = false;
             s.pagerId = std::array<std::uint8_t, 2>{0x0F, 0xF0};
         },
         linkmsg::kNotInitialised, ""},
        {"sub-band of another group", Outcome::Refused, Reason::BadBandByte,
         [](PagerSetup& s) { s.bandByte = 0x08; }, eepromError, ""},
        {"band group 3", Outcome::Refused, Reason::BadBandByte,
         [](PagerSetup& s) { s.bandByte = 0x06; }, eepromError, ""},
        {"no signature", Outcome::Refused, Reason::EepromEmpty,
         [](PagerSetup& s) { s.eeprom = pagerEeprom([](CodeplugImage& e) { e[0x203] = 'X'; }); },
         linkmsg::kEepromEmpty, ""},
        {"FAT checksum", Outcome::Refused, Reason::FatError,
         [](PagerSetup& s) {
             // Flipping one bit of the stored checksum is enough for the FAT to be refused.
             s.eeprom = pagerEeprom([](CodeplugImage& e) { e[fm::kFatChecksum] ^= 1; });
         },
         linkmsg::kFatError, ""},
        {"FAT beyond the EEPROM", Outcome::Refused, Reason::FatError,
         [](PagerSetup& s) {
             s.eeprom = pagerEeprom([](CodeplugImage& e) {
                 // The checksum is recomputed after the length changes, so the refusal can only
                 // come from the length running past the EEPROM.
                 e.setBe16(fm::kFatLength, 0x0900);
                 e[fm::kFatChecksum] = fatChecksum(e);
             });
         },
         linkmsg::kFatError, ""},
        {"patch level 4 on firmware 10204", Outcome::Refused, Reason::LaterPatch,
         [](PagerSetup& s) { s.patchLevel = 4; }, linkmsg::kLaterPatchRead, "Warning"},
        {"patch level 8 on firmware 10205", Outcome::Refused, Reason::LaterPatch,
         [](PagerSetup& s) {
             // The patch levels 4 and 8 are each one above what their firmware takes; see the gate
             // table below.
             s.firmwareVersion = 10205;
             s.patchLevel = 8;
         },
         linkmsg::kLaterPatchRead, "Warning"},
        {"block A checksum", Outcome::Refused, Reason::BlockChecksum,
         [](PagerSetup& s) {
             // Each block case flips one byte inside its block after the image is built: 0x0FF in
             // block A, 0x150 in block B, 0x601 in the patch block. These refusals come after the
             // block reads, so the gauge is back at 0.
             s.eeprom = pagerEeprom([](CodeplugImage&) {});
             (*s.eeprom)[0x0FF] ^= 1;
         },
         linkmsg::kBlockChecksum, "", true},
        {"block B checksum", Outcome::Refused, Reason::BlockChecksum,
         [](PagerSetup& s) {
             s.eeprom = pagerEeprom([](CodeplugImage&) {});
             (*s.eeprom)[0x150] ^= 1;
         },
         linkmsg::kBlockChecksum, "", true},
        {"lower-case serial number", Outcome::Refused, Reason::SerialNumber,
         [](PagerSetup& s) { s.serialNumber = "QKAPaBA123"; }, linkmsg::kSerialNumberError, "",
         true},
        {"patch block checksum", Outcome::Refused, Reason::BlockChecksum,
         [](PagerSetup& s) {
             s.eeprom = pagerEeprom([](CodeplugImage&) {});
             (*s.eeprom)[0x601] ^= 1;
         },
         linkmsg::kBlockChecksum, "", true},
        {"NAK to the stamp read", Outcome::Failed, Reason::VersionStampFailed, [](PagerSetup&) {},
         linkmsg::kReadingFail, "Error", false, faultAt(Fault::Nak, Command::Read, 0x01F7)},
        {"no reply to block A", Outcome::Failed, Reason::ReadFailed, [](PagerSetup&) {},
         linkmsg::kReadingFail, "Error", true, faultAt(Fault::NoReply, Command::Read, 0x0000)},
        {"short reply for block B", Outcome::Failed, Reason::ReadFailed, [](PagerSetup&) {},
         linkmsg::kReadingFail, "Error", true, faultAt(Fault::ShortReply, Command::Read, 0x0100)},
        {"bad checksum on the patch block", Outcome::Failed, Reason::ReadFailed, [](PagerSetup&) {},
         linkmsg::kReadingFail, "Error", true, faultAt(Fault::BadChecksum, Command::Read, 0x0600)},
        {"NAK to the pager ID read", Outcome::Failed, Reason::ReadFailed, [](PagerSetup&) {},
         linkmsg::kReadingFail, "Error", false, faultAt(Fault::Nak, Command::Read, 0x020C)},
        {"no reply to the band byte read", Outcome::Failed, Reason::ReadFailed, [](PagerSetup&) {},
         linkmsg::kReadingFail, "Error", false, faultAt(Fault::NoReply, Command::Read, 0x01EC)},
    };
    // Each case gets a fresh fixture, so no fault or setting carries over to the next case.
    for (const ReadFailure& c : table) {
        SCOPED_TRACE(c.name);
        PagerSetup setup;
        c.setup(setup);
        LinkFixture f(setup);
        if (c.fault)
            f.pager->addFault(*c.fault);
        // A progress value of 37 set beforehand shows whether the failure reset the gauge. Cases
        // that fail before the block reads, such as the stamp at 0x01F7 or the ID at 0x020C, leave
        // it at 37.
        f.dp.status.setProgress(37);
        const CodeplugImage before = f.dp.working;
        expectResult(readPager(*f.link), c.outcome, c.reason);
        ASSERT_EQ(f.io.messages.size(), 1u);
        EXPECT_EQ(f.io.messages[0].text, c.message);
        EXPECT_EQ(f.io.messages[0].caption, c.caption);
        // Only the "Error" boxes carry an icon; the "Warning" boxes have none.
        EXPECT_EQ(f.io.messages[0].icon, c.caption == "Error" ? Icon::Error : Icon::None);
        // No refusal or failure changes a single byte of the working image.
        EXPECT_EQ(f.dp.working, before);
        EXPECT_FALSE(f.dp.status.saveAndProgramAvailable());
        // The label keeps the value it had before the read, because a failed read never takes in
        // the pager's stamp.
        EXPECT_EQ(f.dp.controls.text("lblCodeplug_Version"), "R010210");
        EXPECT_EQ(f.dp.status.progress(), c.gaugeZero ? 0 : 37);
    }
}

// At firmware 10204, level 3 reads and level 4 is refused; at 10205, level 7 reads and level 8 is
// refused. 10100 takes even level 9, and 10300 takes level 7.
TEST(ReadPager, PatchLevelGateFollowsTheFirmware) {
    struct Gate {
        std::uint32_t firmware;
        std::uint8_t level;
        bool read;
    } const gates[] = {{10100, 9, true}, {10101, 3, true},  {10204, 3, true}, {10204, 4, false},
                       {10205, 7, true}, {10205, 8, false}, {10300, 7, true}};
    for (const Gate& g : gates) {
        SCOPED_TRACE(std::to_string(g.firmware) + " level " + std::to_string(g.level));
        PagerSetup setup;
        setup.firmwareVersion = g.firmware;
        setup.patchLevel = g.level;
        LinkFixture f(setup);
        readPager(*f.link);
        ASSERT_EQ(f.io.messages.size(), 1u);
        EXPECT_EQ(f.io.messages[0].text,
                  g.read ? linkmsg::kCodeplugRead : linkmsg::kLaterPatchRead);
        // The level the pager reported is kept even when the read is refused.
        EXPECT_EQ(f.dp.lastSeenPatchLevel, g.level);
    }
}

// Each kPatchBounds entry is a FAT start and length, with a flag saying whether the read should
// accept them.
TEST(ReadPager, PatchBlockBoundsOfTheFat) {
    for (const test::PatchBounds& c : test::kPatchBounds) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.start << " " << c.length);
        PagerSetup setup;
        setup.eeprom = pagerEeprom([&](CodeplugImage& e) {
            e.setBe16(fm::kFatStart, c.start);
            e.setBe16(fm::kFatLength, c.length);
            // The checksum is recomputed, so only the bounds decide the outcome.
            e[fm::kFatChecksum] = fatChecksum(e);
            // The guard keeps the write inside the image when the block is shorter than 3 bytes or
            // runs past the end. The patch level sits 3 bytes before the block's end.
            if (c.length >= 3 && c.start + c.length <= CodeplugImage::kSize)
                e[c.start + c.length - 3] = 0x02;  // the patch level
        });
        LinkFixture f(setup);
        const TransactionResult result = readPager(*f.link);
        ASSERT_EQ(f.io.messages.size(), 1u);
        if (c.sound) {
            expectResult(result, Outcome::Succeeded, Reason::None);
            EXPECT_EQ(f.io.messages[0].text, linkmsg::kCodeplugRead);
            // For sound bounds, each byte of the patch block matches the pager's byte.
            for (std::size_t a = c.start; a < c.start + c.length; ++a)
                EXPECT_EQ(f.dp.working[a], f.pager->eeprom()[a]) << std::hex << a;
        } else {
            expectResult(result, Outcome::Refused, Reason::FatError);
            EXPECT_EQ(f.io.messages[0].text, linkmsg::kFatError);
        }
    }
}

// A virtual pager linked to a program whose messages note what the
// technician sees while each is open.
struct WatchedLink {
    // show records the version label, the working image and how many window-enable changes had
    // happened when each message opened. A later message overwrites the earlier record.
    class WatchingIO : public test::RecordingIO {
      public:
        DataProcess* dp = nullptr;
        std::string label;
        CodeplugImage image;
        std::size_t windowChanges = 0;
        Answer show(const Message& m) override {
            // dp is set in WatchedLink's constructor, before any read can show a message.
            label = dp->controls.text("lblCodeplug_Version");
            image = dp->working;
            windowChanges = windowEnabled.size();
            return RecordingIO::show(m);
        }
    } io;
    // Members are built in declaration order: io before dp, which takes it, and pager, port and
    // clock before link, which takes them.
    DataProcess dp{io};
    FakeClock clock;
    sim::VirtualPager pager;
    sim::VirtualPagerPort port{pager, clock};
    IOProcess link{"COM1", port, clock, dp};

    explicit WatchedLink(PagerSetup setup) : pager(std::move(setup)) {
        io.dp = &dp;
        // Fills the start-up image and label that the read tests compare against.
        initialiseWorkingImage(dp);
    }
};

TEST(ReadPager, LaterStampShowsItsVersionOnlyWhileTheMessageIsOpen) {
    PagerSetup setup;
    setup.versionStamp = "010211";
    WatchedLink w(setup);
    readPager(w.link);
    // While the warning was open, the label showed the later stamp; once it closes, the label goes
    // back to R010210.
    EXPECT_EQ(w.io.label, "R010211");
    EXPECT_EQ(w.dp.controls.text("lblCodeplug_Version"), "R010210");
    // Nothing past the stamp was read.
    for (const auto& x : w.pager.exchanges())
        EXPECT_NE(x.address, 0x020C);
}

TEST(ReadPager, SaysItHasReadBeforeTheCodeplugIsTakenIn) {
    // What the technician sees while "Codeplug  has  been  Read!" is open.
    PagerSetup setup;
    setup.serialNumber = "QKAPABA123";
    WatchedLink w(setup);
    const CodeplugImage before = w.dp.working;
    ASSERT_TRUE(readPager(w.link).ok());
    // When the message opened, the label already showed the pager's version, but the image was
    // still the old one and the window had not been enabled again.
    EXPECT_EQ(w.io.label, "R010204");
    EXPECT_EQ(w.io.image, before);
    EXPECT_EQ(w.io.windowChanges, 0u);
    // Then the codeplug is taken in and the window enabled again.
    EXPECT_EQ(w.dp.working.text(fm::kSerialNumber, 10), "QKAPABA123");
    EXPECT_EQ(w.io.windowEnabled, std::vector<bool>{true});
}

TEST(ReadPager, NonDigitStampNeverBlocks) {
    PagerSetup setup;
    setup.versionStamp = "9X9999";
    LinkFixture f(setup);
    readPager(*f.link);
    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    // A stamp with a non-digit is shown as zeros and refuses nothing.
    EXPECT_EQ(f.dp.controls.text("lblCodeplug_Version"), "R000000");
}

TEST(ReadPager, ProtocolErrorOffersRetryAndCancelEndsSilently) {
    {
        LinkFixture f;
        // Two no-replies to the identification, each answered with Retry: the third attempt
        // succeeds, so two warnings come before the success message.
        f.pager->addFault(faultAt(Fault::NoReply, Command::Identify, std::nullopt, 2));
        f.io.script = {Answer::Retry, Answer::Retry};
        expectResult(readPager(*f.link), Outcome::Succeeded, Reason::None);
        EXPECT_EQ(f.io.texts(),
                  (std::vector<std::string>{linkmsg::kProtocolError, linkmsg::kProtocolError,
                                            linkmsg::kCodeplugRead}));
        EXPECT_EQ(f.io.messages[0].caption, "Warning");
        EXPECT_EQ(f.io.messages[0].buttons, Buttons::RetryCancel);
        EXPECT_EQ(f.port->opens(), 1) << "Retry does not reopen the port";
    }
    {
        LinkFixture f;
        // No reply to the stamp read at 0x01F7, answered with Cancel: the read ends cancelled and
        // the image is untouched.
        f.pager->addFault(faultAt(Fault::NoReply, Command::Read, 0x01F7));
        f.io.script = {Answer::Cancel};
        const CodeplugImage before = f.dp.working;
        expectResult(readPager(*f.link), Outcome::Cancelled, Reason::NoAnswer);
        EXPECT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kProtocolError});
        EXPECT_EQ(f.dp.working, before);
    }
    {
        LinkFixture f;
        // A NAK to the identification is a refusal, shown with no caption rather than as a retry
        // prompt.
        f.pager->addFault(faultAt(Fault::Nak, Command::Identify));
        expectResult(readPager(*f.link), Outcome::Refused, Reason::FirmwareNotSupported);
        EXPECT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kFirmwareNotSupported});
        EXPECT_EQ(f.io.messages[0].caption, "");
    }
    {
        // A port that cannot be opened: its message, then the pager cannot
        // answer; Cancel names the port as the reason.
        LinkFixture f;
        f.port->failOpens(OpenError::Busy);
        // Ok dismisses the busy-port message, and Cancel answers the protocol-error prompt that
        // follows it.
        f.io.script = {Answer::Ok, Answer::Cancel};
        expectResult(readPager(*f.link), Outcome::Cancelled, Reason::PortNotOpened);
        EXPECT_EQ(f.io.texts(), (std::vector<std::string>{TSerial::portBusyMessage("COM1").text,
                                                          linkmsg::kProtocolError}));
    }
}

TEST(ReadPager, PausesBetweenTheSteps) {
    LinkFixture f;
    readPager(*f.link);
    // 100 ms stand before the stamp, the ID, the marker, the band, the
    // signature, the FAT, block A and the patch block.
    int pauses100 = 0;
    for (auto ms : f.clock.pauseLengths())
        pauses100 += ms == 100;
    // Eight pauses of exactly 100 ms, one before each of the steps the comment above lists.
    EXPECT_EQ(pauses100, 8);
}

}  // namespace
}  // namespace halvernp

namespace halvernp {
namespace {

TEST(ReadPager, EveryFaultAtEveryExchangeEndsInBoundedTimeAndLosesNothing) {
    int exchanges = 0;
    {
        test::LinkFixture f;
        readPager(*f.link);
        // The number of exchanges in a clean read sets how many positions each fault is tried at.
        exchanges = static_cast<int>(f.pager->exchanges().size());
    }
    for (sim::Fault fault : {sim::Fault::NoReply, sim::Fault::Nak, sim::Fault::BadChecksum,
                             sim::Fault::Garbage, sim::Fault::ShortReply}) {
        for (int n = 0; n < exchanges; ++n) {
            SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at exchange " +
                         std::to_string(n));
            test::LinkFixture f;
            sim::FaultRule rule;
            rule.fault = fault;
            // The fault is aimed at the nth exchange, whatever command that exchange carries.
            rule.exchange = n;
            f.pager->addFault(rule);
            // The single Cancel answers a protocol-error prompt, so that path ends the read
            // instead of retrying forever.
            f.io.script = {Answer::Cancel};
            const CodeplugImage before = f.dp.working;
            const TransactionResult result = readPager(*f.link);
            ASSERT_FALSE(f.io.messages.empty());
            const std::string last = f.io.messages.back().text;
            // The result is ok exactly when the last message is the success text.
            EXPECT_EQ(result.ok(), last == linkmsg::kCodeplugRead);
            // A spoilt exchange is the link's failure, never a refusal of the
            // pager's data; only a NAK to the identification refuses.
            if (result.outcome == Outcome::Refused) {
                EXPECT_EQ(result.reason, Reason::FirmwareNotSupported);
            }
            if (last == linkmsg::kCodeplugRead) {
                EXPECT_TRUE(f.dp.status.saveAndProgramAvailable());
            } else {
                // A read that failed leaves the codeplug as it was, and says why.
                EXPECT_EQ(f.dp.working, before);
                EXPECT_FALSE(f.dp.status.saveAndProgramAvailable());
                EXPECT_TRUE(last == linkmsg::kReadingFail || last == linkmsg::kProtocolError ||
                            last == linkmsg::kFirmwareNotSupported)
                    << last;
            }
            // The fake clock's total bounds how long the read waited in simulated time, whatever
            // the fault.
            EXPECT_LT(f.clock.tickMs(), 60'000u);
        }
    }
}

}  // namespace
}  // namespace halvernp
