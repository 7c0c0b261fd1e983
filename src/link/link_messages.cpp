/*
 * Builds the texts about serial ports that cannot be opened by joining the given names into fixed
 * sentences. None of the functions keeps state, and each returns a new string.
 */
#include "link/link_messages.h"

#include "link/port_names.h"

namespace halvernp::inline link::linkmsg {

std::string portBusy(const std::string& displayName) {
    return "\"" + displayName + "\" is used by another application now!";
}

std::string notSerialDevice(const std::string& displayName, const std::string& devicePath,
                            const std::string& whatItIs) {
    // For example, "COM3", "/dev/ttyS2" and "a directory" give: "COM3" (/dev/ttyS2) is not a
    // serial device: it is a directory.
    std::string text = "\"" + displayName + "\"";
    // The device is added only when it differs from the display name, so a device named by itself
    // is not said twice.
    if (devicePath != displayName)
        text += " (" + devicePath + ")";
    text += " is not a serial device";
    // An empty whatItIs ends the sentence after "device".
    if (!whatItIs.empty())
        text += ": it is " + whatItIs;
    return text + ".";
}

std::string noPermission(const std::string& devicePath, const std::string& group) {
    return "No permission to open " + devicePath + ": it belongs to the group \"" + group +
           "\". Add your user to that group (sudo usermod -aG " + group +
           " $USER) and log in again.";
}

std::string noSuchComPort(const std::string& displayName) {
    return "There is no serial port " + displayName +
           " on this computer. halvernp-cli ports lists the COM ports there are.";
}

std::string noSuchDevice(const std::string& devicePath) {
    return "There is no device " + devicePath + ".";
}

std::string noDeviceForPort(const std::string& devicePath, const std::string& displayName) {
    // The example line shows the override file's name=device form for this port.
    return "There is no device " + devicePath + " for " + displayName +
           ". Name the cable's device for it in " + kPortOverridesFileName + " beside " +
           "the program, for example " + displayName + "=/dev/ttyACM0.";
}

std::string notOpened(const std::string& devicePath, const std::string& detail) {
    return devicePath + " could not be opened: " + detail;
}

}  // namespace halvernp::inline link::linkmsg
