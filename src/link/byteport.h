#pragma once

#include <cstdint>
#include <string>

namespace halvernp::inline link {

// How long one byte may take to arrive or to leave: 5000 ms plus 200 ms per
// byte, and every transfer is one byte.
inline constexpr std::uint32_t kByteWaitMs = 5200;

// Parity codes as the programming cable's driver numbers them.
enum class Parity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits { One, OneAndHalf, Two };

struct LineSettings {
    std::uint32_t baud = 1200;
    Parity parity = Parity::None;
    std::uint8_t dataBits = 8;
    StopBits stopBits = StopBits::One;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// The pager's line: 1200 baud, 8 data bits, no parity, 1 stop bit.
inline constexpr LineSettings kPagerLine{};

// Why an open failed.
enum class OpenError {
    None,
    Busy,              // another program holds the device
    NotFound,          // no such device
    NoPermission,      // the device exists but this user may not open it
    SettingsRejected,  // the device is open but refused the line settings
    NotSerialDevice,   // a regular file, a FIFO, or a device that is no serial port
    Other,
};

struct OpenResult {
    OpenError error = OpenError::None;
    // NoPermission: the group that owns the device; NotSerialDevice: what it
    // is instead ("a file"); Other: the system's text.
    std::string detail;

    bool ok() const { return error == OpenError::None; }
};

// One serial device used one byte at a time. The real port sits on a serial
// driver; the tests put the virtual pager behind it.
class BytePort {
  public:
    virtual ~BytePort() = default;

    // Opens the device for exclusive use and applies the line settings, with
    // DTR and RTS asserted where the device has modem lines. When the device
    // opened but refused the settings, the result says so and the device stays
    // open until close().
    virtual OpenResult open(const std::string& devicePath, const LineSettings& settings) = 0;
    // False when nothing was open.
    virtual bool close() = 0;
    // True when the byte left within the byte wait.
    virtual bool writeByte(std::uint8_t byte) = 0;
    // True when a byte arrived within the byte wait.
    virtual bool readByte(std::uint8_t& byte) = 0;
    // Discards everything waiting in both directions.
    virtual bool purge() = 0;
    // True while a device is open (even one that refused its settings).
    virtual bool isOpen() const = 0;
    // How long readByte and writeByte wait for their byte (kByteWaitMs
    // unless told otherwise).
    virtual std::uint32_t byteWaitMs() const = 0;
    virtual void setByteWaitMs(std::uint32_t ms) = 0;
};

}  // namespace halvernp::inline link
