/*
 * Checks fillAddressPage, which reads a working image into the address page's controls and also
 * writes derived values back into the image: synth A presets, band byte bits, a flag in synth B
 * and default address words. Each test starts from the start-up image; configure swaps in a
 * board's band and synthesizer bytes with their derived state, and setWords overwrites the R and N
 * words. A test then fills the page and compares control texts, check, index and enable states,
 * image bytes and dp.subBand. Loops reuse one fixture, so each case sets every input it depends
 * on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board.h"
#include "codeplug/address_codec.h"
#include "codeplug/alert_rules.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/frequency.h"
#include "codeplug/synth.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

using test::Board;

class AddressCodec : public ::testing::Test {
  protected:
    void SetUp() override { initialiseWorkingImage(dp); }
    // Rewrites the band byte and both synthesizer bytes and recomputes band group, sub-band and
    // synthesizer configuration; the tests call setWords after it, so the words under test are the
    // last written.
    void configure(const Board& board) { test::configureBoard(dp, board); }
    // Both words are 24-bit big-endian; edtR and edtN show them as six hex digits, e.g. 0x040011
    // as 040011.
    void setWords(std::uint32_t r, std::uint32_t n) {
        dp.working.setBe24(fm::kRWord, r);
        dp.working.setBe24(fm::kNWord, n);
    }
    const std::string& text(const std::string& name) const { return dp.controls.text(name); }

    test::RecordingIO io;
    DataProcess dp{io};
};

// The start-up image must fill the page without a message and without naming a control the page
// does not know.
TEST_F(AddressCodec, DefaultImage) {
    fillAddressPage(dp);
    EXPECT_TRUE(io.messages.empty());
    EXPECT_TRUE(dp.controls.unknownNames().empty());
    EXPECT_EQ(text("edtSerialNumber"), "0000000000");
    EXPECT_EQ(text("edtR"), "040011");
    EXPECT_EQ(text("edtN"), "8A5C80");
    EXPECT_EQ(text("edtFrequency"), "930.5125");
    EXPECT_EQ(dp.controls.index("rgpCodingFormatBaudRate"), 1);
    EXPECT_EQ(dp.controls.index("rgpBandOption"), 0);
    EXPECT_FALSE(dp.controls.checked("chkLEDFlashforever"));
    EXPECT_TRUE(dp.setRepeatEnabled);

    const char* const edits[] = {"edtCodeA", "edtCodeB", "edtCodeC",
                                 "edtCodeD", "edtCodeE", "edtCodeF"};
    const char* const boxes[] = {"chkCapCode1", "chkSecondAddress", "chkCapCode3",
                                 "chkCapCode4", "chkCapCode5",      "chkCapCode6"};
    // A, B and F are enabled in the start-up image, C, D and E disabled; the check box, address
    // field, alert time field and label follow that, while step and voice fields stay disabled for
    // every code.
    const bool enabled[] = {true, true, false, false, false, true};
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const auto i = static_cast<std::size_t>(n - 1);
        const std::string ns = std::to_string(n);
        // C's word 96 B4 14 has bit 2 set; it is not part of the address.
        EXPECT_EQ(text(edits[i]), "123456" + std::to_string(n - 1));
        EXPECT_EQ(dp.controls.checked(boxes[i]), enabled[i]);
        EXPECT_EQ(dp.controls.enabled(edits[i]), enabled[i]);
        EXPECT_EQ(dp.controls.enabled("edtTime" + ns), enabled[i]);
        EXPECT_EQ(dp.controls.enabled("lblAlerttime" + ns), enabled[i]);
        EXPECT_FALSE(dp.controls.enabled("edtIncDec" + ns));
        EXPECT_FALSE(dp.controls.enabled("chkVoice" + ns));
        // Disabled codes still show their alert.
        const bool codeF = n == 6;
        // Code F's alert differs from the other five: no vibration or LED, time 3, cadence all
        // ones, one repeat.
        EXPECT_EQ(dp.controls.checked("chkDefaultAlert" + ns), true);
        EXPECT_EQ(dp.controls.checked("chkVIB" + ns), !codeF);
        EXPECT_EQ(dp.controls.checked("chkBEEP" + ns), true);
        EXPECT_EQ(dp.controls.checked("chkVoice" + ns), false);
        EXPECT_EQ(dp.controls.checked("chkLED" + ns), !codeF);
        EXPECT_EQ(text("edtTime" + ns), codeF ? "3" : "25");
        EXPECT_EQ(text("edtCadence" + ns), codeF ? "11111111" : "01010101");
        EXPECT_EQ(text("edtRepeatcount" + ns), codeF ? "1" : "4");
        EXPECT_EQ(text("lblAlerttime" + ns),
                  codeF ? alertDurationText(3, 1, 8) : alertDurationText(25, 4, 8));
    }
}

// One board with its register words, the frequency edtFrequency must show, and the synth A and
// band bytes expected after the fill.
struct DecodeCase {
    const char* name;
    Board board;
    std::uint32_t rWord;
    std::uint32_t nWord;
    bool clobberPresets;  // wipe byte A and the raster bit before the fill
    const char* frequency;
    std::uint8_t presetA;
    std::uint8_t bandAfter;
};

TEST_F(AddressCodec, FrequencyAndPresetsOfEveryBandAndPllType) {
    // UHF B N word, worked: 465.5125 MHz less 21.4 MHz is 444.1125 MHz, 177645 steps of 2.5 kHz,
    // stored doubled as 355290.
    const DecodeCase cases[] = {
        {"900 SM5170", {0x00, 0x9B, 0x12}, 0x040011, 0x8A5C80, true, "930.5125", 0x9B, 0x00},
        {"900 FS8108", {0x00, 0x00, 0x04}, 0x003001, 0x022972, true, "930.5125", 0x9D, 0x00},
        {"900 MB15E03", {0x00, 0x89, 0x16}, 0x011001, 0x0452E4, true, "930.5125", 0x89, 0x00},
        {"VHF A FS8107", {0x0A, 0x39, 0x42}, 0x001A31, 0x004F72, true, "148.5125", 0x39, 0x0A},
        {"VHF A FS8108", {0x0A, 0x00, 0x44}, 0x001A31, 0x009EE4, true, "148.5125", 0x28, 0x0A},
        {"VHF A MB15E03", {0x0A, 0x20, 0x56}, 0x014179, 0x018D3C, true, "148.5150", 0x20, 0x8A},
        // No preset for this pairing; the page uses the search multiplier 2, not K = 4.
        {"VHF A SM5170", {0x0A, 0x3B, 0x52}, 0x01A311, 0x09EE80, false, "148.5250", 0x3B, 0x0A},
        {"UHF A FS8107", {0x24, 0x3B, 0x42}, 0x003461, 0x010F52, true, "455.5125", 0x3B, 0x24},
        {"UHF B MB15E03",
         {0x2C, 0x20, 0x56},
         0x014179,
         2 * ((465'512'500 - 21'400'000) / 2'500),
         true,
         "465.5125",
         0x20,
         0xAC},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.board);
        setWords(c.rWord, c.nWord);
        const std::uint8_t a = dp.working[fm::kSynthA];
        if (c.clobberPresets) {
            dp.working[fm::kSynthA] = 0;
            dp.working.setBits(fm::kBandByte, fm::kBandRaster2500, false);
        }
        fillAddressPage(dp);
        EXPECT_EQ(text("edtFrequency"), c.frequency);
        EXPECT_EQ(text("edtR"), registerWordText(c.rWord));
        EXPECT_EQ(text("edtN"), registerWordText(c.nWord));
        EXPECT_EQ(dp.working[fm::kSynthA], c.presetA);
        // a was read before the clobber, so configureBoard's derivation must agree with the preset
        // the fill writes.
        EXPECT_EQ(a, c.presetA);
        // The two MB15E03 rows at VHF A and UHF B expect 0x80 added (0x0A to 0x8A, 0x2C to 0xAC);
        // every other row keeps the board's byte.
        EXPECT_EQ(dp.working[fm::kBandByte], c.bandAfter);
    }
}

TEST_F(AddressCodec, StandardRWordRaisesTheExactMatchFlag) {
    // FS8108 in the 900 band keeps the flag bits through the presets:
    // 12.8 MHz x K 6 / 12.5 kHz = 6144, so the standard R word is 6144 x 64 + 0x11.
    for (const auto& [rWord, flagged] : {std::pair{0x060011u, true}, std::pair{0x003001u, false}}) {
        configure({0x00, 0x00, 0x04});
        // Cleared first so only the fill can set it; the mask check shows no other synth B bit
        // moves from 0x04.
        dp.working.setBits(fm::kSynthB, fm::kSynthBStandardR, false);
        setWords(rWord, 0x022972);
        fillAddressPage(dp);
        EXPECT_EQ(dp.working.bit(fm::kSynthB, fm::kSynthBStandardR), flagged) << rWord;
        EXPECT_EQ(dp.working[fm::kSynthB] & ~fm::kSynthBStandardR, 0x04);
    }
}

// currentSubBand goes into dp.subBand before the fill; 0 lets the fill derive one, and the last
// case shows a known 1 kept at 140 MHz.
struct SubBandCase {
    const char* name;
    Board board;
    int currentSubBand;
    std::uint32_t nWord;
    int subBandAfter;
    std::uint8_t bandAfter;
};

TEST_F(AddressCodec, SubBandOfAnImageWithoutOne) {
    constexpr std::uint32_t k140 = 9488 << 1;     // 140.0000 MHz, oscillator below
    constexpr std::uint32_t k148 = 10169 << 1;    // 148.5125 MHz
    constexpr std::uint32_t k140Up = 12953 << 1;  // 140.5125 MHz, oscillator above
    // Expected band bytes hold the sub-band times 8 above the low bits: 0x02 with sub-band 7
    // becomes 0x3A. 148.5125 MHz yields 1 only when the byte already holds it; a byte holding 0 or
    // 2 ends at 0 with its bits cleared.
    const SubBandCase cases[] = {
        {"VHF D below", {0x02, 0x39, 0x42}, 0, k140, 7, 0x3A},
        {"VHF D above", {0x32, 0x39, 0x62}, 0, k140Up, 6, 0x32},
        {"VHF A needs its bits", {0x0A, 0x39, 0x42}, 0, k148, 1, 0x0A},
        {"VHF A without its bits", {0x02, 0x39, 0x42}, 0, k148, 0, 0x02},
        {"VHF bits of another band cleared", {0x12, 0x39, 0x42}, 0, k148, 0, 0x02},
        {"sub-band already known", {0x0A, 0x39, 0x42}, 1, k140, 1, 0x0A},
    };
    for (const SubBandCase& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.board);
        dp.subBand = c.currentSubBand;
        setWords(0x001A31, c.nWord);
        fillAddressPage(dp);
        EXPECT_EQ(dp.subBand, c.subBandAfter);
        EXPECT_EQ(dp.working[fm::kBandByte], c.bandAfter);
    }

    // UHF: 455.5125 MHz gives UHF A.
    configure({0x04, 0x3B, 0x42});
    setWords(0x003461, 0x010F52);
    fillAddressPage(dp);
    // The derived sub-band reaches dp.subBand and the synthesizer state, and 0x04 becomes 0x24.
    EXPECT_EQ(dp.subBand, 4);
    EXPECT_EQ(dp.synth.subBand, 4);
    EXPECT_EQ(dp.working[fm::kBandByte], 0x24);
}

TEST_F(AddressCodec, SubBandOfAnImageWithoutOneAtEachBoundary) {
    // MB15E03 boards: the N word counts 2.5 kHz steps of the oscillator,
    // 21.4 MHz below the channel (above with sub-band bits 6). Each boundary
    // of the sub-band table, and the channel next to it.
    struct Case {
        std::uint8_t band;  // band group and the sub-band bits k
        std::uint32_t hz;
        int subBand;
    };
    // Each pair lies one 2.5 kHz step apart. 142.9975 MHz in a byte holding 1 gives 7, UHF splits
    // at 460 MHz into 4 and 5, and past a range's top gives 0.
    const Case cases[] = {
        {0x0A, 143'000'000, 1}, {0x0A, 142'997'500, 7}, {0x0A, 152'997'500, 1},
        {0x0A, 153'000'000, 0}, {0x12, 152'000'000, 2}, {0x12, 151'997'500, 0},
        {0x12, 163'997'500, 2}, {0x12, 164'000'000, 0}, {0x1A, 163'000'000, 3},
        {0x1A, 162'997'500, 0}, {0x1A, 174'000'000, 3}, {0x1A, 174'002'500, 0},
        {0x32, 137'000'000, 6}, {0x32, 136'997'500, 0}, {0x32, 142'997'500, 6},
        {0x32, 143'000'000, 0}, {0x3A, 137'000'000, 7}, {0x3A, 136'997'500, 0},
        {0x3A, 142'997'500, 7}, {0x3A, 143'000'000, 0}, {0x04, 450'000'000, 4},
        {0x04, 449'997'500, 0}, {0x04, 459'997'500, 4}, {0x04, 460'000'000, 5},
        {0x04, 470'000'000, 5}, {0x04, 470'002'500, 0},
    };
    for (const Case& c : cases) {
        char shown[16];
        // Four decimals of MHz, e.g. 142997500 Hz as 142.9975, the form edtFrequency uses.
        std::snprintf(shown, sizeof shown, "%.4f", c.hz / 1e6);
        SCOPED_TRACE(::testing::Message()
                     << "band byte " << std::hex << int(c.band) << " " << shown);
        const bool above = fm::subBandOf(c.band) == 6;
        configure({c.band, 0x20, static_cast<std::uint8_t>(above ? 0x76 : 0x56)});
        dp.subBand = 0;
        // Worked: 143 MHz with the oscillator below is 121.6 MHz, 48640 steps, N word 97280.
        const std::int64_t oscillator = above ? c.hz + 21'400'000 : c.hz - 21'400'000;
        setWords(0x014179, static_cast<std::uint32_t>(oscillator / 2'500 * 2));
        fillAddressPage(dp);
        // ASSERT ends the test at the first wrong decode, before sub-band checks that would then
        // mean nothing.
        ASSERT_EQ(text("edtFrequency"), shown);
        EXPECT_EQ(dp.subBand, c.subBand);
        // The band group must survive the rewrite of the band byte.
        EXPECT_EQ(fm::subBandOf(dp.working[fm::kBandByte]), c.subBand);
        EXPECT_EQ(fm::bandGroupOf(dp.working[fm::kBandByte]), fm::bandGroupOf(c.band));
    }
}

// A disabled code whose word is all zeros or all ones gets code number plus 7 (code 3: 10, word
// 0x50) on the page and in the image; enabled codes and other words are kept.
TEST_F(AddressCodec, EmptyWordsOfDisabledCodesTakeTheirDefault) {
    struct Case {
        int code;
        std::uint32_t word;
        bool disabled;
        const char* shown;
        std::uint32_t wordAfter;
    };
    const Case cases[] = {
        {3, 0x000000, true, "0000010", 0x000050},  {3, 0xFFFFFF, true, "0000010", 0x000050},
        {2, 0x000000, true, "0000009", 0x000048},  {6, 0xFFFFFF, true, "0000013", 0x000068},
        {1, 0x000000, false, "0000000", 0x000000}, {1, 0xFFFFFF, false, "2097151", 0xFFFFFF},
        {4, 0x000008, true, "0000001", 0x000008},
    };
    const char* const edits[] = {"edtCodeA", "edtCodeB", "edtCodeC",
                                 "edtCodeD", "edtCodeE", "edtCodeF"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        initialiseWorkingImage(dp);
        dp.working.setBe24(fm::addressWord(c.code), c.word);
        dp.working.setBits(fm::codeDisabledByte(c.code), fm::codeDisabledMask(c.code), c.disabled);
        fillAddressPage(dp);
        EXPECT_EQ(text(edits[c.code - 1]), c.shown);
        EXPECT_EQ(dp.working.be24(fm::addressWord(c.code)), c.wordAfter);
        EXPECT_EQ(capcodeText(dp, c.code), c.shown);
    }
}

TEST_F(AddressCodec, BaudRateBandOptionAndLedFlash) {
    // The 0x60 row relies on following 0xE0: its expected item 2 is what that pass left.
    const std::pair<std::uint8_t, int> rates[] = {{0x20, 0}, {0xE0, 2}, {0x60, 2}, {0x40, 1}};
    for (const auto& [rateBits, item] : rates) {  // code 3 leaves the previous item
        dp.working.setField(fm::kRateAndDisabled, fm::kRateCodeMask, rateBits);
        fillAddressPage(dp);
        EXPECT_EQ(dp.controls.index("rgpCodingFormatBaudRate"), item) << int(rateBits);
    }
    // Together these move the band option to item 1, check the flash box and clear
    // setRepeatEnabled.
    dp.working.setBits(fm::kBandByte, fm::kBandNarrow, true);
    dp.working.setBits(fm::kOptionFlags, fm::kOptionLedFlashForever, true);
    fillAddressPage(dp);
    EXPECT_EQ(dp.controls.index("rgpBandOption"), 1);
    EXPECT_TRUE(dp.controls.checked("chkLEDFlashforever"));
    EXPECT_FALSE(dp.setRepeatEnabled);
}

TEST_F(AddressCodec, StepFieldsOfEnabledCodesFollowAutoStepping) {
    dp.controls.setChecked("chkAutoIncrementorDecrement", true);
    fillAddressPage(dp);
    EXPECT_TRUE(dp.controls.enabled("edtIncDec1"));
    EXPECT_FALSE(dp.controls.enabled("edtIncDec3"));
    EXPECT_TRUE(dp.controls.enabled("edtIncDec6"));
}

// Bytes after the first zero of the serial number are not shown.
TEST_F(AddressCodec, ShortSerialNumberEndsAtItsZero) {
    dp.working.setText(fm::kSerialNumber, std::string("AB12\0XYZ", 8));
    fillAddressPage(dp);
    EXPECT_EQ(text("edtSerialNumber"), "AB12");
}

}  // namespace
}  // namespace halvernp
