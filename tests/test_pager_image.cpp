/*
 * Tests the pager-image helpers against the working codeplug image of a DataProcess fixture. The
 * helpers covered are: standby LED times carried between two tick rates by firmware version, patch
 * kinds and level gates, patch placement, and the chunk plan for writing a patch block behind its
 * FAT and checksum checks. The file also covers the Out of Range Timer encoding, band matching,
 * serial numbers and the BCD firmware field. Each case sets or re-initialises the image words it
 * depends on. It then compares the image, the DataProcess fields and the texts the RecordingIO
 * recorded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "link/pager_image.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

class PagerImage : public ::testing::Test {
  protected:
    // Every test starts from the default working image, so cases that do not re-initialise only
    // see the words they overwrite.
    PagerImage() { initialiseWorkingImage(dp); }

    // Both LED words are written big-endian, so one call fully replaces the previous case's
    // values.
    void setLedWords(std::uint16_t on, std::uint16_t off) {
        dp.working.setBe16(fm::kStandbyLedOn, on);
        dp.working.setBe16(fm::kStandbyLedOff, off);
    }
    // The two words come back as one vector, so a single EXPECT_EQ compares the pair and prints
    // both on failure.
    std::vector<std::uint16_t> ledWords() const {
        return {dp.working.be16(fm::kStandbyLedOn), dp.working.be16(fm::kStandbyLedOff)};
    }

    // A FAT naming a block of `length` bytes at `start`, with a correct FAT
    // checksum and, where the block fits the image, a correct block checksum
    // and the given patch level.
    void setPatch(std::size_t start, std::size_t length, std::uint8_t level = 0x04) {
        CodeplugImage& img = dp.working;
        img.setBe16(fm::kFatStart, static_cast<std::uint16_t>(start));
        img.setBe16(fm::kFatLength, static_cast<std::uint16_t>(length));
        // The FAT checksum is taken after start and length are stored, so it matches the FAT as
        // now written.
        img[fm::kFatChecksum] = fatChecksum(img);
        // All but the last three bytes get the pattern i*7+1, truncated to a byte: 1, 8, 15 and so
        // on.
        for (std::size_t i = 0; i + 3 < length; ++i)
            img.setByte(start + i, static_cast<std::uint8_t>(i * 7 + 1));
        // Lengths under 3 get no level or checksum, which the refusal cases for lengths 2 and 0
        // rely on.
        if (length >= 3) {
            img.setByte(start + length - 3, level);
            // The checksum covers the first length-2 bytes, so the level byte at length-3 is
            // inside it.
            img.setBe16(start + length - 2, imageChecksum16(img, start, length - 2));
        }
    }

    test::RecordingIO io;
    // dp is declared after io, so io is already constructed when dp takes a reference to it.
    DataProcess dp{io};
};

// --- Standby Power LED ------------------------------------------------------

TEST_F(PagerImage, ConvertLedTicksFollowsTheFirmware) {
    struct {
        std::uint32_t firmware;
        std::uint16_t on, off, wantOn, wantOff;
    } const cases[] = {
        // 0.5 s and 3.5 s: 2046 and 14322 ticks at 4092/s, 64 and 448 at 128/s.
        {10201, 0x07FE, 0x37F2, 0x0040, 0x01C0},
        {10200, 0x0040, 0x01C0, 0x07FE, 0x37F2},
        // 2250 ticks round to 5 tenths, 2251 to 6 (76.8 ticks, rounded up).
        {10204, 2250, 2251, 64, 77},
        // 512 s does not fit the slow scale's 16 bits: the longest it holds.
        {10101, 0xFFFF, 0x0001, 0xFFC0, 0x0000},
    };
    // dp is reused across cases; each case rewrites both LED words, so nothing carries over. Here
    // 10201 and 10204 end at 128 ticks a second, and 10200 and 10101 end at 4092.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        dp.firmwareVersion = c.firmware;
        setLedWords(c.on, c.off);
        // The conversion goes through tenths of a second. For example, 0xFFC0 is 160 tenths at
        // 409.2 ticks per tenth, and one tick at 128/s is under half a tenth, so it becomes 0.
        convertLedTicks(dp);
        EXPECT_EQ(ledWords(), (std::vector<std::uint16_t>{c.wantOn, c.wantOff}));
    }
}

TEST_F(PagerImage, CheckLedTimesRestoresDefaultsOutsideTheRanges) {
    struct {
        bool fast;
        std::uint16_t on, off, wantOn, wantOff;
    } const cases[] = {
        {true, 0x0040, 0x01C0, 0x0040, 0x01C0},
        {true, 0x0000, 0x0000, 0x0040, 0x01C0},
        // 7 ticks round to 1 tenth, 6 to 0; 30 and 100 tenths are the tops.
        {true, 7, 6, 7, 0x01C0},
        {true, 384, 1280, 384, 1280},
        {true, 397, 1293, 0x0040, 0x01C0},
        {false, 0x07FE, 0x37F2, 0x07FE, 0x37F2},
        {false, 0xFFFF, 0x0000, 0x07FE, 0x37F2},
    };
    // Each word is checked on its own: in the 7/6 case only the off word is restored. The 397/1293
    // case gives about 31.0 and 101.0 tenths at 12.8 ticks a tenth, just past the tops of 30 and
    // 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fast << " " << c.on << " " << c.off);
        // The flag decides which tick rate the words are read in. True pairs with the 128/s
        // defaults 0x40/0x1C0, false with the 4092/s defaults 0x7FE/0x37F2.
        dp.ledTickScale = c.fast;
        setLedWords(c.on, c.off);
        checkLedTimes(dp);
        EXPECT_EQ(ledWords(), (std::vector<std::uint16_t>{c.wantOn, c.wantOff}));
    }
}

TEST_F(PagerImage, LedTickScaleIsBroughtToTheFirmwares) {
    struct {
        std::uint32_t firmware;
        bool fast;
        std::uint16_t on, wantOn;
        bool wantFast;
    } const cases[] = {
        {10201, false, 0x07FE, 0x0040, true},
        {10201, true, 0x0040, 0x0040, true},
        {10200, true, 0x0040, 0x07FE, false},
        {10200, false, 0x07FE, 0x07FE, false},
    };
    // The words change only when the firmware wants the other scale from the one the flag states.
    // A scale that already matches leaves 0x40 or 0x7FE as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firmware << " " << c.fast);
        dp.firmwareVersion = c.firmware;
        dp.ledTickScale = c.fast;
        // The DataProcess flag and the image's option bit start equal, and the test checks that
        // both move together.
        dp.working.setBits(fm::kOptionFlags, fm::kOptionLedTickScale, c.fast);
        setLedWords(c.on, c.on);
        adaptLedTickScale(dp);
        EXPECT_EQ(dp.working.be16(fm::kStandbyLedOn), c.wantOn);
        EXPECT_EQ(dp.ledTickScale, c.wantFast);
        EXPECT_EQ(dp.working.bit(fm::kOptionFlags, fm::kOptionLedTickScale), c.wantFast);
    }
}

// --- Patch kind, gate and placement ---------------------------------------

TEST(PagerImagePatch, KindAndLevelGateByFirmware) {
    const struct {
        std::uint32_t firmware;
        std::optional<int> kind;
    } kinds[] = {{0, std::nullopt}, {10100, std::nullopt},
                 {10101, 1},        {10203, 1},
                 {10204, 5},        {10205, 3},
                 {10206, 7},        {10300, 7}};
    // Below 10101 no kind applies; among the listed versions the kind then moves through 1, 5, 3
    // and 7.
    for (const auto& k : kinds)
        EXPECT_EQ(patchKindFor(k.firmware), k.kind) << k.firmware;

    const struct {
        std::uint32_t firmware;
        std::uint8_t level;
        bool allowed;
    } gates[] = {{10100, 255, true}, {10101, 3, true}, {10101, 4, false}, {10204, 3, true},
                 {10204, 4, false},  {10205, 7, true}, {10205, 8, false}, {10300, 7, true},
                 {10300, 8, false},  {10300, 0, true}};
    // The listed cases allow up to level 3 at 10101 and 10204, and up to 7 at 10205 and 10300. At
    // 10100, where no kind applies, even 255 passes.
    for (const auto& g : gates)
        EXPECT_EQ(patchLevelAllowed(g.firmware, g.level), g.allowed)
            << g.firmware << " level " << int{g.level};
}

TEST_F(PagerImage, PlacePatchWritesTheKindsFatAndBlock) {
    for (std::uint32_t firmware : {10101u, 10206u}) {
        SCOPED_TRACE(firmware);
        // Re-initialised per firmware, so the 10206 case does not start from the 10101 placement.
        initialiseWorkingImage(dp);
        // The 0xAA fill shows that placePatch rewrites the whole area from kPatchArea to the image
        // end: 0x60 everywhere except the FAT and block copied from the catalogue.
        for (std::size_t i = fm::kPatchArea; i < CodeplugImage::kSize; ++i)
            dp.working[i] = 0xAA;
        const CodeplugImage before = dp.working;
        dp.firmwareVersion = firmware;

        const auto kind = placePatch(dp);
        ASSERT_EQ(kind, patchKindFor(firmware));
        // The returned kind is used directly as the catalogue index.
        const PatchKind& patch = dp.defaults.catalogue[static_cast<std::size_t>(*kind)];
        CodeplugImage want = before;
        for (std::size_t i = fm::kPatchArea; i < CodeplugImage::kSize; ++i)
            want[i] = 0x60;
        for (std::size_t i = 0; i < patch.fat.size(); ++i)
            want[fm::kFat + i] = patch.fat[i];
        for (std::size_t i = 0; i < patch.block.size(); ++i)
            want[fm::kPatchBlockStart + i] = patch.block[i];
        EXPECT_EQ(dp.working, want);
        EXPECT_EQ(patch.block.size(), firmware == 10101u ? 4u : 320u);
    }

    // With no kind at 10100, placePatch returns nothing. The image, still holding the 10206
    // placement, must stay unchanged.
    dp.firmwareVersion = 10100;
    const CodeplugImage before = dp.working;
    EXPECT_EQ(placePatch(dp), std::nullopt);
    EXPECT_EQ(dp.working, before);
}

// --- Patch write ------------------------------------------------------------

PatchChunk chunk(std::uint16_t start, std::uint16_t count) {
    // The header is the start address then count-1, both big-endian. For example, chunk(0x6FF, 65)
    // gives 06 FF 00 40.
    const auto last = static_cast<std::uint16_t>(count - 1);
    return {start,
            count,
            {static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start),
             static_cast<std::uint8_t>(last >> 8), static_cast<std::uint8_t>(last)}};
}

TEST_F(PagerImage, PatchBlockIsWrittenInChunksOfAtMost255) {
    // The default image's empty patch block: one chunk of 4 at 0x600.
    PatchWritePlan plan = preparePatchWrite(dp);
    ASSERT_TRUE(plan.ok());
    ASSERT_EQ(plan.chunks.size(), 1u);
    EXPECT_EQ(plan.chunks[0].header, (std::array<std::uint8_t, 4>{0x06, 0x00, 0x00, 0x03}));
    // The progress total is the block length plus 511: here 4 + 511.
    EXPECT_EQ(plan.progressTotal, 515u);
    // The level is taken from the block's level byte, three bytes before its end; the default
    // image holds 0x02 there.
    EXPECT_EQ(dp.lastSeenPatchLevel, 0x02);

    // A placed 320-byte patch image: 255 bytes at start, 65 at start + 255.
    dp.firmwareVersion = 10206;
    ASSERT_EQ(placePatch(dp), 7);
    plan = preparePatchWrite(dp);
    ASSERT_TRUE(plan.ok());
    ASSERT_EQ(plan.chunks.size(), 2u);
    EXPECT_EQ(plan.chunks[0].start, 0x600);
    EXPECT_EQ(plan.chunks[0].count, 255);
    EXPECT_EQ(plan.chunks[0].header, (std::array<std::uint8_t, 4>{0x06, 0x00, 0x00, 0xFE}));
    // The second chunk starts 255 bytes on, at 0x600 + 0xFF, and takes the remaining 320 - 255 =
    // 65 bytes.
    EXPECT_EQ(plan.chunks[1].start, 0x6FF);
    EXPECT_EQ(plan.chunks[1].count, 65);
    EXPECT_EQ(plan.chunks[1].header, (std::array<std::uint8_t, 4>{0x06, 0xFF, 0x00, 0x40}));
    EXPECT_EQ(plan.progressTotal, 831u);
    EXPECT_EQ(dp.lastSeenPatchLevel, 0x05);
    // Preparing a plan shows nothing to the user.
    EXPECT_TRUE(io.messages.empty());
}

// Length 3 is the smallest block accepted, leaving room only for the level and checksum. 1275 is
// five full chunks of 255; from 0x300 that ends at 0x7FA. 0x7FC + 4 reaches exactly 0x800, the
// image size.
TEST_F(PagerImage, ChunkTableAtTheLengthBoundaries) {
    const struct {
        std::size_t start, length;
        std::vector<PatchChunk> chunks;
    } cases[] = {
        {0x700, 3, {chunk(0x700, 3)}},
        {0x700, 255, {chunk(0x700, 255)}},
        {0x600, 256, {chunk(0x600, 255), chunk(0x6FF, 1)}},
        {0x600, 510, {chunk(0x600, 255), chunk(0x6FF, 255)}},
        {0x300,
         1275,
         {chunk(0x300, 255), chunk(0x3FF, 255), chunk(0x4FE, 255), chunk(0x5FD, 255),
          chunk(0x6FC, 255)}},
        {0x7FC, 4, {chunk(0x7FC, 4)}},  // ends at the last byte of the image
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.length);
        initialiseWorkingImage(dp);
        // Level 0x07 differs from the default 0x02, so the update of lastSeenPatchLevel is
        // visible.
        setPatch(c.start, c.length, 0x07);
        const PatchWritePlan plan = preparePatchWrite(dp);
        ASSERT_TRUE(plan.ok()) << plan.error;
        EXPECT_EQ(plan.chunks, c.chunks);
        EXPECT_EQ(plan.progressTotal, c.length + 511);
        EXPECT_EQ(dp.lastSeenPatchLevel, 0x07);
    }
}

TEST_F(PagerImage, PatchWriteRefusesBadFatAndBadBlocks) {
    const struct {
        const char* name;
        std::size_t start, length;
        // Offset 0 is never flipped, so it can stand for no corruption.
        std::size_t corrupt;  // image offset to flip, 0 for none
        const char* message;
    } cases[] = {
        {"FAT checksum", 0x600, 320, fm::kFatChecksum, kFatDataError},
        {"block checksum", 0x600, 320, 0x610, kPatchDataError},
        {"checksum bytes", 0x600, 320, 0x73F, kPatchDataError},
        {"longer than five chunks", 0x100, 1276, 0, kFatDataError},
        {"runs past the image", 0x7FE, 4, 0, kFatDataError},
        {"ends one byte past the image", 0x7FD, 4, 0, kFatDataError},
        {"starts past the image", 0xFF00, 4, 0, kFatDataError},
        {"no room for level and checksum", 0x600, 2, 0, kFatDataError},
        {"empty", 0x600, 0, 0, kFatDataError},
    };
    // 1276 bytes needs a sixth chunk. 0x7FE + 4 and 0x7FD + 4 end at 0x802 and 0x801, past 0x800.
    // All of these, like a bad FAT checksum, give the FAT error. A flipped data byte (0x610) or
    // the last checksum byte (0x600 + 319 = 0x73F) gives the block error instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        initialiseWorkingImage(dp);
        setPatch(c.start, c.length);
        if (c.corrupt != 0)
            dp.working[c.corrupt] ^= 0x01;
        // The 0x42 marker shows that a refused plan leaves the last seen level alone.
        dp.lastSeenPatchLevel = 0x42;
        const CodeplugImage before = dp.working;

        const PatchWritePlan plan = preparePatchWrite(dp);
        EXPECT_FALSE(plan.ok());
        EXPECT_STREQ(plan.error, c.message);
        EXPECT_TRUE(plan.chunks.empty());
        EXPECT_EQ(dp.lastSeenPatchLevel, 0x42);
        EXPECT_EQ(dp.working, before);
        EXPECT_TRUE(io.messages.empty());  // the caller shows it
    }
    // The exact texts are pinned because the caller shows them to the user as they are.
    EXPECT_STREQ(kFatDataError, "FAT data Error,Please Read Pager or Load Codeplug again");
    EXPECT_STREQ(kPatchDataError, "Data Error,Please Read Pager or Load Codeplug again. (DE1)");
}

// --- Out of Range Timer -----------------------------------------------------

TEST_F(PagerImage, OutOfRangeTimerIsStoredAsTheFirmwareReadsIt) {
    const std::string cut =
        "This Out of Range Timer of FW version only supports 10-120 seconds, please contact "
        "service center for further information.";
    const struct {
        const char* name;
        std::uint32_t firmware;
        std::uint8_t patchLevel;
        std::uint8_t timer;  // byte 0x1A6
        bool in5s;           // bit 3 of 0x1E7
        std::uint8_t wantTimer;
        bool wantIn5s;
        const char* wantField;
        std::vector<std::string> messages;
    } cases[] = {
        {"150 s in 5 s units, old firmware",
         10203,
         2,
         0x80 | 30,
         true,
         0x80 | 120,
         false,
         "120",
         {cut}},
        {"100 s in 5 s units, indicator off", 10203, 2, 20, true, 100, false, "100", {}},
        {"level 3 counts in 5 s units", 10101, 3, 0x80 | 20, false, 0x80 | 100, false, "100", {}},
        {"seconds stay seconds", 10202, 2, 0x80 | 125, false, 0x80 | 120, false, "120", {cut}},
        {"new firmware keeps 5 s units", 10204, 2, 0x80 | 30, true, 0x80 | 30, true, "150", {}},
        {"new firmware converts seconds", 10205, 2, 0x80 | 100, false, 0x80 | 20, true, "100", {}},
        {"level 7 counts in 5 s units", 10206, 7, 0x80 | 30, false, 0x80 | 30, true, "150", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        initialiseWorkingImage(dp);
        // Cleared each case, since messages are compared per case.
        io.clear();
        dp.firmwareVersion = c.firmware;
        dp.patchLevel = c.patchLevel;
        dp.outOfRangeTimerEdited = false;
        dp.working[fm::kOutOfRangeTimer] = c.timer;
        dp.working.setBits(fm::kOptionFlags, fm::kOptionTimerIn5s, c.in5s);
        const std::uint8_t optionsBefore = dp.working[fm::kOptionFlags];

        // The top bit of the timer byte passes through unchanged. At 10202 and 10203, level 2, the
        // low bits end in seconds, capped at 120 with the cut message: 30 units of 5 s is 150 s,
        // which becomes 120. At 10204 and later they end in 5 s units with the bit set. Level 3 or
        // 7 reads a clear bit as 5 s units anyway. The field always shows seconds.
        normaliseOutOfRangeTimer(dp);
        EXPECT_EQ(dp.working[fm::kOutOfRangeTimer], c.wantTimer);
        EXPECT_EQ(dp.working.bit(fm::kOptionFlags, fm::kOptionTimerIn5s), c.wantIn5s);
        EXPECT_EQ(dp.working[fm::kOptionFlags] & ~fm::kOptionTimerIn5s,
                  optionsBefore & ~fm::kOptionTimerIn5s);
        EXPECT_EQ(dp.controls.text("edtOutofRangeTimer"), c.wantField);
        EXPECT_EQ(io.texts(), c.messages);
    }
}

// --- Band match -------------------------------------------------------------

TEST(PagerImageBand, FrequencyRangesOfThePagerBands) {
    const struct {
        int g, s;
        std::optional<std::string> text;
    } cases[] = {
        {0, 0, "929.0000~932.0000"}, {1, 1, "143.0000~152.9875"}, {1, 2, "152.0000~163.9875"},
        {1, 3, "163.0000~174.0000"}, {1, 6, "137.0000~142.9875"}, {1, 7, "137.0000~142.9875"},
        {2, 4, "450.0000~459.9875"}, {2, 5, "460.0000~470.0000"}, {0, 1, std::nullopt},
        {1, 4, std::nullopt},        {2, 0, std::nullopt},        {3, 0, std::nullopt},
    };
    // Pairs with no range give nullopt; 1/6 and 1/7 share one range.
    for (const auto& c : cases)
        EXPECT_EQ(frequencyRangeText(c.g, c.s), c.text) << c.g << "/" << c.s;
}

TEST(PagerImageBand, BandOfRecordAgainstThePagers) {
    const std::string noMatch =
        "Frequency no Match, Please Read Pager or Load Codeplug again.\nPager's frequency range "
        "is ";
    const std::string bandNoMatch =
        "Frequency band no Match, Please Read Pager or Load Codeplug again.\nPager's frequency "
        "range is ";
    const struct {
        int gc, sc, gp, sp;
        BandMatch outcome;
        std::string message;
    } cases[] = {
        {0, 0, 0, 0, BandMatch::Accept, ""},
        {1, 2, 1, 2, BandMatch::Accept, ""},
        {1, 1, 1, 2, BandMatch::Refuse, bandNoMatch + "152.0000~163.9875."},
        {1, 6, 1, 7, BandMatch::Refuse, bandNoMatch + "137.0000~142.9875."},
        {2, 4, 2, 5, BandMatch::Refuse, bandNoMatch + "460.0000~470.0000."},
        {1, 1, 1, 0, BandMatch::Accept, ""},  // the pager's own pair names no band
        {0, 0, 1, 3, BandMatch::Refuse, noMatch + "163.0000~174.0000."},
        {1, 2, 2, 4, BandMatch::Refuse, noMatch + "450.0000~459.9875."},
        {2, 5, 0, 0, BandMatch::Refuse, noMatch + "929.0000~932.0000."},
        {0, 0, 3, 2, BandMatch::Accept, ""},
        {1, 1, 0, 1, BandMatch::EndSilently, ""},
        {0, 0, 2, 0, BandMatch::EndSilently, ""},
    };
    // The message names the pager's range and ends with a period. The same group with a different
    // known sub gives the band message, and a different group gives the plain one. Pager pairs 1/0
    // and 3/2 are accepted. Pagers 0/1 and 2/0 end silently.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gc << "/" << c.sc << " vs " << c.gp << "/" << c.sp);
        const BandMatchResult r = matchPagerBand(c.gc, c.sc, c.gp, c.sp);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, c.message);
    }
}

// --- Serial number and firmware version field --------------------------------

TEST_F(PagerImage, SerialNumberOfTheImageAndOfThePager) {
    const struct {
        std::string text;
        bool imageValid;
        bool pagerUsable;
    } cases[] = {
        {"0000000000", true, true},
        {"QK12P0A123", true, true},
        {"qk12p0a123", false, true},
        {"QK12P0A12 ", false, false},
        {std::string("QK12P0A12\0", 10), false, false},
        {"QK12-0A123", false, false},
        {"QK12P0A12", false, false},  // nine bytes only
    };
    // The image check wants upper-case letters and digits, while the pager check also takes lower
    // case. The NUL case is built with an explicit length, so the NUL counts as the tenth byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
        EXPECT_EQ(isSerialNumberValid(bytes), c.imageValid);

        initialiseWorkingImage(dp);
        // The 'Z' filler makes any write of the serial number visible, and lets a refused one be
        // checked as no change.
        dp.working.setText(fm::kSerialNumber, std::string(10, 'Z'));
        const CodeplugImage before = dp.working;
        EXPECT_EQ(adoptPagerSerialNumber(dp, bytes), c.pagerUsable);
        if (c.pagerUsable) {
            EXPECT_EQ(dp.working.text(fm::kSerialNumber, 10), c.text);
            EXPECT_EQ(isSerialNumberValid(dp.working), c.imageValid);
        } else {
            EXPECT_EQ(dp.working, before);
        }
    }
}

TEST_F(PagerImage, FirmwareVersionFieldIsPackedBcd) {
    dp.firmwareVersionAtRead = 10204;
    // Each pair of decimal digits becomes one byte: 10204 gives 01 02 04.
    writeFirmwareVersionField(dp);
    EXPECT_EQ(dp.working.be24(fm::kFirmwareVersion), 0x010204u);
    dp.firmwareVersionAtRead = 0;  // nothing read since a file load
    writeFirmwareVersionField(dp);
    EXPECT_EQ(dp.working.be24(fm::kFirmwareVersion), 0u);
}

}  // namespace
}  // namespace halvernp
