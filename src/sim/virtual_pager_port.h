#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "link/byteport.h"
#include "link/clock.h"
#include "sim/virtual_pager.h"

namespace halvernp::sim {

// The byte port with the virtual pager at the other end of the cable, in the
// same process. Time is the clock's: with a fake clock every wait moves fake
// time, so a test sees a missing byte cost its full 5.2 s without waiting.
class VirtualPagerPort : public BytePort {
  public:
    VirtualPagerPort(VirtualPager& pager, Clock& clock, std::uint32_t byteWaitMs = kByteWaitMs);

    OpenResult open(const std::string& devicePath, const LineSettings& settings) override;
    bool close() override;
    bool writeByte(std::uint8_t byte) override;
    bool readByte(std::uint8_t& byte) override;
    bool purge() override;
    bool isOpen() const override { return open_; }
    std::uint32_t byteWaitMs() const override { return byteWaitMs_; }
    void setByteWaitMs(std::uint32_t ms) override { byteWaitMs_ = ms; }

    // Opens fail this way from now on (None: they succeed again), as when
    // another program holds the port or the device is missing.
    void failOpens(OpenError error, std::string detail = {});
    // Opens succeed but the device refuses the line settings.
    void rejectSettings(bool reject) { rejectSettings_ = reject; }

    int opens() const { return opens_; }
    const std::string& lastDevicePath() const { return lastPath_; }
    const LineSettings& lastSettings() const { return settings_; }
    // Answer bytes on their way to the host, not yet read.
    std::size_t pending() const { return inbound_.size(); }

  private:
    VirtualPager& pager_;
    Clock& clock_;
    std::uint32_t byteWaitMs_;
    bool open_ = false;
    bool rejectSettings_ = false;
    OpenError openError_ = OpenError::None;
    std::string openDetail_;
    int opens_ = 0;
    std::string lastPath_;
    LineSettings settings_;
    std::deque<TimedByte> inbound_;
};

}  // namespace halvernp::sim
