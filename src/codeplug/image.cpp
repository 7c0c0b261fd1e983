/*
 * Implements the text, copy, checksum, patch-block and BCD helpers for the EEPROM image. Text
 * reads and writes go through byte and setByte, so offsets past the end read zeros and drop
 * writes. The checksum loops read the array directly but stop at the image end or at the FAT
 * checksum byte.
 */
#include "codeplug/image.h"

#include "codeplug/fieldmap.h"

namespace halvernp::inline codeplug {

std::string CodeplugImage::text(std::size_t offset, std::size_t count) const {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(static_cast<char>(byte(offset + i)));
    return out;
}

void CodeplugImage::setText(std::size_t offset, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        setByte(offset + i, static_cast<std::uint8_t>(text[i]));
}

void CodeplugImage::copyRange(const CodeplugImage& from, std::size_t first, std::size_t last) {
    // last is inclusive and clamped to the image, so last = 5000 copies through 2047; first > last
    // copies nothing.
    for (std::size_t i = first; i <= last && i < kSize; ++i)
        bytes_[i] = from.bytes_[i];
}

std::uint16_t imageChecksum16(const CodeplugImage& image, std::size_t first, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t i = first; i < first + count && i < CodeplugImage::kSize; ++i)
        sum += image[i];
    // The sum is kept in 32 bits and only its low 16 bits are complemented, so a sum of 0x1234
    // gives 0xEDCB.
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

std::optional<PatchBlock> patchBlockOf(const CodeplugImage& image) {
    const std::size_t start = image.be16(fieldmap::kFatStart);
    const std::size_t length = image.be16(fieldmap::kFatLength);
    // A block may end exactly at kSize, since start + length == 2048 passes.
    if (length < 3 || start + length > CodeplugImage::kSize)
        return std::nullopt;
    return PatchBlock{start, length};
}

std::uint8_t fatChecksum(const CodeplugImage& image) {
    unsigned sum = 0;
    for (std::size_t i = fieldmap::kFat; i < fieldmap::kFatChecksum; ++i)
        sum += image[i];
    return static_cast<std::uint8_t>(~sum & 0xFF);
}

void writeBcdVersion(CodeplugImage& image, std::size_t offset, std::uint32_t version) {
    version %= 1000000;
    // 123456 gives the pairs 12, 34 and 56, stored as 0x12 0x34 0x56; 1234567 keeps only 234567.
    const std::uint32_t pairs[3] = {version / 10000, version / 100 % 100, version % 100};
    for (int i = 0; i < 3; ++i)
        image.setByte(offset + static_cast<std::size_t>(i),
                      static_cast<std::uint8_t>(pairs[i] / 10 << 4 | pairs[i] % 10));
}

}  // namespace halvernp::inline codeplug
