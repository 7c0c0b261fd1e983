#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "codeplug/image.h"

namespace halvernp::inline codeplug {

inline constexpr std::size_t kPatchImageSize = 320;
inline constexpr std::size_t kOverlaySize = 142;
inline constexpr std::size_t kOverlayOffset = 0x010;

// A patch kind's FAT bytes (0x205-0x20B), its patch block and patch level.
struct PatchKind {
    std::array<std::uint8_t, 7> fat;
    std::vector<std::uint8_t> block;  // 4 bytes for kinds 0 and 1, 320 for 2 to 7
    std::uint8_t level;
};

// Everything the program builds once at start-up and only reads afterwards.
struct DefaultData {
    CodeplugImage image;  // the default image
    std::array<std::uint8_t, kOverlaySize> overlay{};
    std::array<std::array<std::uint8_t, kPatchImageSize>, 6> patchImages{};  // kinds 2 to 7
    std::array<PatchKind, 8> catalogue{};                                    // kinds 0 to 7
};

// Converts 2 x count characters of upper-case hexadecimal text. Characters
// past the end of the text count as '0'.
std::vector<std::uint8_t> hexTextToBytes(std::string_view text, std::size_t count);

// Builds the default image, the start-up overlay, the patch images and the
// FAT catalogue (once; later calls return the same data).
const DefaultData& buildDefaultImage();

// Copies the fixed ranges (0x000-0x003, 0x00C-0x011, 0x027-0x029,
// 0x02B-0x0FD, 0x1BC-0x1E3) of the default image into the working image.
void restoreFixedRanges(CodeplugImage& working, const CodeplugImage& defaults);

// The 4-byte patch block of patch kinds 0 and 1.
inline constexpr std::array<std::uint8_t, 4> kEmptyPatchBlock{0x60, 0x02, 0xFF, 0x9D};

}  // namespace halvernp::inline codeplug
