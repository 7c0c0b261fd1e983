/*
 * Checks the alert rules by typing text into a named control of a DataProcess, calling a rule's
 * commit function, then comparing its verdict, the text left in the control, every byte of the
 * working image and the messages a RecordingIO collected. runCases drives the tables for the time,
 * repeat and cadence rules, which return a verdict. The out-of-range timer, standby LED and beep
 * tests loop by hand because those rules return nothing and report through error flags in dp.edit
 * instead. Before each case the bytes it expects to change are preset, so expectImage catches a
 * missing store as well as a stray one. The last two tests cover the duration text and the label
 * that shows it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "codeplug/alert_rules.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

// Expected message texts, compared character for character with what the rules show, so spelling,
// spaces and line breaks must match the rules' own strings exactly.
constexpr const char* kTime99 =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.";
constexpr const char* kTime250 =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 250.";
constexpr const char* kRepeat =
    "*** Invalid Repeat count ***\n\nRepeat count is out of range!\nVaild range is 0 to 99.";
constexpr const char* kCadence8 =
    "Cadence must be a 8 digits binary NO.\nIt will be reset to 01010101";
constexpr const char* kPowerCadence = "Cadence must be a 8 digits binary NO.";
constexpr const char* kCadence16 =
    "Cadence must be a 16 digits binary NO.\nIt will be reset to 0101010101010101";
constexpr const char* kTimer =
    "         *** Invalid Out of Range Timer ***\nOut of Range Timer  is out of range!\n"
    "       The vaild range is 10 to 600.";
constexpr const char* kLedOn =
    "         *** Invalid Standby Power LED ON ***\nStandby Power LED ON  is out of range!\n"
    "       The vaild range is 1 to 30.";
constexpr const char* kLedOff =
    "         *** Invalid Standby Power LED OFF ***\nStandby Power LED OFF  is out of range!\n"
    "       The vaild range is 1 to 100.";
constexpr const char* kBeep =
    "         *** Invalid BEEP Frequency ***\nBEEP Frequency  is out of range!\n"
    "       The vaild range is 1000 to 4000.";

using Bytes = std::map<std::size_t, int>;

class AlertRules : public ::testing::Test {
  protected:
    // Each TEST_F gets a fresh fixture, so every test starts from the initialised working image
    // with no recorded messages.
    AlertRules() { initialiseWorkingImage(dp); }

    // The image must be `before` with exactly `stored` written over it.
    void expectImage(const CodeplugImage& before, const Bytes& stored) const {
        // Builds the image the rule should leave: `before` with only the listed offsets
        // overwritten, each value narrowed to a byte.
        CodeplugImage expected = before;
        for (auto [offset, value] : stored)
            expected[offset] = static_cast<std::uint8_t>(value);
        // Comparing this map against an empty one makes a failure print every wrong offset with
        // its actual byte at once, rather than stopping at the first.
        Bytes wrong;  // offsets whose byte is not what it should be, with that byte
        for (std::size_t i = 0; i < CodeplugImage::kSize; ++i)
            if (dp.working[i] != expected[i])
                wrong[i] = dp.working[i];
        EXPECT_EQ(wrong, Bytes{});
    }
    void expectMessages(const std::vector<std::string>& texts) const {
        EXPECT_EQ(io.texts(), texts);
    }

    // Types each case into its field and commits it: the rule's verdict, the
    // text left in the field, the bytes stored and its message (a plain one
    // unless a caption and icon are given) or none.
    template <typename Case>
    void runCases(const std::vector<Case>& cases, bool (*commit)(DataProcess&, int),
                  const std::string& caption = "", Icon icon = Icon::None) {
        // The fixture is shared by all cases of a table, so stores from earlier cases stay in the
        // image; this is why `before` is taken anew for each case.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
            // Clears the messages of the previous case so expectMessages sees only this commit's.
            io.clear();
            // Rules for the Set editor pick their record from currentSet, so every case sets it,
            // defaulting to 1.
            dp.currentSet = c.currentSet;
            // A byte unlike any stored value, so that every store shows.
            for (const auto& entry : c.stored)
                dp.working[entry.first] = 0x33;
            const CodeplugImage before = dp.working;
            dp.controls.setText(c.field, c.typed);
            // The verdict is true when the text was taken; a rejected text is replaced or kept,
            // and its message is shown.
            EXPECT_EQ(commit(dp, c.alert), c.accepted);
            EXPECT_EQ(dp.controls.text(c.field), c.shown);
            expectImage(before, c.stored);
            // A case expects either no message or exactly one, with the given text.
            expectMessages(c.message ? std::vector<std::string>{c.message}
                                     : std::vector<std::string>{});
            if (c.message) {
                EXPECT_EQ(io.messages[0].caption, caption);
                EXPECT_EQ(io.messages[0].icon, icon);
                EXPECT_EQ(io.messages[0].buttons, Buttons::Ok);
            }
        }
    }

    test::RecordingIO io;
    DataProcess dp{io};
};

// One row of a table: which alert, the control's name, what is typed, the expected verdict, the
// text the control ends with, the bytes stored and the message.
struct FieldCase {
    int alert;
    const char* field;
    const char* typed;
    bool accepted;
    const char* shown;
    Bytes stored;
    const char* message;  // nullptr: none
    // Only the Set time, Set repeat and Set LED cadence cases change this; the others use 1.
    int currentSet = 1;
};

// Accepted times 1 to 99 are stored minus one, so "25" gives 24. A bad text takes the nearer
// bound: "0", "" and "1x" become 1 (byte 0), while "150" and a 20-digit number become 99 (byte
// 98), so the long number never overflows into a wrong value.
TEST_F(AlertRules, TimeFieldStoresTimeMinusOneOrReplacesWithTheNearerBound) {
    // The addresses fit records 0x1B bytes apart from 0x100, with alert n's time at +1. Alert 6
    // gives 0x100 + 5 × 0x1B + 1 = 0x188. The Set records use the same stride: set 3 at 0x136, set
    // 6 at 0x187.
    const std::vector<FieldCase> cases = {
        {1, "edtTime1", "25", true, "25", {{0x101, 24}}, nullptr},
        {1, "edtTime1", "0", false, "1", {{0x101, 0}}, kTime99},
        {1, "edtTime1", "150", false, "99", {{0x101, 98}}, kTime99},
        {1, "edtTime1", "", false, "1", {{0x101, 0}}, kTime99},
        {1, "edtTime1", "1x", false, "1", {{0x101, 0}}, kTime99},
        {1, "edtTime1", "99999999999999999999", false, "99", {{0x101, 98}}, kTime99},
        {6, "edtTime6", "1", true, "1", {{0x188, 0}}, nullptr},
        {alert::kOutOfRange, "edtOutofRangeTime", "99", true, "99", {{0x1A3, 98}}, nullptr},
        {alert::kPowerOn, "edtPowerAlertTime", "100", false, "99", {{0x1A8, 98}}, kTime99},
        // The hidden power time stores the time itself, up to 250.
        {alert::kStandbyPower, "edtPowerTime", "250", true, "250", {{0x220, 250}}, nullptr},
        {alert::kStandbyPower, "edtPowerTime", "251", false, "250", {{0x220, 250}}, kTime250},
        {alert::kStandbyPower, "edtPowerTime", "0", false, "1", {{0x220, 1}}, kTime250},
        // The Set time of the code open in the Set editor: record byte +5.
        {alert::kSet, "edtSetTime", "10", true, "10", {{0x136 + 5, 9}}, nullptr, 3},
        {alert::kSet, "edtSetTime", "0", false, "1", {{0x187 + 5, 0}}, kTime99, 6},
    };
    runCases(cases, commitTimeField);
}

// Repeat counts 0 to 99 are stored as typed. An empty field is accepted as 0 with no message,
// while "-3" and "150" are replaced by the nearer bound and rejected.
TEST_F(AlertRules, RepeatFieldStoresTheCountOrReplacesItWith99) {
    // Repeat sits at +3 in an alert's record (0x11B + 3 = 0x11E) and at +10 in a Set's record; the
    // 0x33 preset shows that the neighbouring time byte is left unchanged.
    const std::vector<FieldCase> cases = {
        // Code B's record starts at 0x11B; the time byte next to it stays.
        {2, "edtRepeatcount2", "150", false, "99", {{0x11E, 99}}, kRepeat},
        {2, "edtRepeatcount2", "99", true, "99", {{0x11E, 99}}, nullptr},
        {2, "edtRepeatcount2", "", true, "0", {{0x11E, 0}}, nullptr},
        {2, "edtRepeatcount2", "-3", false, "0", {{0x11E, 0}}, kRepeat},
        {alert::kOutOfRange, "edtOutofRangeRepeatcnt", "7", true, "7", {{0x1A5, 7}}, nullptr},
        {alert::kPowerOn, "edtPowerAlertRepeatcnt", "100", false, "99", {{0x1AA, 99}}, kRepeat},
        {alert::kSet, "edtSetRepeat", "12", true, "12", {{0x187 + 10, 12}}, nullptr, 6},
    };
    runCases(cases, commitRepeatField);
}

// An eight-step pattern of 0s and 1s is packed first step high, so "10000001" gives 0x81. A short
// or empty text, or one with any digit other than 0 or 1, is reset to 01010101 (0x55) and
// rejected. Set LED cadences take 16 steps over two bytes: "1010101010101010" gives 0xAA 0xAA. A
// 15-step text is reset to 16 alternating steps. Of a 17-step text, the first 16 give 0x0F 0xF0.
TEST_F(AlertRules, CadenceFieldStoresTheStepsOrResetsAShortPattern) {
    const std::vector<FieldCase> cases = {
        {3, "edtCadence3", "0101", false, "01010101", {{0x138, 0x55}}, kCadence8},
        {3, "edtCadence3", "", false, "01010101", {{0x138, 0x55}}, kCadence8},
        // Steps past the eighth stay in the field and are not stored.
        {3, "edtCadence3", "1111000011", true, "1111000011", {{0x138, 0xF0}}, nullptr},
        {3, "edtCadence3", "12110000", false, "01010101", {{0x138, 0x55}}, kCadence8},
        {alert::kOutOfRange,
         "edtOutofRangeCadence",
         "10000001",
         true,
         "10000001",
         {{0x1A4, 0x81}},
         nullptr},
        {alert::kPowerOn,
         "edtPowerAlertCadence",
         "1",
         false,
         "01010101",
         {{0x1A9, 0x55}},
         kCadence8},
        // The power cadence has no replacement: nothing stored, text kept.
        {alert::kStandbyPower, "edtPowerCadence", "0101", false, "0101", {}, kPowerCadence},
        {alert::kStandbyPower,
         "edtPowerCadence",
         "10000001",
         true,
         "10000001",
         {{0x222, 0x81}},
         nullptr},
        {alert::kSetLed1,
         "edtSetLED1Cadence",
         "1010101010101010",
         true,
         "1010101010101010",
         {{0x106, 0xAA}, {0x107, 0xAA}},
         nullptr},
        {alert::kSetLed2,
         "edtSetLED2Cadence",
         "000011111111000",
         false,
         "0101010101010101",
         {{0x11B + 8, 0x55}, {0x11B + 9, 0x55}},
         kCadence16,
         2},
        {alert::kSetLed2,
         "edtSetLED2Cadence",
         "00001111111100001",
         true,
         "00001111111100001",
         {{0x11B + 8, 0x0F}, {0x11B + 9, 0xF0}},
         nullptr,
         2},
    };
    // A byte unlike the default 0x55 stands in every stored place, so that a
    // reset shows in the image.
    runCases(cases, commitCadenceField, "Wrong cadence pattern", Icon::Error);
}

// Each commit function returns true without storing, showing a message or looking up a control
// when the alert has no such field, no Set is open (currentSet 0) or the alert number is unknown.
TEST_F(AlertRules, RulesIgnoreAlertsWithoutSuchAField) {
    const CodeplugImage before = dp.working;
    EXPECT_TRUE(commitTimeField(dp, alert::kSetLed1));
    EXPECT_TRUE(commitRepeatField(dp, alert::kStandbyPower));
    EXPECT_TRUE(commitCadenceField(dp, alert::kSet));
    dp.currentSet = 0;  // no code open in the Set editor
    EXPECT_TRUE(commitTimeField(dp, alert::kSet));
    EXPECT_TRUE(commitTimeField(dp, 42));
    EXPECT_EQ(dp.working, before);
    EXPECT_TRUE(io.messages.empty());
    // An empty unknown-name list shows the rules asked the controls for no name they lack.
    EXPECT_TRUE(dp.controls.unknownNames().empty());
}

struct FlagCase {
    const char* typed;
    const char* shown;
    Bytes stored;
    const char* message;
};

// The timer is kept in 5-second units with 0x80 set, rounding down, so "23" shows 20 and stores
// 0x80 | 4. 600 gives 0x80 | 120. Out-of-range text takes the nearer bound of 10 to 600 and sets
// the error flag. Every commit also turns the option byte from 0x01 into 0x09 and marks the timer
// edited.
TEST_F(AlertRules, OutOfRangeTimerStoresFiveSecondUnitsAndKeepsTheIndicator) {
    const std::vector<FlagCase> cases = {
        {"23", "20", {{0x1A6, 0x84}, {0x1E7, 0x09}}, nullptr},
        {"600", "600", {{0x1A6, 0x80 | 120}, {0x1E7, 0x09}}, nullptr},
        {"10", "10", {{0x1A6, 0x82}, {0x1E7, 0x09}}, nullptr},
        {"5", "10", {{0x1A6, 0x82}, {0x1E7, 0x09}}, kTimer},
        {"", "10", {{0x1A6, 0x82}, {0x1E7, 0x09}}, kTimer},
        {"601", "600", {{0x1A6, 0x80 | 120}, {0x1E7, 0x09}}, kTimer},
    };
    // The error and edited flags are reset before each case so that each check reflects only this
    // commit.
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        io.clear();
        dp.edit.outOfRangeTimerError = false;
        dp.outOfRangeTimerEdited = false;
        dp.working[fm::kOptionFlags] = 0x01;  // seconds, until the rule stores
        const CodeplugImage before = dp.working;
        dp.controls.setText("edtOutofRangeTimer", c.typed);
        commitOutOfRangeTimer(dp);
        EXPECT_EQ(dp.controls.text("edtOutofRangeTimer"), c.shown);
        expectImage(before, c.stored);
        EXPECT_TRUE(dp.outOfRangeTimerEdited);
        EXPECT_EQ(dp.edit.outOfRangeTimerError, c.message != nullptr);
        expectMessages(c.message ? std::vector<std::string>{c.message}
                                 : std::vector<std::string>{});
    }

    // A clear indicator stays clear.
    dp.working[fm::kOutOfRangeTimer] = 0x06;
    // 30 s is 6 units, the same as the preset 0x06, so this checks that the rule does not add the
    // 0x80 bit when it was clear.
    dp.controls.setText("edtOutofRangeTimer", "30");
    commitOutOfRangeTimer(dp);
    EXPECT_EQ(dp.working[fm::kOutOfRangeTimer], 0x06);
}

// The value is stored as a big-endian tick count whose rate depends on ledTickScale. On the fast
// scale the cases give 12.8 ticks per unit (5 → 0x0040, 100 → 0x0500, 1 → 13, rounded). On the
// slow scale they give 409.2 (5 → 0x07FE). Bad text takes the nearer bound: ON 1 to 30, OFF 1 to
// 100.
TEST_F(AlertRules, StandbyLedStoresTicksOfTheCurrentScale) {
    struct Case {
        int which;
        bool fastScale;
        const char* typed;
        const char* shown;
        Bytes stored;
        const char* message;
    };
    const std::vector<Case> cases = {
        {kStandbyLedOn, true, "5", "5", {{0x1AB, 0x00}, {0x1AC, 0x40}}, nullptr},
        {kStandbyLedOff, true, "35", "35", {{0x1AD, 0x01}, {0x1AE, 0xC0}}, nullptr},
        {kStandbyLedOn, true, "0", "1", {{0x1AB, 0x00}, {0x1AC, 0x0D}}, kLedOn},
        {kStandbyLedOn, true, "", "1", {{0x1AB, 0x00}, {0x1AC, 0x0D}}, kLedOn},
        {kStandbyLedOn, true, "31", "30", {{0x1AB, 0x01}, {0x1AC, 0x80}}, kLedOn},
        {kStandbyLedOff, true, "101", "100", {{0x1AD, 0x05}, {0x1AE, 0x00}}, kLedOff},
        {kStandbyLedOff, true, "0", "1", {{0x1AD, 0x00}, {0x1AE, 0x0D}}, kLedOff},
        {kStandbyLedOn, false, "05", "5", {{0x1AB, 0x07}, {0x1AC, 0xFE}}, nullptr},
        {kStandbyLedOff, false, "35", "35", {{0x1AD, 0x37}, {0x1AE, 0xF2}}, nullptr},
    };
    for (const Case& c : cases) {
        // Only the two standby LED controls exist; `which` selects the control and the slot of the
        // error pair: 0 for ON, 1 for OFF.
        const char* field = c.which == kStandbyLedOn ? "edtPowerLEDON" : "edtPowerLEDOFF";
        SCOPED_TRACE(std::string(field) + " \"" + c.typed + "\"");
        io.clear();
        dp.edit.standbyLedError = {};
        dp.ledTickScale = c.fastScale;
        // Both words are preset, so a store into the wrong one shows in expectImage.
        dp.working.setBe16(fm::kStandbyLedOn, 0x3333);
        dp.working.setBe16(fm::kStandbyLedOff, 0x3333);
        const CodeplugImage before = dp.working;
        dp.controls.setText(field, c.typed);
        commitStandbyLed(dp, c.which);
        // "05" comes back as "5": the control shows the number the rule took, not the typed text.
        EXPECT_EQ(dp.controls.text(field), c.shown);
        expectImage(before, c.stored);
        EXPECT_EQ(dp.edit.standbyLedError[c.which == kStandbyLedOn ? 0 : 1], c.message != nullptr);
        // A commit of one LED field must leave the other field's error flag clear.
        EXPECT_FALSE(dp.edit.standbyLedError[c.which == kStandbyLedOn ? 1 : 0]);
        expectMessages(c.message ? std::vector<std::string>{c.message}
                                 : std::vector<std::string>{});
    }
}

// The typed frequency is turned into one divider byte, and the control then shows the frequency
// that byte gives back, so 4000 becomes 32 and shows 3968, while 2000 becomes 64 and shows 2014. A
// larger divider gives a lower frequency. Out-of-range text takes the nearer bound of 1000 to
// 4000.
TEST_F(AlertRules, BeepFrequencyShowsTheFrequencyTheStoredDividerGives) {
    const std::vector<FlagCase> cases = {
        {"2728", "2728", {{0x1BB, 0x2F}}, nullptr}, {"4000", "3968", {{0x1BB, 32}}, nullptr},
        {"2000", "2014", {{0x1BB, 64}}, nullptr},   {"1000", "1000", {{0x1BB, 130}}, nullptr},
        {"500", "1000", {{0x1BB, 130}}, kBeep},     {"", "1000", {{0x1BB, 130}}, kBeep},
        {"4001", "3968", {{0x1BB, 32}}, kBeep},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        io.clear();
        dp.edit.beepFrequencyError = false;
        // The divider is zeroed first so that every expected store differs from the preset byte.
        dp.working[fm::kBeepDivider] = 0;
        const CodeplugImage before = dp.working;
        dp.controls.setText("edtBEEPFrequency", c.typed);
        commitBeepFrequency(dp);
        EXPECT_EQ(dp.controls.text("edtBEEPFrequency"), c.shown);
        expectImage(before, c.stored);
        EXPECT_EQ(dp.edit.beepFrequencyError, c.message != nullptr);
        expectMessages(c.message ? std::vector<std::string>{c.message}
                                 : std::vector<std::string>{});
    }
}

// The duration in hundredths of a second is time × repeat × steps / 2: 25 × 4 × 8 / 2 = 400 shows
// 4.00. Two spaces pad each missing integer digit below three, so 4.00 has four spaces, 10.00 two
// and 100.00 none.
TEST(AlertRulesDuration, TextIsRightAlignedHundredthsOfASecond) {
    struct Case {
        int time, repeat, steps;
        const char* text;
    };
    const Case cases[] = {
        {25, 4, 8, "    4.00 Sec."},  // d = 400
        {99, 99, 8, "392.04 Sec."},   // d = 39204
        {1, 0, 8, "    0.00 Sec."},   // d = 0
        {3, 83, 8, "    9.96 Sec."},  // d = 996, the last below 1000
        {25, 10, 8, "  10.00 Sec."},  // d = 1000
        {51, 49, 8, "  99.96 Sec."},  // d = 9996
        {50, 50, 8, "100.00 Sec."},   // d = 10000
        {99, 99, 16, "784.08 Sec."},  // a Set: 16 steps
        {1, 1, 16, "    0.08 Sec."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alertDurationText(c.time, c.repeat, c.steps), c.text)
            << c.time << " x " << c.repeat << " x " << c.steps;
}

// Each alert's label is filled from its own time and repeat controls. With 25 and 4, eight steps
// give 4.00 s, and sixteen steps, as the Set passes, give 8.00 s.
TEST_F(AlertRules, AlertDurationLabelFollowsTheFieldsOfItsAlert) {
    struct Case {
        int alert;
        const char* time;
        const char* repeat;
        const char* label;
        int steps;
        const char* text;
    };
    const Case cases[] = {
        {1, "edtTime1", "edtRepeatcount1", "lblAlerttime1", 8, "    4.00 Sec."},
        {6, "edtTime6", "edtRepeatcount6", "lblAlerttime6", 8, "    4.00 Sec."},
        {alert::kOutOfRange, "edtOutofRangeTime", "edtOutofRangeRepeatcnt",
         "lblOutofRangeAlerttime", 8, "    4.00 Sec."},
        {alert::kPowerOn, "edtPowerAlertTime", "edtPowerAlertRepeatcnt", "lblPowerAlertAlerttime",
         8, "    4.00 Sec."},
        {alert::kSet, "edtSetTime", "edtSetRepeat", "lblSetAlerttime", 16, "    8.00 Sec."},
    };
    // The same "25" and "4" go into every alert's fields, so a label reading another alert's
    // controls would still pass; only the label name and the step count vary.
    for (const Case& c : cases) {
        dp.controls.setText(c.time, "25");
        dp.controls.setText(c.repeat, "4");
        showAlertDuration(dp, c.alert, c.steps);
        EXPECT_EQ(dp.controls.text(c.label), c.text) << c.label;
    }
    // Empty fields count as 0.
    dp.controls.setText("edtTime2", "");
    dp.controls.setText("edtRepeatcount2", "");
    showAlertDuration(dp, 2, 8);
    EXPECT_EQ(dp.controls.text("lblAlerttime2"), "    0.00 Sec.");

    // "LED Flash stay on" turns only the Set label into "Stay on".
    dp.controls.setChecked("chkLEDFlashforever", true);
    // With the checkbox on, only the Set label reads "Stay on"; alert 1's label still shows its
    // computed time.
    showAlertDuration(dp, alert::kSet, 16);
    showAlertDuration(dp, 1, 8);
    EXPECT_EQ(dp.controls.text("lblSetAlerttime"), "   Stay on");
    EXPECT_EQ(dp.controls.text("lblAlerttime1"), "    4.00 Sec.");
    EXPECT_TRUE(dp.controls.unknownNames().empty());
    EXPECT_TRUE(io.messages.empty());
}

}  // namespace
}  // namespace halvernp
