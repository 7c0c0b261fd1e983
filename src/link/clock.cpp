#include "link/clock.h"

#include <chrono>
#include <thread>

namespace halvernp {

void SystemClock::sleepMs(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint64_t SystemClock::tickMs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::vector<std::uint32_t> FakeClock::pauseLengths() const {
    std::vector<std::uint32_t> out;
    out.reserve(pauses_.size());
    for (const Pause& p : pauses_)
        out.push_back(p.ms);
    return out;
}

}  // namespace halvernp
