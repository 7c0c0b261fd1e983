#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codeplug/conversions.h"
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

TEST(ReadPager, ReadsVerifiesAndShowsTheCodeplug) {
    PagerSetup setup;
    setup.eeprom = pagerEeprom([](CodeplugImage& e) {
        e.setText(fm::kSerialNumber, "QKAPABA123");
        e.setBe24(fm::addressWord(1), 1234567 * 8);
    });
    LinkFixture f(setup);
    f.dp.working[0x1FF] = 0xA5;
    f.dp.working[0x300] = 0x5A;
    readPager(*f.link);

    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    EXPECT_EQ(f.io.messages[0].caption, "Information");
    EXPECT_EQ(f.io.messages[0].icon, Icon::None);
    const CodeplugImage& pager = f.pager->eeprom();
    for (std::size_t i = 0; i < 0x1FF; ++i)
        ASSERT_EQ(f.dp.working[i], pager[i]) << std::hex << i;
    for (std::size_t i = 0x200; i < 0x20C; ++i)
        ASSERT_EQ(f.dp.working[i], pager[i]) << std::hex << i;
    for (std::size_t i = 0x600; i < 0x604; ++i)
        ASSERT_EQ(f.dp.working[i], pager[i]) << std::hex << i;
    EXPECT_EQ(f.dp.working[0x1FF], 0xA5) << "0x1FF is never read";
    EXPECT_EQ(f.dp.working[0x300], 0x5A) << "bytes outside the areas read keep their values";
    EXPECT_EQ(f.dp.firmwareVersionAtRead, 10204u);
    EXPECT_EQ(f.dp.controls.text("lblCodeplug_Version"), "R010204");
    EXPECT_EQ(f.dp.controls.text("edtSerialNumber"), "QKAPABA123");
    EXPECT_EQ(f.dp.controls.text("edtCodeA"), "1234567");
    EXPECT_EQ(f.dp.controls.text("edtFrequency"), "930.5125");
    EXPECT_TRUE(f.dp.status.saveAndProgramAvailable());
    EXPECT_EQ(f.dp.status.progress(), 0);
    EXPECT_TRUE(f.pager->paceViolations().empty());
    EXPECT_EQ(f.port->opens(), 1);
}

TEST(ReadPager, ConvertsSlowLedTicksForNewFirmware) {
    PagerSetup setup;
    setup.firmwareVersion = 10201;
    setup.eeprom = pagerEeprom([](CodeplugImage& e) {
        e[fm::kOptionFlags] &= static_cast<std::uint8_t>(~fm::kOptionLedTickScale);
        e.setBe16(fm::kStandbyLedOn, 0x07FE);   // 0.5 s at 4092 ticks a second
        e.setBe16(fm::kStandbyLedOff, 0x37F2);  // 3.5 s
    });
    LinkFixture f(setup);
    readPager(*f.link);
    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    EXPECT_EQ(f.dp.working.be16(fm::kStandbyLedOn), 0x0040);
    EXPECT_EQ(f.dp.working.be16(fm::kStandbyLedOff), 0x01C0);
    EXPECT_TRUE(f.dp.working.bit(fm::kOptionFlags, fm::kOptionLedTickScale));
    EXPECT_TRUE(f.dp.ledTickScale);
    EXPECT_EQ(f.dp.controls.text("edtPowerLEDON"), "5");
}

struct ReadFailure {
    const char* name;
    std::function<void(PagerSetup&)> setup;
    std::string message;
    std::string caption;  // empty: a plain message
    bool gaugeZero = false;
    std::optional<FaultRule> fault = std::nullopt;
};

