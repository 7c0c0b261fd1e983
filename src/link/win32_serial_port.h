#pragma once

#include "link/byteport.h"

namespace halvernp::inline link {

// The byte port on a Windows serial port through the Win32 serial calls:
// an exclusive CreateFileA, the driver's time-outs for the per-byte wait,
// the line settings changed in the driver's own DCB, and synchronous
// one-byte ReadFile and WriteFile.
class Win32SerialBytePort : public BytePort {
  public:
    explicit Win32SerialBytePort(std::uint32_t byteWaitMs = kByteWaitMs);
    ~Win32SerialBytePort() override;
    Win32SerialBytePort(const Win32SerialBytePort&) = delete;
    Win32SerialBytePort& operator=(const Win32SerialBytePort&) = delete;

    OpenResult open(const std::string& devicePath, const LineSettings& settings) override;
    bool close() override;
    bool writeByte(std::uint8_t byte) override;
    bool readByte(std::uint8_t& byte) override;
    bool purge() override;
    bool isOpen() const override;
    std::uint32_t byteWaitMs() const override { return byteWaitMs_; }
    void setByteWaitMs(std::uint32_t ms) override;

  private:
    bool applyTimeouts();
    // A call that failed: the driver's error state is cleared so that the
    // next call can go through; a port that no longer answers even that
    // (a USB cable pulled) is closed, so nobody keeps waiting on it.
    void recoverFromFailure();

    void* handle_;
    std::uint32_t byteWaitMs_;
};

}  // namespace halvernp::inline link
