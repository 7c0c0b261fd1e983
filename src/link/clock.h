#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace halvernp::inline link {

// Every pause of the pager protocol and every tick it measures goes through a
// clock, so that a test can run a whole transaction in milliseconds and still
// see each pause the link made.
class Clock {
  public:
    virtual ~Clock() = default;

    // A pause the protocol asks for (25 ms after a byte of "SUjV", 500 ms
    // before a write's answer, ...).
    virtual void sleepMs(std::uint32_t ms) = 0;
    // Monotonic milliseconds since an arbitrary start.
    virtual std::uint64_t tickMs() = 0;
    // The same clock in microseconds, to mark the moment a byte was handed
    // to the port.
    virtual std::uint64_t tickUs() { return tickMs() * 1000; }
    // The pause the protocol asks for after a byte, running from the moment
    // sinceUs (a tickUs reading) when the byte was handed to the port: only
    // what is left of it is slept, so the time the port took over the byte
    // is not added on top. By default in whole milliseconds, rounded up.
    virtual void sleepSinceUs(std::uint64_t sinceUs, std::uint32_t ms) {
        const std::uint64_t untilUs = sinceUs + std::uint64_t{ms} * 1000;
        const std::uint64_t nowUs = tickUs();
        if (nowUs < untilUs)
            sleepMs(static_cast<std::uint32_t>((untilUs - nowUs + 999) / 1000));
    }
    // Time a byte port spends blocked waiting for a byte. A real clock simply
    // passes the time; the fake clock advances without counting it as a pause.
    virtual void waitMs(std::uint32_t ms) { sleepMs(ms); }
};

// The steady clock of the machine and a real sleep.
class SystemClock : public Clock {
  public:
    void sleepMs(std::uint32_t ms) override;
    std::uint64_t tickMs() override;
    std::uint64_t tickUs() override;
    void sleepSinceUs(std::uint64_t sinceUs, std::uint32_t ms) override;
};

// Time that moves only when the link pauses or a byte port waits. It keeps
// every pause with the moment it began, a pause after a byte with the moment
// the byte was handed over.
class FakeClock : public Clock {
  public:
    struct Pause {
        std::uint64_t atMs;
        std::uint32_t ms;
    };

    explicit FakeClock(std::uint64_t startMs = 0) : nowMs_(startMs) {}

    void sleepMs(std::uint32_t ms) override {
        pauses_.push_back({nowMs_, ms});
        nowMs_ += ms;
    }
    std::uint64_t tickMs() override { return nowMs_; }
    void sleepSinceUs(std::uint64_t sinceUs, std::uint32_t ms) override {
        const std::uint64_t sinceMs = sinceUs / 1000;
        pauses_.push_back({sinceMs, ms});
        nowMs_ = std::max(nowMs_, sinceMs + ms);
    }
    void waitMs(std::uint32_t ms) override {
        waitedMs_ += ms;
        nowMs_ += ms;
    }

    const std::vector<Pause>& pauses() const { return pauses_; }
    // The lengths of the pauses alone, in order.
    std::vector<std::uint32_t> pauseLengths() const;
    std::uint64_t waitedMs() const { return waitedMs_; }
    void clearPauses() {
        pauses_.clear();
        waitedMs_ = 0;
    }

  private:
    std::uint64_t nowMs_;
    std::uint64_t waitedMs_ = 0;
    std::vector<Pause> pauses_;
};

}  // namespace halvernp::inline link