TEST(ReadPager, EveryRefusalHasItsMessageAndLeavesTheImageAlone) {
    const std::string eepromError =
        "EEPROM Data Error,please\ncontact service center for further information.";
    const std::vector<ReadFailure> table = {
        {"later stamp", [](PagerSetup& s) { s.versionStamp = "010211"; },
         linkmsg::kLaterVersionRead, "Warning"},
        {"FLEX pager",
         [](PagerSetup& s) {
             s.pagerId = std::array<std::uint8_t, 2>{0xF0, 0x0F};
         },
         linkmsg::kFlexPager, ""},
        {"pager ID without complement",
         [](PagerSetup& s) {
             s.pagerId = std::array<std::uint8_t, 2>{0x0F, 0x0F};
         },
         linkmsg::kPagerIdError, ""},
        {"fresh pager",
         [](PagerSetup& s) {
             s.initialised = false;
             s.pagerId = std::array<std::uint8_t, 2>{0x0F, 0xF0};
         },
         linkmsg::kNotInitialised, ""},
        {"sub-band of another group", [](PagerSetup& s) { s.bandByte = 0x08; }, eepromError, ""},
        {"band group 3", [](PagerSetup& s) { s.bandByte = 0x06; }, eepromError, ""},
        {"no signature",
         [](PagerSetup& s) { s.eeprom = pagerEeprom([](CodeplugImage& e) { e[0x203] = 'X'; }); },
         linkmsg::kEepromEmpty, ""},
        {"FAT checksum",
         [](PagerSetup& s) {
             s.eeprom = pagerEeprom([](CodeplugImage& e) { e[fm::kFatChecksum] ^= 1; });
         },
         linkmsg::kFatError, ""},
        {"FAT beyond the EEPROM",
         [](PagerSetup& s) {
             s.eeprom = pagerEeprom([](CodeplugImage& e) {
                 e.setBe16(fm::kFatLength, 0x0900);
                 e[fm::kFatChecksum] = fatChecksum(e);
             });
         },
         linkmsg::kFatError, ""},
        {"patch level 4 on firmware 10204", [](PagerSetup& s) { s.patchLevel = 4; },
         linkmsg::kLaterPatchRead, "Warning"},
        {"patch level 8 on firmware 10205",
         [](PagerSetup& s) {
             s.firmwareVersion = 10205;
             s.patchLevel = 8;
         },
         linkmsg::kLaterPatchRead, "Warning"},
        {"block A checksum",
         [](PagerSetup& s) {
             s.eeprom = pagerEeprom([](CodeplugImage&) {});
             (*s.eeprom)[0x0FF] ^= 1;
         },
         linkmsg::kBlockChecksum, "", true},
        {"block B checksum",
         [](PagerSetup& s) {
             s.eeprom = pagerEeprom([](CodeplugImage&) {});
             (*s.eeprom)[0x150] ^= 1;
         },
         linkmsg::kBlockChecksum, "", true},
        {"lower-case serial number", [](PagerSetup& s) { s.serialNumber = "QKAPaBA123"; },
         linkmsg::kSerialNumberError, "", true},
        {"patch block checksum",
         [](PagerSetup& s) {
             s.eeprom = pagerEeprom([](CodeplugImage&) {});
             (*s.eeprom)[0x601] ^= 1;
         },
         linkmsg::kBlockChecksum, "", true},
        {"NAK to the stamp read", [](PagerSetup&) {}, linkmsg::kReadingFail, "Error", false,
         faultAt(Fault::Nak, Command::Read, 0x01F7)},
        {"no reply to block A", [](PagerSetup&) {}, linkmsg::kReadingFail, "Error", true,
         faultAt(Fault::NoReply, Command::Read, 0x0000)},
        {"short reply for block B", [](PagerSetup&) {}, linkmsg::kReadingFail, "Error", true,
         faultAt(Fault::ShortReply, Command::Read, 0x0100)},
        {"bad checksum on the patch block", [](PagerSetup&) {}, linkmsg::kReadingFail, "Error",
         true, faultAt(Fault::BadChecksum, Command::Read, 0x0600)},
    };
    for (const ReadFailure& c : table) {
        SCOPED_TRACE(c.name);
        PagerSetup setup;
        c.setup(setup);
        LinkFixture f(setup);
        if (c.fault)
            f.pager->addFault(*c.fault);
        f.dp.status.setProgress(37);
        const CodeplugImage before = f.dp.working;
        readPager(*f.link);
        ASSERT_EQ(f.io.messages.size(), 1u);
        EXPECT_EQ(f.io.messages[0].text, c.message);
        EXPECT_EQ(f.io.messages[0].caption, c.caption);
        // Only the "Error" boxes carry an icon; the "Warning" boxes have none.
        EXPECT_EQ(f.io.messages[0].icon, c.caption == "Error" ? Icon::Error : Icon::None);
        EXPECT_EQ(f.dp.working, before);
        EXPECT_FALSE(f.dp.status.saveAndProgramAvailable());
        EXPECT_EQ(f.dp.controls.text("lblCodeplug_Version"), "R010210");
        EXPECT_EQ(f.dp.status.progress(), c.gaugeZero ? 0 : 37);
    }
}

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
        EXPECT_EQ(f.dp.lastSeenPatchLevel, g.level);
    }
}

