#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "link/byteport.h"
#include "link/clock.h"

namespace halvernp::inline link {

// A byte port that passes everything on to another one and logs it for
// support: every byte in both directions and every open, close and purge,
// one line each, stamped with the seconds since the log began.
//
//        0.000 open /dev/pts/3 1200 8N1: ok
//        0.002 purge
//        0.027 > 53  S
//        0.410 < 06
//        5.612 < nothing received
//
// ">" is a byte sent to the pager, "<" one received from it. A log that can
// no longer be written never disturbs the link; good() tells afterwards.
class TracePort : public BytePort {
  public:
    TracePort(BytePort& inner, Clock& clock, std::ostream& log);

    OpenResult open(const std::string& devicePath, const LineSettings& settings) override;
    bool close() override;
    bool writeByte(std::uint8_t byte) override;
    bool readByte(std::uint8_t& byte) override;
    bool purge() override;
    bool isOpen() const override { return inner_.isOpen(); }
    std::uint32_t byteWaitMs() const override { return inner_.byteWaitMs(); }
    void setByteWaitMs(std::uint32_t ms) override { inner_.setByteWaitMs(ms); }

    // False when a line could not be written to the log.
    bool good() const { return good_; }

    // "1200 8N1", "9600 7E2", "1200 8N1.5".
    static std::string lineText(const LineSettings& settings);

  private:
    void line(const std::string& text);

    BytePort& inner_;
    Clock& clock_;
    std::ostream& log_;
    std::uint64_t startMs_;
    bool good_ = true;
};

}  // namespace halvernp::inline link
