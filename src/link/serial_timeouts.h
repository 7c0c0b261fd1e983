#pragma once

#include <cstdint>

namespace halvernp::inline link {

// The five time-outs of a serial driver that counts in milliseconds (the
// Win32 COMMTIMEOUTS). A one-byte read or write gives up after the constant
// plus one multiplier; the interval time-out never comes into play for a
// single byte.
struct SerialTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readMultiplier = 0;
    std::uint32_t readConstant = 0;
    std::uint32_t writeMultiplier = 0;
    std::uint32_t writeConstant = 0;

    friend bool operator==(const SerialTimeouts&, const SerialTimeouts&) = default;
};

// The time-outs for a per-byte wait: 1000, 200, 5000, 200 and 5000 ms for
// the pager's 5.2 s, and for a shorter wait the same 200 ms per byte with a
// constant that makes up the rest (no multiplier below 200 ms).
constexpr SerialTimeouts serialTimeoutsFor(std::uint32_t byteWaitMs) {
    constexpr std::uint32_t kInterval = 1000;
    constexpr std::uint32_t kPerByte = 200;
    const std::uint32_t perByte = byteWaitMs >= kPerByte ? kPerByte : 0;
    const std::uint32_t constant = byteWaitMs - perByte;
    return {kInterval, perByte, constant, perByte, constant};
}

}  // namespace halvernp::inline link
