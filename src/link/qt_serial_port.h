#pragma once

#include <memory>

#include "link/byteport.h"
#include "link/device_claim.h"

class QSerialPort;

namespace halvernp::inline link {

// The byte port on a real serial device through QSerialPort. Reads and
// writes are blocking with a per-byte wait (5.2 s unless told otherwise) and
// need no running event loop.
class QtSerialBytePort : public BytePort {
  public:
    explicit QtSerialBytePort(std::uint32_t byteWaitMs = kByteWaitMs);
    ~QtSerialBytePort() override;
    QtSerialBytePort(const QtSerialBytePort&) = delete;
    QtSerialBytePort& operator=(const QtSerialBytePort&) = delete;

    OpenResult open(const std::string& devicePath, const LineSettings& settings) override;
    bool close() override;
    bool writeByte(std::uint8_t byte) override;
    bool readByte(std::uint8_t& byte) override;
    bool purge() override;
    bool isOpen() const override;
    std::uint32_t byteWaitMs() const override { return byteWaitMs_; }
    void setByteWaitMs(std::uint32_t ms) override { byteWaitMs_ = ms; }

  private:
    // A device that went away (cable unplugged) or fails its I/O is closed,
    // so that nobody keeps waiting on it; the next open finds it again.
    void closeOnFatalError();
    void closeDevice();

    // Held while the port is open: other programs, and this one under
    // another name of the device, are kept off it.
    DeviceClaim claim_;
    std::unique_ptr<QSerialPort> port_;
    std::uint32_t byteWaitMs_;
};

}  // namespace halvernp::inline link
