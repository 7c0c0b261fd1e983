/*
 * Tests the codeplug's band and synthesizer logic straight on a working image, with each test's
 * message recorder kept apart from the others. Band bytes are built from a group and a sub-band,
 * checked for validity and for the one message each failure shows. Preset A and B bytes are then
 * derived per PLL type and band, with the derived IF, spacing, multiplier, crystal and injection
 * read from the DataProcess. A final table checks that the rate table rewrites only the high bits
 * of its three bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/synth.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

using Recorder = test::RecordingIO;

// Packs group into bits 1–2 and sub-band into bits 3–5; for example band(1, 6) is 6<<3 | 1<<1 =
// 0x32.
std::uint8_t band(int group, int subBand) {
    return static_cast<std::uint8_t>(subBand << 3 | group << 1);
}

// Every one of the 4×8 group/sub-band pairs is tried from both sources, so each invalid pair must
// produce exactly one message.
TEST(BandByte, ValidPairsAndTheMessagesOfEachFailure) {
    for (int g = 0; g < 4; ++g) {
        for (int s = 0; s < 8; ++s) {
            const bool valid = (g == 0 && s == 0) ||
                               (g == 1 && (s == 1 || s == 2 || s == 3 || s == 6 || s == 7)) ||
                               (g == 2 && (s == 4 || s == 5));
            for (BandSource source : {BandSource::File, BandSource::Pager}) {
                Recorder io;
                // Bits 7, 6 and 0 do not take part.
                const auto b = static_cast<std::uint8_t>(band(g, s) | 0xC1);
                EXPECT_EQ(isBandByteValid(io, b, source), valid) << g << "/" << s;
                if (valid) {
                    EXPECT_TRUE(io.messages.empty());
                } else {
                    // Only group 3 read from a file gets the file message; group 3 from the pager,
                    // and every other bad pair from either source, get the EEPROM message.
                    const bool fileGroup3 = g == 3 && source == BandSource::File;
                    ASSERT_EQ(io.messages.size(), 1u);
                    EXPECT_EQ(
                        io.texts()[0],
                        fileGroup3
                            ? "File Data Error,please Load new file codeplug or Read Pager again."
                            : "EEPROM Data Error,please\ncontact service center for further "
                              "information.");
                }
            }
        }
    }
    // 0x06 decodes to group 3, sub-band 0, the file-message case; 0x22 is sub-band 4 in group 1,
    // an invalid pair that still gets the EEPROM message even when read from a file.
    EXPECT_STREQ(bandByteError(0x06, BandSource::File), kFileBandMessage);
    EXPECT_STREQ(bandByteError(0x22, BandSource::File), kEepromBandMessage);
}

// One row gives the A, B and band bytes written before derivation, and the values expected after
// it.
struct PresetCase {
    const char* name;
    std::uint8_t a, b, bandByte;
    std::uint8_t wantA, wantB;
    bool raster;  // bit 7 of the band byte after the derivation
    int type;
    std::int64_t ifHz, spacing;
    int k;
    std::int64_t crystal;
    int injection;
};

// Type bits of B: bit 2 and bit 4; t = 2 x bit 2 + bit 4.
const PresetCase kPresets[] = {
    {"default image", 0x9B, 0x12, band(0, 0), 0x9B, 0x12, false, 1, 45'000'000, 12'500, 4,
     12'800'000, 0},
    {"VHF empty config", 0x00, 0x00, band(1, 1), 0x39, 0x42, false, 0, 21'400'000, 12'500, 2,
     20'950'000, 0},
    {"type 0 VHF D above", 0x11, 0x00, band(1, 6), 0x39, 0x62, false, 0, 21'400'000, 12'500, 2,
     20'950'000, 1},
    {"type 0 UHF", 0x11, 0x00, band(2, 4), 0x3B, 0x42, false, 0, 21'400'000, 12'500, 4, 20'950'000,
     0},
    {"type 0 900 keeps bytes", 0x9B, 0x42, band(0, 0), 0x9B, 0x42, false, 0, 45'000'000, 12'500, 4,
     20'950'000, 0},
    {"type 1 900", 0x00, 0x10, band(0, 0), 0x9B, 0x12, false, 1, 45'000'000, 12'500, 4, 12'800'000,
     0},
    {"type 1 VHF keeps bytes", 0x39, 0x52, band(1, 1), 0x39, 0x52, false, 1, 21'400'000, 12'500, 2,
     20'950'000, 0},
    {"type 2 900", 0x00, 0x44, band(0, 0), 0x9D, 0x44, false, 2, 45'000'000, 12'500, 6, 20'950'000,
     0},
    {"type 2 VHF", 0x00, 0x44, band(1, 1), 0x28, 0x44, false, 2, 21'400'000, 6'250, 1, 20'950'000,
     0},
    {"type 2 VHF D above", 0x00, 0x44, band(1, 6), 0x28, 0x64, false, 2, 21'400'000, 6'250, 1,
     20'950'000, 1},
    {"type 2 UHF", 0x00, 0x84, band(2, 5), 0x3B, 0x84, false, 2, 21'400'000, 12'500, 4, 16'800'000,
     0},
    {"type 3 900", 0x00, 0x14, band(0, 0), 0x89, 0x16, false, 3, 45'000'000, 2'500, 2, 12'800'000,
     0},
    {"type 3 VHF", 0x00, 0x14, band(1, 2), 0x20, 0x56, true, 3, 21'400'000, 2'500, 1, 20'950'000,
     0},
    {"type 3 VHF D above", 0x00, 0x14, band(1, 6), 0x20, 0x76, true, 3, 21'400'000, 2'500, 1,
     20'950'000, 1},
    {"type 3 UHF", 0x00, 0x14, band(2, 4), 0x20, 0x56, true, 3, 21'400'000, 2'500, 1, 20'950'000,
     0},
};

// The PLL type is expected both in the synth state and in the rgpPLLICOption control. The
// multiplier is read at the band group of the input band byte; for example, B 0x14 has bits 2 and
// 4 set, so t = 2 + 1 = 3.
TEST(SynthConfig, PresetsAndDerivedValuesByPllTypeAndBand) {
    for (const PresetCase& c : kPresets) {
        Recorder io;
        DataProcess dp(io);
        initialiseWorkingImage(dp);
        dp.working[fm::kSynthA] = c.a;
        dp.working[fm::kSynthB] = c.b;
        dp.working[fm::kBandByte] = c.bandByte;
        deriveSynthesizerConfig(dp);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dp.working[fm::kSynthA], c.wantA);
        EXPECT_EQ(dp.working[fm::kSynthB], c.wantB);
        EXPECT_EQ((dp.working[fm::kBandByte] & 0x80) != 0, c.raster);
        EXPECT_EQ(dp.synth.pllType, c.type);
        EXPECT_EQ(dp.controls.index("rgpPLLICOption"), c.type);
        EXPECT_EQ(dp.synth.ifHz, c.ifHz);
        EXPECT_EQ(dp.synth.spacingHz, c.spacing);
        EXPECT_EQ(dp.synth.multiplier[static_cast<std::size_t>(fm::bandGroupOf(c.bandByte))], c.k);
        EXPECT_EQ(dp.synth.crystalHz, c.crystal);
        EXPECT_EQ(dp.synth.injection, c.injection);
    }
}

// No preset applies here, so the IF kept is the one that initialiseWorkingImage left in the synth
// state.
TEST(SynthConfig, IfSelectAboveFourKeepsThePreviousIf) {
    Recorder io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);      // 45 MHz from the default image
    dp.working[fm::kSynthA] = 0xE3;  // IF select 7
    dp.working[fm::kSynthB] = 0x42;  // type 0, 900 band: no preset
    deriveSynthesizerConfig(dp);
    EXPECT_EQ(dp.synth.ifHz, 45'000'000);
    EXPECT_EQ(dp.synth.multiplier[0], 4);
}

// Each row holds a rate code, a table, a group and the expected high bits of bytes 0x026, 0x024
// and 0x02A.
struct RateCase {
    std::uint8_t rateCode;
    RateTable table;
    int group;
    std::uint8_t b026, b024, b02A;
};

TEST(RateTable, WritesOnlyTheRateFieldsOfTheChosenRow) {
    const RateCase cases[] = {
        {1, RateTable::A, 0, 0x10, 0x00, 0x20}, {2, RateTable::A, 0, 0x20, 0x40, 0x48},
        {7, RateTable::A, 0, 0x20, 0x40, 0x7C}, {1, RateTable::A, 1, 0x30, 0x00, 0x18},
        {2, RateTable::A, 2, 0x80, 0x40, 0x30}, {7, RateTable::A, 1, 0xE0, 0x40, 0x60},
        {1, RateTable::B, 2, 0x10, 0x80, 0x10}, {2, RateTable::B, 0, 0x20, 0x40, 0x24},
        {7, RateTable::B, 1, 0x40, 0x80, 0x48},
    };
    // Filling the targets with 0xFF shows which low bits survive: four in 0x026, six in 0x024 and
    // two in 0x02A. Byte 0x025 carries the rate code in bits 5–7 and must be left unchanged.
    for (const RateCase& c : cases) {
        CodeplugImage img;
        img[0x024] = 0xFF;
        img[0x025] = static_cast<std::uint8_t>(c.rateCode << 5 | 0x1F);
        img[0x026] = 0xFF;
        img[0x02A] = 0xFF;
        applyRateTable(img, c.table, c.group);
        SCOPED_TRACE(int(c.rateCode));
        EXPECT_EQ(img[0x026], c.b026 | 0x0F);
        EXPECT_EQ(img[0x024], c.b024 | 0x3F);
        EXPECT_EQ(img[0x02A], c.b02A | 0x03);
        EXPECT_EQ(img[0x025], static_cast<std::uint8_t>(c.rateCode << 5 | 0x1F));
    }
    // An unknown rate code leaves the three bytes as they are.
    CodeplugImage img;
    // Rate code 3 appears in no row of either table above, so byte 0x026 must keep its 0xAB.
    img[0x025] = 3 << 5;
    img[0x026] = 0xAB;
    applyRateTable(img, RateTable::A, 0);
    EXPECT_EQ(img[0x026], 0xAB);
}

}  // namespace
}  // namespace halvernp
