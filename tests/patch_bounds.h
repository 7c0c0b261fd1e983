#pragma once

#include <cstdint>
#include <vector>

namespace halvernp::test {

// Patch blocks a FAT may name, at the bounds the readers of a FAT keep: a
// block of its level and checksum alone, and one that ends on the last byte
// of the EEPROM, are sound; one byte less or further is bad FAT data.
struct PatchBounds {
    std::uint16_t start;
    std::uint16_t length;
    bool sound;
};

inline const std::vector<PatchBounds> kPatchBounds = {
    {0x0600, 3, true},  {0x0600, 2, false}, {0x07FC, 4, true},
    {0x07FD, 4, false}, {0x07FD, 3, true},  {0x07FC, 5, false},
};

}  // namespace halvernp::test
