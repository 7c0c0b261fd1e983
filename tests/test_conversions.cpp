/*
 * Pins each codeplug value conversion to fixed pairs: cadence bytes to bit text, battery voltage
 * in hundredths through a coarse and a fine code, standby LED tenths to ticks at both tick rates,
 * and beep codes to hertz. It also pins round trips that do not return to where they started.
 */
#include <gtest/gtest.h>

#include "codeplug/conversions.h"

namespace halvernp {
namespace {

TEST(Conversions, Cadence) {
    EXPECT_EQ(cadenceToText(0x55), "01010101");
    EXPECT_EQ(cadenceToText(0xF0), "11110000");
    EXPECT_EQ(cadenceToText(0x01), "00000001");
}

TEST(Conversions, BatteryBothWaysAndTheirRoundingDrift) {
    struct {
        std::uint8_t coarse;
        int hundredths;
    } const coarse[] = {{0x6A, 126}, {0x79, 144}, {0x5D, 111}, {0x68, 124}};
    for (auto c : coarse)
        EXPECT_EQ(coarseToBattery(c.coarse), c.hundredths) << int(c.coarse);
    EXPECT_EQ(fineToBattery(0x5A), 140);
    EXPECT_EQ(batteryToFine(140), 0x5A);
    // A coarse round trip drifts by one hundredth: 1.02 V stores as 86, which reads back as 1.03
    // V, and 1.50 V comes back as 1.51 V.
    EXPECT_EQ(batteryToCoarse(102), 86);
    EXPECT_EQ(coarseToBattery(86), 103);
    EXPECT_EQ(batteryToCoarse(150), 127);
    EXPECT_EQ(coarseToBattery(127), 151);
    EXPECT_EQ(batteryToCoarse(130), 0x6D);
    EXPECT_EQ(batteryText(126), "1.26");
    EXPECT_EQ(batteryText(100), "1.00");
}

TEST(Conversions, StandbyLedTicksAtBothTickRates) {
    struct {
        int tenths;
        bool scale;
        std::uint16_t ticks;
    } const cases[] = {{5, true, 0x0040},  {35, true, 0x01C0},  {1, true, 0x000D},
                       {5, false, 0x07FE}, {35, false, 0x37F2}, {100, false, 0x9FD8}};
    // The slow-rate cases fit 409.2 ticks per tenth, and the fast-rate cases fit 12.8, rounded. So
    // one tenth at the fast rate gives 0x0D, and 0x40 slow ticks give 0.16 tenths, which reads
    // back as 0.
    for (auto c : cases) {
        EXPECT_EQ(ledTenthsToTicks(c.tenths, c.scale), c.ticks) << c.tenths;
        EXPECT_EQ(ledTicksToTenths(c.ticks, c.scale), c.tenths) << c.tenths;
    }
    EXPECT_EQ(ledTicksToTenths(0x0040, false), 0);
    EXPECT_EQ(ledTicksToTenths(0xFFFF, false), 160);  // no overflow on the widest word
}

TEST(Conversions, BeepFrequency) {
    // The cases fit hertz = 130938 / (code + 1), rounded. Code 0x2F gives 130938 / 48 ≈ 2728, and
    // 2000 Hz needs a divider near 65.5, so it stores code 64.
    EXPECT_EQ(beepCodeToHz(0x2F), 2728);
    EXPECT_EQ(beepHzToCode(2728), 0x2F);
    EXPECT_EQ(beepHzToCode(2000), 64);
    EXPECT_EQ(beepCodeToHz(64), 2014);
    EXPECT_EQ(beepHzToCode(4000), 32);
    EXPECT_EQ(beepCodeToHz(32), 3968);
    EXPECT_EQ(beepCodeToHz(255), 511);
    EXPECT_EQ(beepCodeToHz(0), 130938);  // divider 1: no division by zero
    EXPECT_EQ(beepHzToCode(0), beepHzToCode(1));
}

}  // namespace
}  // namespace halvernp
