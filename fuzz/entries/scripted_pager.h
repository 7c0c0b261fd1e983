#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codeplug/userio.h"
#include "link/byteport.h"
#include "link/clock.h"

namespace halvernp::fuzz {

// A pager that answers from a script: every byte the program reads is the
// next byte of the script, whatever the program sent. A script that has run
// out is a pager gone quiet: each read then waits its full byte time on the
// clock and fails.
class ScriptedPagerPort : public BytePort {
  public:
    ScriptedPagerPort(std::span<const std::uint8_t> script, Clock& clock)
        : script_(script), clock_(clock) {}

    OpenResult open(const std::string&, const LineSettings&) override {
        open_ = true;
        return {};
    }
    bool close() override {
        const bool was = open_;
        open_ = false;
        return was;
    }
    bool writeByte(std::uint8_t) override { return open_; }
    bool readByte(std::uint8_t& byte) override;
    bool purge() override { return open_; }
    bool isOpen() const override { return open_; }
    std::uint32_t byteWaitMs() const override { return byteWaitMs_; }
    void setByteWaitMs(std::uint32_t ms) override { byteWaitMs_ = ms; }

    // Another run: the new script from its start, the port closed.
    void reset(std::span<const std::uint8_t> script) {
        script_ = script;
        next_ = 0;
        open_ = false;
    }
    bool exhausted() const { return next_ >= script_.size(); }

  private:
    std::span<const std::uint8_t> script_;
    Clock& clock_;
    std::size_t next_ = 0;
    bool open_ = false;
    std::uint32_t byteWaitMs_ = kByteWaitMs;
};

// The technician at the message boxes of a scripted run: Retry while the
// pager still has something to say (a bounded number of times), Yes to every
// question, OK to everything else.
class ScriptedTechnician : public UserIO {
  public:
    explicit ScriptedTechnician(const ScriptedPagerPort* port = nullptr) : port_(port) {}
    Answer show(const Message& message) override;

  private:
    static constexpr int kMaxRetries = 64;
    const ScriptedPagerPort* port_;
    int retries_ = 0;
};

}  // namespace halvernp::fuzz
