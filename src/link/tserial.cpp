#include "link/tserial.h"

#include "link/port_names.h"

namespace halvernp {

namespace {

StopBits stopBitsFrom(double stopBits) {
    if (stopBits == 1.5)
        return StopBits::OneAndHalf;
    if (stopBits == 2.0)
        return StopBits::Two;
    return StopBits::One;
}

Parity parityFrom(std::uint8_t code) {
    return code <= static_cast<std::uint8_t>(Parity::Space) ? static_cast<Parity>(code)
                                                            : Parity::None;
}

}  // namespace

TSerial::TSerial(std::string displayName, BytePort& port, UserIO& io)
    : name_(std::move(displayName)), devicePath_(defaultDevicePath(name_)), port_(port), io_(io) {}

Message TSerial::portBusyMessage(const std::string& displayName) {
    return Message{"\"" + displayName + "\" is used by another application now!", kPortBusyCaption,
                   Icon::Error, Buttons::Ok, Answer::Ok};
}

Message TSerial::notSerialMessage(const std::string& displayName, const std::string& devicePath,
                                  const std::string& whatItIs) {
    std::string text = "\"" + displayName + "\"";
    if (devicePath != displayName)
        text += " (" + devicePath + ")";
    text += " is not a serial device";
    if (!whatItIs.empty())
        text += ": it is " + whatItIs;
    return Message{text + ".", kPortBusyCaption, Icon::Error, Buttons::Ok, Answer::Ok};
}

std::string TSerial::openHint(const OpenResult& result, const std::string& devicePath,
                              const std::string& displayName) {
    switch (result.error) {
        case OpenError::NoPermission: {
            const std::string group = result.detail.empty() ? "dialout" : result.detail;
            return "No permission to open " + devicePath + ": it belongs to the group \"" + group +
                   "\". Add your user to that group (sudo usermod -aG " + group +
                   " $USER) and log in again.";
        }
        case OpenError::NotFound:
#ifdef _WIN32
            // Windows names its serial ports itself; there is nothing to map.
            return "There is no serial port " + displayName +
                   " on this computer. halvernp-cli ports lists the COM ports there are.";
#endif
            if (displayName == devicePath)
                return "There is no device " + devicePath + ".";
            return "There is no device " + devicePath + " for " + displayName +
                   ". Name the cable's device for it in " + kPortOverridesFileName + " beside " +
                   "the program, for example " + displayName + "=/dev/ttyACM0.";
        case OpenError::Other:
            return result.detail.empty() ? std::string{}
                                         : devicePath + " could not be opened: " + result.detail;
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
    opened_ = false;

    const LineSettings settings{baud, parityFrom(parity), byteSize, stopBitsFrom(stopBits)};
    const OpenResult result = port_.open(devicePath_, settings);
    lastOpenError_ = result.error;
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

}  // namespace halvernp
