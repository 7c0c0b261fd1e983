/*
 * Checks the battery threshold rule, which reads a voltage typed as text into one of the
 * kBatteryFields controls, rewrites the control and stores the value in the working image. Each
 * text is tried in thresholds 1 and 11. Threshold 11 also keeps a fine byte. refreshBatteryFields
 * runs the other way, showing stored values and writing them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeplug/battery.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "test_support.h"

namespace halvernp {
namespace {

using Recorder = test::RecordingIO;

// Expected outcome of one typed text: the control text afterwards, the value in hundredths that
// ends up stored, and the message shown.
struct BatteryCase {
    const char* typed;
    const char* shown;
    int hundredths;
    const char* message;  // nullptr: accepted as typed
};

// Accepted texts are 1.00 to 1.50 V, with one or two decimals or none, and "1." counting as 1.00.
// Everything else is replaced by 1.25. Texts that do not parse, such as "1..2" and "", get the
// form message. Texts that parse but fall outside 1.00 to 1.50 get the range message; so do the
// odd forms in the last rows.
TEST(BatteryRule, EachFormOfTheTextAndEachReplacement) {
    const BatteryCase cases[] = {
        {"1.25", "1.25", 125, nullptr},
        {"1.3", "1.30", 130, nullptr},
        {"1", "1.00", 100, nullptr},
        {"1.", "1.00", 100, nullptr},
        {"1.5", "1.50", 150, nullptr},
        {".", "1.25", 125, kBatteryRangeMessage},    // 0
        {".9", "1.25", 125, kBatteryRangeMessage},   // 90
        {"1.6", "1.25", 125, kBatteryRangeMessage},  // 160
        {"1.51", "1.25", 125, kBatteryRangeMessage},
        {"0.99", "1.25", 125, kBatteryRangeMessage},
        {"12.", "1.25", 125, kBatteryRangeMessage},  // 1200
        {"123.", "1.25", 125, kBatteryRangeMessage},
        {"1..2", "1.25", 125, kBatteryFormMessage},
        {"", "1.25", 125, kBatteryFormMessage},
        {"2", "1.25", 125, kBatteryRangeMessage},
        // Forms no case covers are out of range, never an undefined value.
        {".123", "1.25", 125, kBatteryRangeMessage},
        {"1x5", "1.25", 125, kBatteryRangeMessage},
        {"99999", "1.25", 125, kBatteryRangeMessage},
    };
    for (const BatteryCase& c : cases) {
        // Threshold 1 has only a coarse byte; threshold 11 also has a fine byte, so both store
        // paths are covered.
        for (int k : {1, 11}) {
            SCOPED_TRACE(std::string(c.typed) + " in threshold " + std::to_string(k));
            Recorder io;
            DataProcess dp(io);
            initialiseWorkingImage(dp);
            const char* field = kBatteryFields[k - 1];
            dp.controls.setText(field, c.typed);
            commitBatteryThreshold(dp, k);
            EXPECT_EQ(dp.controls.text(field), c.shown);
            EXPECT_EQ(dp.edit.batteryError[static_cast<std::size_t>(k - 1)], c.message != nullptr);
            if (c.message) {
                ASSERT_EQ(io.messages.size(), 1u);
                EXPECT_EQ(io.texts()[0], c.message);
            } else {
                EXPECT_TRUE(io.messages.empty());
            }
            // Coarse byte = hundredths × 256 / 300 − 1 in integer arithmetic, e.g. 125 → 32000 /
            // 300 = 106 → 105.
            EXPECT_EQ(dp.working[fieldmap::kBatteryCoarse + static_cast<std::size_t>(k - 1)],
                      static_cast<std::uint8_t>(c.hundredths * 256 / 300 - 1));
            if (k == 11) {
                // The fine byte holds hundredths − 50, so 1.25 V stores 75.
                EXPECT_EQ(dp.working[fieldmap::kBatteryFine + 2], c.hundredths - 50);
            }
        }
    }
}

// Worked case: 1.30 V gives coarse 33280 / 300 = 110 − 1 = 109 (0x6D) and fine 130 − 50 = 80
// (0x50).
TEST(BatteryRule, Low1Point3StoresCoarseAndFine) {
    Recorder io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    dp.controls.setText("edtLowBatteryRecovery", "1.3");
    commitBatteryThreshold(dp, 11);
    EXPECT_EQ(dp.working[0x1B9], 0x6D);
    EXPECT_EQ(dp.working[0x1EA], 0x50);
    EXPECT_EQ(dp.controls.text("edtLowBatteryRecovery"), "1.30");
}

// Refresh shows a field from its fine byte where one is present, then commits it, which rewrites
// the coarse byte from the fine value and leaves the fine byte as it was.
TEST(BatteryRule, RefreshPrefersTheFineValueAndKeepsTheDefaults) {
    Recorder io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    const CodeplugImage before = dp.working;
    refreshBatteryFields(dp);
    EXPECT_TRUE(io.messages.empty());
    EXPECT_EQ(dp.controls.text("edtChargeroff"), "1.44");
    EXPECT_EQ(dp.controls.text("edtRecharg"), "1.40");
    EXPECT_EQ(dp.controls.text("edtLowBatteryRecovery"), "1.30");
    EXPECT_EQ(dp.controls.text("edtLowBatteryWarning"), "1.24");
    // Committing the fine values recomputes the coarse bytes from them.
    EXPECT_EQ(dp.working[0x1B7], 0x79);  // 1.44 V: 144 * 256 / 300 - 1
    EXPECT_EQ(dp.working[0x1E8], before[0x1E8]);
    // Without fine values the coarse code is shown; an out-of-range one is replaced.
    dp.working[0x1E9] = 0;
    // A zero fine byte makes refresh fall back to the coarse code. 0x90 is about 1.70 V, outside
    // the range, so the field is replaced by 1.25 with the range message.
    dp.working[0x1B8] = 0x90;  // 1.70 V
    refreshBatteryFields(dp);
    ASSERT_EQ(io.messages.size(), 1u);
    EXPECT_EQ(io.texts()[0], kBatteryRangeMessage);
    EXPECT_EQ(dp.controls.text("edtRecharg"), "1.25");
}

}  // namespace
}  // namespace halvernp
