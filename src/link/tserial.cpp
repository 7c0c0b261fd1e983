/*
 * Adapts a byte port to the programming cable's serial port. openPort turns the caller's numeric
 * parity and stop-bit values into LineSettings, opens devicePath_ through the byte port, records
 * the open's error and a hint for the technician, and shows a message for every failure except
 * rejected settings. The byte, purge and close calls pass straight to the byte port. opened_
 * tracks only a successful open, while deviceOpen asks the port itself.
 */
#include "link/tserial.h"

#include "link/link_messages.h"
#include "link/port_names.h"

namespace halvernp::inline link {

namespace {

// Compares exactly: 1.5 and 2.0 are exactly representable doubles, so the accepted values match,
// and any other value such as 1.25 gives one stop bit.
StopBits stopBitsFrom(double stopBits) {
    if (stopBits == 1.5)
        return StopBits::OneAndHalf;
    if (stopBits == 2.0)
        return StopBits::Two;
    return StopBits::One;
}

// A code past Parity::Space names no parity setting and falls back to Parity::None.
Parity parityFrom(std::uint8_t code) {
    return code <= static_cast<std::uint8_t>(Parity::Space) ? static_cast<Parity>(code)
                                                            : Parity::None;
}

}  // namespace

TSerial::TSerial(std::string displayName, BytePort& port, UserIO& io)
    : name_(std::move(displayName)), devicePath_(defaultDevicePath(name_)), port_(port), io_(io) {}

Message TSerial::portBusyMessage(const std::string& displayName) {
    return Message{linkmsg::portBusy(displayName), kPortBusyCaption, Icon::Error, Buttons::Ok,
                   Answer::Ok};
}

Message TSerial::notSerialMessage(const std::string& displayName, const std::string& devicePath,
                                  const std::string& whatItIs) {
    return Message{linkmsg::notSerialDevice(displayName, devicePath, whatItIs), kPortBusyCaption,
                   Icon::Error, Buttons::Ok, Answer::Ok};
}

std::string TSerial::openHint(const OpenResult& result, const std::string& devicePath,
                              const std::string& displayName) {
    switch (result.error) {
        case OpenError::NoPermission: {
            const std::string group = result.detail.empty() ? "dialout" : result.detail;
            return linkmsg::noPermission(devicePath, group);
        }
        case OpenError::NotFound:
#ifdef _WIN32
            // Windows names its serial ports itself; there is nothing to map.
            return linkmsg::noSuchComPort(displayName);
#endif
            // When the technician gave the device path itself, there is no port name to explain;
            // otherwise the message says which device the port name was mapped to.
            if (displayName == devicePath)
                return linkmsg::noSuchDevice(devicePath);
            return linkmsg::noDeviceForPort(devicePath, displayName);
        case OpenError::Other:
            return result.detail.empty() ? std::string{}
                                         : linkmsg::notOpened(devicePath, result.detail);
        case OpenError::None:
        case OpenError::Busy:
        case OpenError::SettingsRejected:
        case OpenError::NotSerialDevice:  // its own message says it
            break;
    }
    return {};
}

bool TSerial::openPort(std::uint32_t baud, std::uint8_t parity, std::uint8_t byteSize,
                       double stopBits) {
    // A device still held from an open whose settings were refused is let go
    // first, so it never blocks its own reopening.
    if (port_.isOpen())
        port_.close();
    // Cleared before the attempt so that a failed open never leaves an earlier success reported.
    opened_ = false;

    const LineSettings settings{baud, parityFrom(parity), byteSize, stopBitsFrom(stopBits)};
    const OpenResult result = port_.open(devicePath_, settings);
    lastOpenError_ = result.error;
    // Overwritten on every attempt; a successful open gives OpenError::None, whose hint is empty.
    lastOpenHint_ = openHint(result, devicePath_, name_);
    if (result.ok()) {
        opened_ = true;
        return true;
    }
    if (result.error == OpenError::NotSerialDevice)
        io_.show(notSerialMessage(name_, devicePath_, result.detail));
    else if (result.error != OpenError::SettingsRejected)
        io_.show(portBusyMessage(name_));
    return false;
}

// When the byte port reports a failed close, opened_ keeps its value.
bool TSerial::closePort() {
    if (!port_.close())
        return false;
    opened_ = false;
    return true;
}

bool TSerial::writeByte(std::uint8_t byte) {
    return port_.writeByte(byte);
}

bool TSerial::readByte(std::uint8_t& byte) {
    return port_.readByte(byte);
}

bool TSerial::purgePort() {
    return port_.purge();
}

}  // namespace halvernp::inline link
