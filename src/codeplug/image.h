#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvernp::inline codeplug {

// The pager's 2048-byte EEPROM as the program holds it. Every offset is an
// EEPROM address; multi-byte numbers are stored high byte first. Accessors
// that would run past the end read zeros and write nothing, so no caller can
// step outside the image whatever offset it computes.
class CodeplugImage {
  public:
    static constexpr std::size_t kSize = 2048;

    CodeplugImage() { bytes_.fill(0); }

    std::uint8_t& operator[](std::size_t offset) { return bytes_[offset]; }
    std::uint8_t operator[](std::size_t offset) const { return bytes_[offset]; }

    std::uint8_t byte(std::size_t offset) const { return offset < kSize ? bytes_[offset] : 0; }
    void setByte(std::size_t offset, std::uint8_t value) {
        if (offset < kSize)
            bytes_[offset] = value;
    }

    bool bit(std::size_t offset, std::uint8_t mask) const { return (byte(offset) & mask) != 0; }
    void setBits(std::size_t offset, std::uint8_t mask, bool on) {
        if (offset < kSize)
            bytes_[offset] = on ? (bytes_[offset] | mask) : (bytes_[offset] & ~mask);
    }
    // Replace the bits under mask with value (already shifted into place).
    void setField(std::size_t offset, std::uint8_t mask, std::uint8_t value) {
        if (offset < kSize)
            bytes_[offset] = static_cast<std::uint8_t>((bytes_[offset] & ~mask) | (value & mask));
    }

    std::uint16_t be16(std::size_t offset) const {
        return static_cast<std::uint16_t>(byte(offset) << 8 | byte(offset + 1));
    }
    void setBe16(std::size_t offset, std::uint16_t value) {
        setByte(offset, static_cast<std::uint8_t>(value >> 8));
        setByte(offset + 1, static_cast<std::uint8_t>(value));
    }
    std::uint32_t be24(std::size_t offset) const {
        return static_cast<std::uint32_t>(byte(offset)) << 16 |
               static_cast<std::uint32_t>(byte(offset + 1)) << 8 | byte(offset + 2);
    }
    void setBe24(std::size_t offset, std::uint32_t value) {
        setByte(offset, static_cast<std::uint8_t>(value >> 16));
        setByte(offset + 1, static_cast<std::uint8_t>(value >> 8));
        setByte(offset + 2, static_cast<std::uint8_t>(value));
    }

    // Characters [offset, offset + count) as text (bytes taken as they are).
    std::string text(std::size_t offset, std::size_t count) const;
    void setText(std::size_t offset, std::string_view text);

    // Copies [first, last] (inclusive) from another image.
    void copyRange(const CodeplugImage& from, std::size_t first, std::size_t last);

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }

    friend bool operator==(const CodeplugImage&, const CodeplugImage&) = default;

  private:
    std::array<std::uint8_t, kSize> bytes_;
};

// One's complement of the low 16 bits of the plain sum of count bytes from
// first. Bytes beyond the image count as absent (the sum stops at the end).
std::uint16_t imageChecksum16(const CodeplugImage& image, std::size_t first, std::size_t count);

// The patch block the FAT (0x205-0x208) names: its start and its length
// including the checksum. Nothing when the block does not lie inside the
// image or is too short to hold its patch level and checksum.
struct PatchBlock {
    std::size_t start;
    std::size_t length;
};
std::optional<PatchBlock> patchBlockOf(const CodeplugImage& image);

// One's complement of the low 8 bits of the sum of the six FAT bytes
// 0x205-0x20A.
std::uint8_t fatChecksum(const CodeplugImage& image);

// Six decimal digits as packed BCD, most significant pair first.
void writeBcdVersion(CodeplugImage& image, std::size_t offset, std::uint32_t version);

}  // namespace halvernp::inline codeplug
