/*
 * Validates the band byte and turns synthesizer bytes A and B of the working image into a
 * SynthConfig. deriveSynthesizerConfig gives an all-zero A/B pair group defaults. It then rewrites
 * A and B through applyPllPresets, which can also set the 2500 raster bit of the band byte. Next
 * it decodes IF, spacing, multiplier, crystal, injection and PLL type from their bit fields, and
 * shows the type in rgpPLLICOption. applyRateTable writes three data-rate fields chosen by rate
 * code, table and band group.
 */
#include "codeplug/synth.h"

#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

const char* bandByteError(std::uint8_t band, BandSource source) {
    // The band byte splits into a band group and a sub-band.
    const int g = fm::bandGroupOf(band);
    const int s = fm::subBandOf(band);
    // Group 3 is invalid for any sub-band, and only this case picks its message by source.
    if (g == 3)
        return source == BandSource::File ? kFileBandMessage : kEepromBandMessage;
    // Valid (group, sub-band) pairs: (0,0), (1,1), (1,2), (1,3), (1,6), (1,7), (2,4), (2,5).
    static constexpr std::uint8_t kValidSubBands[3] = {0x01, 0xCE, 0x30};
    // Each group has a bitmask of allowed sub-bands; sub-band s is valid when bit s is set.
    if ((kValidSubBands[g] >> s & 1) == 0)
        return kEepromBandMessage;
    return nullptr;
}

bool isBandByteValid(UserIO& io, std::uint8_t band, BandSource source) {
    if (const char* error = bandByteError(band, source)) {
        io.message(error);
        return false;
    }
    return true;
}

void applyPllPresets(CodeplugImage& image, int g, int s) {
    std::uint8_t a = image[fm::kSynthA];
    std::uint8_t b = image[fm::kSynthB];
    // The two type bits of B give the type: kSynthBTypeBit1 counts 2 and kSynthBTypeBit0 counts 1,
    // as deriveSynthesizerConfig reads them.
    const bool bit2 = (b & fm::kSynthBTypeBit1) != 0;
    const bool bit4 = (b & fm::kSynthBTypeBit0) != 0;
    if (bit2 && !bit4) {  // type 2
        if (g == 1) {
            a = 0x28;
            // Sub-band 6 also sets 0x20 in B.
            if (s == 6)
                b |= 0x20;
        } else if (g == 2) {
            a = 0x3B;
        } else if (g == 0) {
            a = 0x9D;
        }
        // Masking with 0xEB clears 0x04 and 0x10, then 0x04 is set back, so B still reads as type
        // 2 afterwards.
        b = static_cast<std::uint8_t>((b & 0xEB) | 0x04);
    } else if (bit2 && bit4) {  // type 3
        if (g == 0) {
            a = 0x89;
            b = 0x16;
        } else if (g == 1) {
            a = 0x20;
            b = s == 6 ? 0x76 : 0x56;
            // Type 3 in groups 1 and 2 also sets the 2500 raster bit in the band byte; the
            // derivation then reads a 2500 Hz spacing from it.
            image[fm::kBandByte] |= fm::kBandRaster2500;
        } else if (g == 2) {
            a = 0x20;
            b = 0x56;
            image[fm::kBandByte] |= fm::kBandRaster2500;
        }
        // Even the whole-byte presets are masked and given 0x14 again, so B stays type 3.
        b = static_cast<std::uint8_t>((b & 0xEB) | 0x14);
    } else if (!bit2 && !bit4) {  // type 0
        if (g == 1) {
            a = 0x39;
            b = s == 6 ? 0x62 : 0x42;
        } else if (g == 2) {
            a = 0x3B;
            b = 0x42;
        }
        // Type 0 keeps B except that both type bits are cleared.
        b = static_cast<std::uint8_t>(b & 0xEB);
    } else {  // type 1
        // Type 1 has presets only for group 0; in other groups A stays and B changes only in its
        // type bits.
        if (g == 0) {
            a = 0x9B;
            b = 0x12;
        }
        b = static_cast<std::uint8_t>((b & 0xEB) | 0x10);
    }
    image[fm::kSynthA] = a;
    image[fm::kSynthB] = b;
}