TEST(ReadPager, LaterStampShowsItsVersionOnlyWhileTheMessageIsOpen) {
    class LabelWatcher : public test::RecordingIO {
      public:
        DataProcess* dp = nullptr;
        std::string labelDuringMessage;
        Answer show(const Message& m) override {
            labelDuringMessage = dp->controls.text("lblCodeplug_Version");
            return RecordingIO::show(m);
        }
    } io;
    DataProcess dp(io);
    io.dp = &dp;
    initialiseWorkingImage(dp);
    FakeClock clock;
    PagerSetup setup;
    setup.versionStamp = "010211";
    sim::VirtualPager pager(setup);
    sim::VirtualPagerPort port(pager, clock);
    IOProcess link("COM1", port, clock, dp);
    readPager(link);
    EXPECT_EQ(io.labelDuringMessage, "R010211");
    EXPECT_EQ(dp.controls.text("lblCodeplug_Version"), "R010210");
    // Nothing past the stamp was read.
    for (const auto& x : pager.exchanges())
        EXPECT_NE(x.address, 0x020C);
}

TEST(ReadPager, NonDigitStampNeverBlocks) {
    PagerSetup setup;
    setup.versionStamp = "9X9999";
    LinkFixture f(setup);
    readPager(*f.link);
    ASSERT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    EXPECT_EQ(f.dp.controls.text("lblCodeplug_Version"), "R000000");
}

TEST(ReadPager, ProtocolErrorOffersRetryAndCancelEndsSilently) {
    {
        LinkFixture f;
        f.pager->addFault(faultAt(Fault::NoReply, Command::Identify, std::nullopt, 2));
        f.io.script = {Answer::Retry, Answer::Retry};
        readPager(*f.link);
        EXPECT_EQ(f.io.texts(),
                  (std::vector<std::string>{linkmsg::kProtocolError, linkmsg::kProtocolError,
                                            linkmsg::kCodeplugRead}));
        EXPECT_EQ(f.io.messages[0].caption, "Warning");
        EXPECT_EQ(f.io.messages[0].buttons, Buttons::RetryCancel);
        EXPECT_EQ(f.port->opens(), 1) << "Retry does not reopen the port";
    }
    {
        LinkFixture f;
        f.pager->addFault(faultAt(Fault::NoReply, Command::Read, 0x01F7));
        f.io.script = {Answer::Cancel};
        const CodeplugImage before = f.dp.working;
        readPager(*f.link);
        EXPECT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kProtocolError});
        EXPECT_EQ(f.dp.working, before);
    }
    {
        LinkFixture f;
        f.pager->addFault(faultAt(Fault::Nak, Command::Identify));
        readPager(*f.link);
        EXPECT_EQ(f.io.texts(), std::vector<std::string>{linkmsg::kFirmwareNotSupported});
        EXPECT_EQ(f.io.messages[0].caption, "");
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
            rule.exchange = n;
            f.pager->addFault(rule);
            f.io.script = {Answer::Cancel};
            const CodeplugImage before = f.dp.working;
            readPager(*f.link);
            ASSERT_FALSE(f.io.messages.empty());
            const std::string last = f.io.messages.back().text;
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
            EXPECT_LT(f.clock.tickMs(), 60'000u);
        }
    }
}

}  // namespace
}  // namespace halvernp
