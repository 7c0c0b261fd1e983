#pragma once

#include <cstdint>

// Firmware versions at which the pager's behaviour changes.
namespace halvernp::inline codeplug::firmware {
inline constexpr std::uint32_t kPatched = 10101;       // takes a patch block; patch levels limited
inline constexpr std::uint32_t kFastLedTicks = 10201;  // counts the Standby LED at 128 ticks/s
inline constexpr std::uint32_t kLedFlashStayOn = 10203;   // knows "LED Flash stay on"
inline constexpr std::uint32_t kTimerIn5s = 10204;        // Out of Range Timer in 5-second units
inline constexpr std::uint32_t kWidePatchLevels = 10205;  // accepts patch levels up to 7
}  // namespace halvernp::inline codeplug::firmware