void deriveSynthesizerConfig(DataProcess& dp) {
    CodeplugImage& img = dp.working;
    SynthConfig& c = dp.synth;
    const std::uint8_t band = img[fm::kBandByte];
    const int g = fm::bandGroupOf(band);
    const int s = fm::subBandOf(band);

    // 1. Defaults for an empty configuration.
    if (img[fm::kSynthA] == 0 && img[fm::kSynthB] == 0) {
        // An all-zero pair gets defaults only for groups 0 and 1; for other groups it stays zero
        // until the presets.
        if (g == 0) {
            img[fm::kSynthA] = 0x9B;
            img[fm::kSynthB] = 0x12;
        } else if (g == 1) {
            img[fm::kSynthA] = 0x39;
            img[fm::kSynthB] = 0x42;
        }
    }
    // 2. Presets by PLL IC type.
    applyPllPresets(img, g, s);

    // 3. Derive.
    const std::uint8_t a = img[fm::kSynthA];
    const std::uint8_t b = img[fm::kSynthB];
    static constexpr std::int64_t kIf[5] = {17'900'000, 21'400'000, 21'700'000, 14'575'000,
                                            45'000'000};
    static constexpr std::int64_t kSpacing[4] = {5'000, 6'250, 7'500, 12'500};
    static constexpr std::int64_t kCrystal[4] = {12'800'000, 20'950'000, 16'800'000, 12'000'000};
    // The top three bits of A select the IF; values 5 to 7 leave ifHz as it was.
    const int ifSelect = a >> 5;
    if (ifSelect < 5)
        c.ifHz = kIf[ifSelect];
    // The raster bit wins with 2500 Hz; otherwise bits 3-4 of A index kSpacing. A = 0x28 gives
    // (0x28 >> 3) & 3 = 1, which is 6250 Hz.
    c.spacingHz = (img[fm::kBandByte] & fm::kBandRaster2500) ? 2'500 : kSpacing[(a >> 3) & 3];
    if (g < 3)
        c.multiplier[static_cast<std::size_t>(g)] = (a & 7) + 1;
    // The top two bits of B always index within the four crystal entries.
    c.crystalHz = kCrystal[b >> 6];
    c.injection = (b & fm::kSynthBInjection) ? 1 : 0;
    c.pllType = ((b & fm::kSynthBTypeBit1) ? 2 : 0) + ((b & fm::kSynthBTypeBit0) ? 1 : 0);
    c.bandGroup = g;
    c.subBand = s;

    // 4. The PLL IC option shows the type; types 2 and 3 fix the spacing.
    dp.controls.setIndex(ctl::rgpPLLICOption, c.pllType);
    // These overrides come after the option index is set, and they replace the spacing derived
    // above, including the raster case.
    if (c.pllType == 2)
        c.spacingHz = g == 1 ? 6'250 : 12'500;
    if (c.pllType == 3)
        c.spacingHz = 2'500;
}

void applyRateTable(CodeplugImage& image, RateTable table, int bandGroup) {
    struct Entry {
        std::uint8_t b026, b024, b02A;
    };
    // Rows 512, 1200, 2400; columns 900 MHz, VHF, UHF.
    static constexpr Entry kTableA[3][3] = {
        {{0x10, 0x00, 0x20}, {0x30, 0x00, 0x18}, {0x30, 0x00, 0x18}},
        {{0x20, 0x40, 0x48}, {0x80, 0x40, 0x30}, {0x80, 0x40, 0x30}},
        {{0x20, 0x40, 0x7C}, {0xE0, 0x40, 0x60}, {0xE0, 0x40, 0x60}},
    };
    static constexpr Entry kTableB[3] = {
        {0x10, 0x80, 0x10}, {0x20, 0x40, 0x24}, {0x40, 0x80, 0x48}};

    int row = -1;
    // The top three bits of the rate byte are the rate code, and codes 1, 2 and 7 map to rows 0, 1
    // and 2.
    switch (image[fm::kRateAndDisabled] >> 5) {
        case 1:
            row = 0;
            break;
        case 2:
            row = 1;
            break;
        case 7:
            row = 2;
            break;
        default:
            return;  // no row for other rate codes: leave the fields as they are
    }
    // A band group outside 0-2 leaves the fields as they are, even for table B.
    if (bandGroup < 0 || bandGroup > 2)
        return;
    // Table B depends only on the rate row, not on the band group.
    const Entry e = table == RateTable::B ? kTableB[row] : kTableA[row][bandGroup];
    image.setField(fm::kCodeADisabled, fm::kRate026Mask, e.b026);
    image.setField(fm::kInvertData, fm::kRate024Mask, e.b024);
    image.setField(fm::kRate02A, fm::kRate02AMask, e.b02A);
}

}  // namespace halvernp::inline codeplug
