/*
 * Builds the default codeplug image and its companion data, namely the overlay, patch images and
 * patch catalogue, once from hexadecimal text, and restores fixed ranges from it. The image is
 * built in numbered steps whose order matters, because each checksum is written after the bytes it
 * covers and before the overlay is copied in.
 */
#include "codeplug/defaults.h"

#include <algorithm>

#include "codeplug/default_text.h"
#include "codeplug/fieldmap.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

std::vector<std::uint8_t> hexTextToBytes(std::string_view text, std::size_t count) {
    // Maps 'A'-'F' to 10-15 and '0'-'9' to 0-9, so "3C" gives 0x3C.
    auto value = [](char c) { return c >= 'A' ? c - 55 : c - 48; };
    std::vector<std::uint8_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A short text is padded with '0', so the output always has count bytes.
        const char hi = 2 * i < text.size() ? text[2 * i] : '0';
        const char lo = 2 * i + 1 < text.size() ? text[2 * i + 1] : '0';
        out[i] = static_cast<std::uint8_t>((value(hi) * 16 + value(lo)) & 0xFF);
    }
    return out;
}

namespace {

DefaultData build() {
    DefaultData d;
    CodeplugImage& img = d.image;

    // 1. 0x60 above 0x200 (0x601 holds 0x02), the default codeplug text below.
    for (std::size_t i = 0x200; i < CodeplugImage::kSize; ++i)
        img[i] = fm::kPatchFill;
    // This byte is written before the low copy, which covers only 0x000-0x1FF and so leaves it
    // unchanged.
    img[0x601] = 0x02;
    const auto low = hexTextToBytes(defaulttext::kCodeplug, 0x200);
    std::copy(low.begin(), low.end(), img.data());

    // 2. The start-up overlay.
    const auto overlay = hexTextToBytes(defaulttext::kOverlay, 32);
    std::copy(overlay.begin(), overlay.end(), d.overlay.begin());

    // 3. The patch images and the catalogue.
    static constexpr std::uint8_t kLevels[8] = {0x02, 0x02, 0x04, 0x04, 0x03, 0x03, 0x04, 0x05};
    // The six patch images fill kinds 2 to 7, so kind k uses patchImages[k - 2].
    for (std::size_t k = 0; k < 6; ++k) {
        const auto bytes = hexTextToBytes(defaulttext::kPatches[k], kPatchImageSize);
        std::copy(bytes.begin(), bytes.end(), d.patchImages[k].begin());
    }
    for (std::size_t kind = 0; kind < 8; ++kind) {
        PatchKind& p = d.catalogue[kind];
        p.level = kLevels[kind];
        // Kinds 0 and 1 share one FAT row and the 4-byte empty block. The other kinds share a
        // second FAT row and their own 320-byte image.
        if (kind < 2) {
            p.fat = {0x06, 0x00, 0x00, 0x04, 0x08, 0x3C, 0xB1};
            p.block.assign(kEmptyPatchBlock.begin(), kEmptyPatchBlock.end());
        } else {
            p.fat = {0x06, 0x00, 0x01, 0x40, 0x07, 0x00, 0xB1};
            p.block.assign(d.patchImages[kind - 2].begin(), d.patchImages[kind - 2].end());
        }
    }

    // 4. Signature and FAT.
    img.setText(fm::kSignature, "PATCH");
    static constexpr std::uint8_t kFat[6] = {0x06, 0x00, 0x00, 0x04, 0x08, 0x3C};
    for (std::size_t i = 0; i < 6; ++i)
        img[fm::kFat + i] = kFat[i];
    // Written after the six FAT bytes, which it covers.
    img[fm::kFatChecksum] = fatChecksum(img);

    // 5. The empty patch block's own checksum.
    const std::size_t start = img.be16(fm::kFatStart);
    const std::size_t length = img.be16(fm::kFatLength);
    // The start and length are read back from the image as just written. The 16-bit sum of the
    // block except its last two bytes is stored in those two bytes.
    img.setBe16(start + length - 2, imageChecksum16(img, start, length - 2));

    // 7. The overlay; 8. the pager ID; 9. the Standby Power LED times at 128 ticks a second.
    std::copy(d.overlay.begin(), d.overlay.end(), img.data() + kOverlayOffset);
    img[fm::kPagerId] = 0x0F;
    img[fm::kPagerIdComplement] = 0xF0;
    img.setBe16(fm::kStandbyLedOn, 0x0040);
    img.setBe16(fm::kStandbyLedOff, 0x01C0);
    return d;
}

}  // namespace

void restoreFixedRanges(CodeplugImage& working, const CodeplugImage& defaults) {
    for (const fm::Range& r : fm::kFixedRanges)
        working.copyRange(defaults, r.first, r.last);
}

const DefaultData& buildDefaultImage() {
    // Built on the first call. Later calls return the same object, which is never modified.
    static const DefaultData data = build();
    return data;
}

}  // namespace halvernp::inline codeplug
