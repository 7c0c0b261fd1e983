#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/synth.h"
#include "link/refit.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

using Six = std::array<std::uint8_t, 6>;

// The R and N words of the working image as they lie in 0x004-0x009.
Six wordBytes(const CodeplugImage& img) {
    Six out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = img[fm::kRWord + i];
    return out;
}

// The default image: SM5170 (type 1), 12.8 MHz, IF 45 MHz, 900 MHz band,
// 930.5125 MHz.
class RefitDefault : public ::testing::Test {
  protected:
    RefitDefault() { initialiseWorkingImage(dp); }

    test::RecordingIO io;
    DataProcess dp{io};
};

struct ChipCase {
    const char* name;
    std::uint8_t pagerB;  // pager byte 0x00B, whose type bits give P
    Six words;            // R then N
    std::int64_t channelStep;
};

// P = 2 x bit 2 + bit 4 of the pager's byte 0x00B.
const ChipCase kChips[] = {
    {"P1 same chip (r 1024, n 70841)", 0x12, {0x04, 0x00, 0x11, 0x8A, 0x5C, 0x80}, 12'500},
    {"P0", 0x02, {0x00, 0x40, 0x01, 0x02, 0x29, 0x72}, 12'500},
    {"P3", 0x16, {0x01, 0x10, 0x01, 0x04, 0x52, 0xE4}, 6'250},
    // Bit 2 set, bit 4 clear: prescaler 8, multiplier 6, r 768.
    {"P2", 0x06, {0x00, 0x30, 0x01, 0x02, 0x29, 0x72}, 12'500},
};

TEST_F(RefitDefault, ReencodesTheDefaultFrequencyForEachChip) {
    const CodeplugImage before = dp.working;
    for (const ChipCase& c : kChips) {
        SCOPED_TRACE(c.name);
        initialiseWorkingImage(dp);
        const PagerSnapshot pager{0x5A, c.pagerB, 0x01};
        ASSERT_TRUE(refitSynthesizer(dp, pager));
        EXPECT_EQ(wordBytes(dp.working), c.words);
        EXPECT_EQ(dp.working[fm::kSynthA], 0x5A);
        EXPECT_EQ(dp.working[fm::kSynthB], c.pagerB);
        EXPECT_EQ(dp.working[fm::kBandByte], 0x01);
        EXPECT_EQ(dp.synth.spacingHz, c.channelStep);
        EXPECT_EQ(dp.synth.pllType, pllTypeOf(c.pagerB));
        // Nothing else in the image moves.
        CodeplugImage rest = dp.working;
        for (std::size_t i = fm::kRWord; i <= fm::kSynthB; ++i)
            rest[i] = before[i];
        rest[fm::kBandByte] = before[fm::kBandByte];
        EXPECT_EQ(rest, before);
        EXPECT_TRUE(io.messages.empty());
    }
}

TEST(RefitType, TypeBitsOfByteB) {
    EXPECT_EQ(pllTypeOf(0x00), 0);
    EXPECT_EQ(pllTypeOf(0x10), 1);
    EXPECT_EQ(pllTypeOf(0x04), 2);
    EXPECT_EQ(pllTypeOf(0x14), 3);
    EXPECT_EQ(pllTypeOf(0xEB), 0);  // the other bits take no part
}

// A series of pagers programmed from one codeplug: after the first pager of
// another chip the image holds that chip's words, and the next refit must
// read them as such, not with the chip the codeplug was read from.
TEST_F(RefitDefault, SecondPagerOfASeriesGetsTheSameFrequency) {
    for (std::uint8_t pagerB : {std::uint8_t{0x06}, std::uint8_t{0x16}}) {
        SCOPED_TRACE(static_cast<int>(pagerB));
        initialiseWorkingImage(dp);
        const PagerSnapshot pager{0x9D, pagerB, 0x00};
        ASSERT_TRUE(refitSynthesizer(dp, pager));
        const Six first = wordBytes(dp.working);
        ASSERT_TRUE(refitSynthesizer(dp, pager));
        EXPECT_EQ(wordBytes(dp.working), first);
        EXPECT_EQ(
            refitTargetHz(dp.working.be24(fm::kRWord), dp.working.be24(fm::kNWord), dp.synth, 0, 0),
            930'512'500.0);
    }
}

TEST_F(RefitDefault, NoDividerWithinToleranceLeavesEverythingAlone) {
    // N 1, R 5120 on the SM5170: 2.5 kHz above the IF, far below any channel
    // step of the pager, so no r brings a channel within 499 Hz.
    dp.working.setBe24(fm::kRWord, 5120u << 8);
    dp.working.setBe24(fm::kNWord, 1u << 7);
    const CodeplugImage before = dp.working;
    const SynthConfig synthBefore = dp.synth;

    EXPECT_FALSE(refitSynthesizer(dp, PagerSnapshot{0x11, 0x12, 0x01}));
    EXPECT_EQ(dp.working, before);
    EXPECT_EQ(dp.synth.spacingHz, synthBefore.spacingHz);
    EXPECT_EQ(dp.synth.pllType, synthBefore.pllType);
}

TEST_F(RefitDefault, BandGroupOutsideTheKnownGroupsChangesNothing) {
    const CodeplugImage before = dp.working;
    dp.bandGroupOfRecord = 3;
    EXPECT_FALSE(refitSynthesizer(dp, PagerSnapshot{0x9B, 0x12, 0x00}));
    EXPECT_EQ(dp.working, before);
}

TEST_F(RefitDefault, ZeroRWordHasNoFrequency) {
    dp.working.setBe24(fm::kRWord, 0);
    const CodeplugImage before = dp.working;
    EXPECT_FALSE(refitSynthesizer(dp, PagerSnapshot{0x9B, 0x12, 0x00}));
    EXPECT_EQ(dp.working, before);
}

// VHF D, FS8107 (type 0): 20.95 MHz reference, IF 21.4 MHz, K 2. The words
// N 25906, R 6705 (n 12953, r 419) give 12.5 kHz channels.
class RefitVhf : public ::testing::Test {
  protected:
    void setUp(int subBand) {
        initialiseWorkingImage(dp);
        dp.working[fm::kSynthA] = 0x39;
        dp.working[fm::kSynthB] = 0x42;
        dp.working[fm::kBandByte] = static_cast<std::uint8_t>(subBand << 3 | 1 << 1);
        dp.working.setBe24(fm::kRWord, 0x001A31);
        dp.working.setBe24(fm::kNWord, 0x006532);
        deriveSynthesizerConfig(dp);
        dp.bandGroupOfRecord = 1;
        dp.subBandOfRecord = subBand;
    }

    test::RecordingIO io;
    DataProcess dp{io};
};

TEST_F(RefitVhf, SubBandSixHasTheOscillatorAboveTheChannel) {
    setUp(6);
    // 161.9125 MHz of oscillator less the IF; sub-band 7 adds it instead.
    EXPECT_EQ(refitTargetHz(0x001A31, 0x006532, dp.synth, 1, 6), 140'512'500.0);
    EXPECT_EQ(refitTargetHz(0x001A31, 0x006532, dp.synth, 1, 7), 183'312'500.0);

    // Same chip: unchanged. FS8108/07: r 419, n 25906 at 6.25 kHz.
    // MB15E03: channel number of 161.9125 MHz at 2.5 kHz, doubled.
    struct {
        std::uint8_t pagerB;
        Six words;
        std::int64_t step;
    } const cases[] = {
        {0x62, {0x00, 0x1A, 0x31, 0x00, 0x65, 0x32}, 12'500},
        {0x66, {0x00, 0x1A, 0x31, 0x00, 0xCA, 0x64}, 6'250},
        {0x76, {0x01, 0x41, 0x79, 0x01, 0xF9, 0xFA}, 2'500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pagerB));
        setUp(6);
        ASSERT_TRUE(refitSynthesizer(dp, PagerSnapshot{0x28, c.pagerB, 0x32}));
        EXPECT_EQ(wordBytes(dp.working), c.words);
        EXPECT_EQ(dp.synth.spacingHz, c.step);
    }
}

}  // namespace
}  // namespace halvernp
