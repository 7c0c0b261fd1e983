#include "link/clock.h"

#include <chrono>
#include <thread>

namespace halvernp::inline link {

void SystemClock::sleepMs(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint64_t SystemClock::tickMs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::uint64_t SystemClock::tickUs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

void SystemClock::sleepSinceUs(std::uint64_t sinceUs, std::uint32_t ms) {
    // The system wakes a sleeper a tenth of a millisecond or so late, and a
    // programming run has a thousand pauses: sleep to just before the end and
    // yield for the rest.
    constexpr std::chrono::microseconds kWakeMargin(300);
    const std::chrono::steady_clock::time_point until(
        std::chrono::microseconds(sinceUs + std::uint64_t{ms} * 1000));
    std::this_thread::sleep_until(until - kWakeMargin);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

std::vector<std::uint32_t> FakeClock::pauseLengths() const {
    std::vector<std::uint32_t> out;
    out.reserve(pauses_.size());
    for (const Pause& p : pauses_)
        out.push_back(p.ms);
    return out;
}

}  // namespace halvernp::inline link
