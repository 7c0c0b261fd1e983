/*
 * Checks that fillStandardPage copies a codeplug image into the Standard page's named controls. It
 * leaves the image unchanged, except for standby LED timings outside their range, which are
 * repaired on the page and in the image alike. The fixture initialises the working image of a
 * DataProcess bound to a RecordingIO before each test, so the default expectations describe that
 * initial image, and io.messages gathers anything reported to the user. Each test sets bytes or
 * flags through fieldmap offsets, runs the fill, and reads texts, check states and enabled states
 * back by control name.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "codeplug/alert_rules.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/standard_codec.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

class StandardCodec : public ::testing::Test {
  protected:
    // Every test starts from the same initialised image.
    StandardCodec() { initialiseWorkingImage(dp); }

    test::RecordingIO io;
    // Declared after io because members are initialised in declaration order and dp is built on
    // io.
    DataProcess dp{io};
};

// On the initial image every control gets a value, the image stays equal to its copy, nothing is
// reported, and the control set lists no unknown names afterwards.
TEST_F(StandardCodec, DefaultImageFillsEveryControlAndWritesNothing) {
    const CodeplugImage before = dp.working;
    fillStandardPage(dp);

    const std::vector<std::pair<const char*, const char*>> texts = {
        {"edtUp1", "1.26"},
        {"edtDown1", "1.21"},
        {"edtUp2", "1.17"},
        {"edtDown2", "1.06"},
        {"edtUp3", "1.31"},
        {"edtDown3", "1.26"},
        {"edtUp4", "1.21"},
        {"edtDown4", "1.11"},
        {"edtChargeroff", "1.44"},
        {"edtRecharg", "1.40"},
        {"edtLowBatteryRecovery", "1.30"},
        {"edtLowBatteryWarning", "1.24"},
        {"edtOutofRangeTimer", "30"},
        {"edtOutofRangeTime", "5"},
        {"edtOutofRangeCadence", "11110000"},
        {"edtOutofRangeRepeatcnt", "1"},
        {"lblOutofRangeAlerttime", "    0.20 Sec."},
        {"edtPowerAlertTime", "25"},
        {"edtPowerAlertCadence", "11001100"},
        {"edtPowerAlertRepeatcnt", "2"},
        {"lblPowerAlertAlerttime", "    2.00 Sec."},
        {"edtPowerLEDON", "5"},
        {"edtPowerLEDOFF", "35"},
        {"edtBEEPFrequency", "2728"},
    };
    for (auto [name, text] : texts)
        EXPECT_EQ(dp.controls.text(name), text) << name;

    const std::vector<std::pair<const char*, bool>> boxes = {
        {"chkInvertData", false},      {"chkOutofRangeIndicator", true},
        {"chkOutofRangeVIB", false},   {"chkOutofRangeBEEP", true},
        {"chkOutofRangeVoice", false}, {"chkOutofRangeLED", false},
        {"chkPowerAlertVIB", true},    {"chkPowerAlertBEEP", true},
        {"chkPowerAlertVoice", false}, {"chkPowerAlertLED", true},
        {"chkResetkey", true},
    };
    for (auto [name, checked] : boxes)
        EXPECT_EQ(dp.controls.checked(name), checked) << name;

    EXPECT_TRUE(dp.controls.enabled("edtOutofRangeTimer"));
    EXPECT_TRUE(dp.controls.enabled("lblOutofRangeAlerttime"));
    EXPECT_EQ(dp.working, before);
    EXPECT_TRUE(io.messages.empty());
    EXPECT_TRUE(dp.controls.unknownNames().empty());
}

TEST_F(StandardCodec, ImageBitsReachTheirBoxes) {
    // Only these three bytes differ from the initial image; every other field keeps its default.
    dp.working[fm::kInvertData] = 0x10;
    dp.working[fm::kOutOfRangeAlert] = 0x0B;  // VIB, Voice, LED
    dp.working[fm::kPowerOnAlert] = 0x04;     // BEEP only, no Reset key
    fillStandardPage(dp);
    EXPECT_TRUE(dp.controls.checked("chkInvertData"));
    EXPECT_TRUE(dp.controls.checked("chkOutofRangeVIB"));
    EXPECT_FALSE(dp.controls.checked("chkOutofRangeBEEP"));
    EXPECT_TRUE(dp.controls.checked("chkOutofRangeVoice"));
    EXPECT_TRUE(dp.controls.checked("chkOutofRangeLED"));
    EXPECT_FALSE(dp.controls.checked("chkPowerAlertVIB"));
    EXPECT_TRUE(dp.controls.checked("chkPowerAlertBEEP"));
    EXPECT_FALSE(dp.controls.checked("chkPowerAlertLED"));
    EXPECT_FALSE(dp.controls.checked("chkResetkey"));
}

// The image byte is the same in every case, so only the patch level, the edit flag and the
// five-second flag decide between "6" and "30". At level 4 either the flag or an edit gives "30",
// levels 3, 7 and 9 give "30" in any case, and 0, 2 and 6 give "6".
TEST_F(StandardCodec, OutOfRangeTimerShowsFiveSecondUnitsWhenTheyApply) {
    struct Case {
        int patchLevel;
        bool edited;
        bool unitsFlag;
        const char* shown;
    };
    const Case cases[] = {
        {4, false, false, "6"},  {4, false, true, "30"},  {4, true, false, "30"},
        {3, false, false, "30"}, {7, false, false, "30"}, {9, false, false, "30"},
        {2, false, false, "6"},  {6, false, false, "6"},  {0, false, false, "6"},
    };
    for (const Case& c : cases) {
        // Set again on each pass so every case starts from the same byte, whatever the previous
        // fill did.
        dp.working[fm::kOutOfRangeTimer] = 0x86;
        dp.working.setBits(fm::kOptionFlags, fm::kOptionTimerIn5s, c.unitsFlag);
        dp.patchLevel = static_cast<std::uint8_t>(c.patchLevel);
        dp.outOfRangeTimerEdited = c.edited;
        fillStandardPage(dp);
        EXPECT_EQ(dp.controls.text("edtOutofRangeTimer"), c.shown)
            << "patch level " << c.patchLevel << ", edited " << c.edited << ", flag "
            << c.unitsFlag;
    }
}

TEST_F(StandardCodec, ACommittedTimerIsShownAgainInSeconds) {
    dp.working.setBits(fm::kOptionFlags, fm::kOptionTimerIn5s, false);
    dp.patchLevel = 4;
    dp.controls.setText("edtOutofRangeTimer", "23");
    // The typed 23 is stored through the commit and comes back as 20, a multiple of five, at patch
    // level 4 without the flag.
    commitOutOfRangeTimer(dp);
    // Cleared so the "20" can only come from the image.
    dp.controls.setText("edtOutofRangeTimer", "");
    fillStandardPage(dp);
    EXPECT_EQ(dp.controls.text("edtOutofRangeTimer"), "20");
}

// With the indicator clear, its dependent controls are still filled with their values but
// disabled. chkOutofRangeVoice keeps whatever enabled state it had, in both directions.
TEST_F(StandardCodec, ClearIndicatorFillsButDisablesTheOutOfRangeAlert) {
    const char* dependents[] = {"edtOutofRangeTimer",     "chkOutofRangeVIB",
                                "chkOutofRangeBEEP",      "chkOutofRangeLED",
                                "edtOutofRangeTime",      "edtOutofRangeCadence",
                                "edtOutofRangeRepeatcnt", "lblOutofRangeAlerttime"};
    dp.controls.setEnabled("chkOutofRangeVoice", true);  // the fill leaves it as it is
    // A byte that leaves the indicator clear; 0x86 below checks it again.
    dp.working[fm::kOutOfRangeTimer] = 0x06;
    fillStandardPage(dp);
    EXPECT_FALSE(dp.controls.checked("chkOutofRangeIndicator"));
    for (const char* name : dependents)
        EXPECT_FALSE(dp.controls.enabled(name)) << name;
    EXPECT_TRUE(dp.controls.enabled("chkOutofRangeVoice"));
    EXPECT_EQ(dp.controls.text("edtOutofRangeTimer"), "30");
    EXPECT_EQ(dp.controls.text("edtOutofRangeCadence"), "11110000");
    EXPECT_EQ(dp.controls.text("lblOutofRangeAlerttime"), "    0.20 Sec.");

    dp.controls.setEnabled("chkOutofRangeVoice", false);
    dp.working[fm::kOutOfRangeTimer] = 0x86;
    fillStandardPage(dp);
    for (const char* name : dependents)
        EXPECT_TRUE(dp.controls.enabled(name)) << name;
    EXPECT_FALSE(dp.controls.enabled("chkOutofRangeVoice"));
}

TEST_F(StandardCodec, StandbyLedOutsideItsRangeIsRepairedOnPageAndInImage) {
    struct Case {
        bool fastScale;
        std::uint16_t on, off;
        const char *onShown, *offShown;
        std::uint16_t onAfter, offAfter;
    };
    const Case cases[] = {
        {true, 0x0040, 0x01C0, "5", "35", 0x0040, 0x01C0},  // defaults kept
        {true, 0x0000, 0x0000, "5", "35", 0x0040, 0x01C0},  // 0 is below the range
        {false, 0x0040, 0x01C0, "5", "1", 0x07FE, 0x01C0},  // 0x0040 is 0 at 4092/s
        {false, 0x0000, 0x0000, "5", "35", 0x07FE, 0x37F2},
        {true, 0x0180, 0x0500, "30", "100", 0x0180, 0x0500},  // the upper bounds
        {true, 0x0190, 0x0507, "5", "35", 0x0040, 0x01C0},    // 31 and 101 tenths
        {true, 0xFFFF, 0x000D, "5", "1", 0x0040, 0x000D},
    };
    // The expected image is the working image with only the two LED words changed, so any other
    // byte the fill altered would fail the comparison.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.on << "/" << c.off << " scale " << c.fastScale);
        dp.ledTickScale = c.fastScale;
        dp.working.setBe16(fm::kStandbyLedOn, c.on);
        dp.working.setBe16(fm::kStandbyLedOff, c.off);
        CodeplugImage expected = dp.working;
        expected.setBe16(fm::kStandbyLedOn, c.onAfter);
        expected.setBe16(fm::kStandbyLedOff, c.offAfter);
        fillStandardPage(dp);
        EXPECT_EQ(dp.controls.text("edtPowerLEDON"), c.onShown);
        EXPECT_EQ(dp.controls.text("edtPowerLEDOFF"), c.offShown);
        EXPECT_EQ(dp.working, expected);
    }
    // Repairs are made silently, without a message to the user.
    EXPECT_TRUE(io.messages.empty());
}

// A non-zero fine byte wins over the coarse one. Charger off shows 1.40 rather than the coarse
// 1.44, and a zero fine byte falls back to the coarse value, 1.26 for the Low Battery Warning.
TEST_F(StandardCodec, FineBatteryValueTakesPrecedenceOverTheCoarseOne) {
    dp.working[fm::kBatteryCoarse + 8] = 0x79;  // Charger off, 1.44
    dp.working[fm::kBatteryFine] = 0x5A;        // 1.40
    dp.working[fm::kBatteryFine + 3] = 0;       // Low Battery Warning: coarse only
    dp.working[fm::kBatteryCoarse + 11] = 0x6A;
    fillStandardPage(dp);
    EXPECT_EQ(dp.controls.text("edtChargeroff"), "1.40");
    EXPECT_EQ(dp.controls.text("edtLowBatteryWarning"), "1.26");
}

// The handler records standardPageReady at each click the fill causes. All false shows that the
// flag is down while boxes change, so the handlers store nothing into the image, and it is back up
// after the fill.
TEST_F(StandardCodec, FillNeverStoresThroughTheClickHandlers) {
    std::vector<bool> readyDuringClicks;
    dp.controls.setClickHandler(
        [&](const std::string&) { readyDuringClicks.push_back(dp.standardPageReady); });
    dp.standardPageReady = true;
    // These bytes differ from what the boxes show, so the fill has boxes to change and the handler
    // runs at least once.
    dp.working[fm::kInvertData] |= 0x10;
    dp.working[fm::kOutOfRangeTimer] = 0x06;
    fillStandardPage(dp);
    EXPECT_FALSE(readyDuringClicks.empty());
    for (bool ready : readyDuringClicks)
        EXPECT_FALSE(ready);
    EXPECT_TRUE(dp.standardPageReady);
}

}  // namespace
}  // namespace halvernp
