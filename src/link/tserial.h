#pragma once

#include <cstdint>
#include <string>

#include "codeplug/userio.h"
#include "link/byteport.h"

namespace halvernp::inline link {

// Caption of the port-busy message.
inline constexpr const char* kPortBusyCaption = "Orvex Programmer";

// The programming cable's serial port: opened exclusively, used synchronously
// one byte at a time. The device itself sits behind a byte port.
class TSerial {
  public:
    // displayName is the port's name as the technician knows it ("COM3"); the
    // device opened is devicePath(), by default the one the name stands for on
    // this platform. Nothing is opened here, and the destructor closes
    // nothing: the owner closes the port first.
    TSerial(std::string displayName, BytePort& port, UserIO& io);

    // Opens the device at the given line settings. stopBits is 1.0, 1.5 or
    // 2.0; anything else opens with one stop bit. A device that cannot be
    // opened shows the port-busy message; a device that refuses the settings
    // gives false without a message (and stays open until closePort).
    bool openPort(std::uint32_t baud, std::uint8_t parity, std::uint8_t byteSize, double stopBits);
    bool closePort();
    bool writeByte(std::uint8_t byte);
    bool readByte(std::uint8_t& byte);
    bool purgePort();

    bool opened() const { return opened_; }
    // Whether the device is open: false once it has hung up (the cable or its
    // USB adapter pulled), though the port was opened.
    bool deviceOpen() const { return port_.isOpen(); }
    // How long a byte may take to arrive or to leave.
    std::uint32_t byteWaitMs() const { return port_.byteWaitMs(); }
    void setByteWaitMs(std::uint32_t ms) { port_.setByteWaitMs(ms); }
    const std::string& name() const { return name_; }
    const std::string& devicePath() const { return devicePath_; }
    void setDevicePath(std::string path) { devicePath_ = std::move(path); }

    // What the technician can do about the last failed open (for example a
    // missing group membership), shown beside the message but never in it;
    // empty after a successful open or when there is nothing to add.
    const std::string& lastOpenHint() const { return lastOpenHint_; }
    OpenError lastOpenError() const { return lastOpenError_; }

    // The message shown when the device cannot be opened.
    static Message portBusyMessage(const std::string& displayName);
    // The message, in place of that one, for a name that is no serial device
    // (a regular file, /dev/null): "\"/tmp/x\" is not a serial device: it
    // is a file."
    static Message notSerialMessage(const std::string& displayName, const std::string& devicePath,
                                    const std::string& whatItIs);
    // The hint for an open that failed for the given reason.
    static std::string openHint(const OpenResult& result, const std::string& devicePath,
                                const std::string& displayName);

  protected:
    BytePort& port() { return port_; }
    UserIO& userIo() { return io_; }

  private:
    std::string name_;
    std::string devicePath_;
    BytePort& port_;
    UserIO& io_;
    bool opened_ = false;
    std::string lastOpenHint_;
    OpenError lastOpenError_ = OpenError::None;
};

}  // namespace halvernp::inline link
