/*
 * Checks the built-in default codeplug and its helpers. The expected image is rebuilt from a
 * hand-written listing and compared with buildDefaultImage byte for byte. The patch catalogue,
 * patch images and overlay are checked against their own checksums and level bytes.
 * restoreFixedRanges may write only inside fieldmap::kFixedRanges, and a start-up working image
 * must carry the program stamp. A last group pins the image's 16-bit checksum, its BCD version
 * writer and its behaviour outside its bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeplug/dataprocess.h"
#include "codeplug/defaults.h"
#include "codeplug/fieldmap.h"
#include "codeplug/image.h"
#include "test_support.h"

namespace halvernp {
namespace {

// Spaces are dropped and half the remaining digit count is requested as bytes, so a listing row
// yields exactly the bytes it spells out.
std::vector<std::uint8_t> hex(const std::string& spaced) {
    std::string compact;
    for (char c : spaced)
        if (c != ' ')
            compact.push_back(c);
    return hexTextToBytes(compact, compact.size() / 2);
}

// One run of consecutive bytes, starting at offset and written as space-separated hex pairs.
struct Listing {
    std::size_t offset;
    std::string bytes;
};

// The default image as its listing gives it; every byte not listed is 0x00
// below 0x200 and 0x60 from 0x20E on.
const std::vector<Listing> kListing = {
    {0x004, "04 00 11 8A 5C 80 9B 12"},
    {0x010, "23 00 96 B4 00 96 B4 08 96 B4 14 96 B4 18 96 B4 20 96 B4 28 42 4E 24 00 00 1F 4B"},
    {0x0FE, "EB 38"},
    {0x100, "1D 18 55 04 01 18 AA AA 55 55 08"},
    {0x11B, "1D 18 55 04 01 18 AA AA 55 55 08"},
    {0x136, "1D 18 55 04 01 18 AA AA 55 55 08"},
    {0x151, "1D 18 55 04 01 18 AA AA 55 55 08"},
    {0x16C, "1D 18 55 04 01 18 AA AA 55 55 08"},
    {0x187, "14 02 FF 01 01 18 AA AA 55 55"},
    {0x1A2, "04 04 F0 01 86 1D 18 CC 02 00 40 01 C0 6A 66 62 59 6E 6A 66 5D 79 76 6D 68 2F"},
    {0x1E7, "09 5E 5A 50 4A 00 30 30 30 30 30 30 30 30 30 30 30 31 30 32 30 34 E3 1A"},
    {0x200, "50 41 54 43 48 06 00 00 04 08 3C B1 0F F0"},
    {0x600, "60 02 FF 9D"},
};

TEST(DefaultImage, MatchesItsListingByteForByte) {
    CodeplugImage expected;
    // The 0x60 fill starts at 0x200 so that the 14 listed bytes at 0x200 overwrite it. This leaves
    // 0x60 from 0x20E on, as the listing's note says.
    for (std::size_t i = 0x200; i < CodeplugImage::kSize; ++i)
        expected[i] = 0x60;
    for (const Listing& l : kListing) {
        const auto bytes = hex(l.bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            expected[l.offset + i] = bytes[i];
    }
    const CodeplugImage& actual = buildDefaultImage().image;
    for (std::size_t i = 0; i < CodeplugImage::kSize; ++i)
        EXPECT_EQ(actual[i], expected[i]) << "at offset 0x" << std::hex << i;
}

TEST(DefaultImage, ItsTwoChecksumFieldsDoNotMatchItsContent) {
    // A writer must recompute them; the stored values are the listing's, not the sums.
    const CodeplugImage& img = buildDefaultImage().image;
    // The field at 0x0FE covers bytes 0x000 to 0x0FD, and the field at 0x1FD covers 0x100 to
    // 0x1FC. Both stored values must differ from the computed sums.
    EXPECT_NE(img.be16(0x0FE), imageChecksum16(img, 0x000, 0x0FE));
    EXPECT_NE(img.be16(0x1FD), imageChecksum16(img, 0x100, 0x0FD));
}

TEST(DefaultImage, EveryPatchBlockPassesItsOwnChecksum) {
    const DefaultData& d = buildDefaultImage();
    for (std::size_t kind = 0; kind < 8; ++kind) {
        const PatchKind& p = d.catalogue[kind];
        CodeplugImage img;
        // Each block is copied to offset 0 of a zeroed image so that imageChecksum16 and be16 can
        // be used on it.
        std::copy(p.block.begin(), p.block.end(), img.data());
        const std::size_t n = p.block.size();
        // A block ends in a big-endian 16-bit checksum over every byte before it. The level byte
        // sits just ahead of that checksum.
        EXPECT_EQ(img.be16(n - 2), imageChecksum16(img, 0, n - 2)) << "patch kind " << kind;
        EXPECT_EQ(img[n - 3], p.level) << "patch kind " << kind;
        // The FAT bytes carry their own checksum and name a block of this size at 0x600.
        unsigned sum = 0;
        for (std::size_t i = 0; i < 6; ++i)
            sum += p.fat[i];
        EXPECT_EQ(p.fat[6], static_cast<std::uint8_t>(~sum)) << "patch kind " << kind;
        // FAT bytes 0–1 give the load offset and bytes 2–3 give the block length, both big-endian.
        // Byte 6 is the complement of the low byte of the sum of bytes 0–5.
        EXPECT_EQ(std::size_t(p.fat[0] << 8 | p.fat[1]), 0x600u);
        EXPECT_EQ(std::size_t(p.fat[2] << 8 | p.fat[3]), n);
    }
}

TEST(DefaultImage, PatchImagesStartWithTheirKindsCodeAndCarryTheirLevels) {
    const DefaultData& d = buildDefaultImage();
    const std::uint8_t levels[6] = {0x04, 0x04, 0x03, 0x03, 0x04, 0x05};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& img = d.patchImages[i];
        const bool even = i % 2 == 0;  // kinds 2, 4, 6
        EXPECT_EQ(std::vector<std::uint8_t>(img.begin(), img.begin() + 4),
                  even ? hex("C9 19 D0 09") : hex("C9 0B D0 07"))
            << "patch kind " << i + 2;
        // Byte 317 of each patch image holds the level listed for its kind, for kinds 2 to 7 in
        // order.
        EXPECT_EQ(img[317], levels[i]);
    }
    // The overlay's first and 27th bytes equal the two ends of the 27-byte run listed at 0x010,
    // and every byte after that run is zero.
    EXPECT_EQ(d.overlay[0], 0x23);
    EXPECT_EQ(d.overlay[26], 0x4B);
    for (std::size_t i = 27; i < kOverlaySize; ++i)
        EXPECT_EQ(d.overlay[i], 0) << i;
}

TEST(DefaultImage, HexTextConvertsAsThePagerToolsDo) {
    EXPECT_EQ(hexTextToBytes("00FF7A", 3), (std::vector<std::uint8_t>{0x00, 0xFF, 0x7A}));
    // Past the text, digits count as '0'; nothing is read beyond it.
    EXPECT_EQ(hexTextToBytes("A", 2), (std::vector<std::uint8_t>{0xA0, 0x00}));
}

TEST(DefaultImage, RestoreFixedRangesTouchesOnlyTheFixedRanges) {
    const CodeplugImage& defaults = buildDefaultImage().image;
    CodeplugImage working;
    for (std::size_t i = 0; i < CodeplugImage::kSize; ++i)
        working[i] = 0xA5;
    restoreFixedRanges(working, defaults);
    auto fixed = [](std::size_t i) {
        for (const auto& r : fieldmap::kFixedRanges)
            if (i >= r.first && i <= r.last)
                return true;
        return false;
    };
    for (std::size_t i = 0; i < CodeplugImage::kSize; ++i)
        EXPECT_EQ(working[i], fixed(i) ? defaults[i] : 0xA5) << "at offset 0x" << std::hex << i;
    EXPECT_FALSE(fixed(0x004));
    EXPECT_FALSE(fixed(0x02A));
    EXPECT_TRUE(fixed(0x1E3));
    EXPECT_FALSE(fixed(0x1E4));
}

TEST(DefaultImage, StartUpWorkingImageCarriesTheProgramStamp) {
    test::RecordingIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    // The working image takes the program's stamp at 0x1F7, while the defaults keep the listing's.
    // The version label shows the stamp behind an R.
    EXPECT_EQ(dp.working.text(0x1F7, 6), "010210");
    EXPECT_EQ(dp.defaults.image.text(0x1F7, 6), "010204");
    EXPECT_EQ(dp.controls.text("lblCodeplug_Version"), "R010210");
    EXPECT_TRUE(dp.ledTickScale);
    EXPECT_EQ(dp.bandGroup, 0);
    EXPECT_EQ(dp.synth.pllType, 1);
    EXPECT_EQ(dp.controls.index("rgpPLLICOption"), 1);
    EXPECT_FALSE(dp.status.saveAndProgramAvailable());
    // An empty list means start-up touched only control names that the control set knows.
    EXPECT_TRUE(dp.controls.unknownNames().empty());
}

TEST(Image, ChecksumsAndBcd) {
    CodeplugImage img;
    img[0] = 0x01;
    img[1] = 0x02;
    // The checksum is the 16-bit complement of the byte sum: 0x01 + 0x02 = 3, and ~3 is 0xFFFC.
    EXPECT_EQ(imageChecksum16(img, 0, 2), 0xFFFC);
    EXPECT_EQ(imageChecksum16(img, 2040, 100), 0xFFFF);  // stops at the end of the image
    // The decimal 10204 becomes the three packed BCD bytes 01 02 04, stored big-endian.
    writeBcdVersion(img, 0x1E4, 10204);
    EXPECT_EQ(img.be24(0x1E4), 0x010204u);
    writeBcdVersion(img, 0x1E4, 0);
    EXPECT_EQ(img.be24(0x1E4), 0u);
    EXPECT_EQ(img.byte(5000), 0);  // outside the image reads as zero
    img.setByte(5000, 1);          // and writes nothing
}

}  // namespace
}  // namespace halvernp
