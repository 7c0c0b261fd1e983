#pragma once

#include <functional>
#include <string>
#include <vector>

#include "link/port_names.h"
#include "link/settings_file.h"

namespace halvernp::cli {

// Whether this user can open a serial device, and if not, why.
enum class DeviceAccess {
    Usable,
    NoPermission,  // the device's mode and owner keep this user out
    Busy,          // another program holds the device exclusively
    Locked,        // a lock file names a running program
    NotSerial,     // it opens, but it is no terminal device
    Other,
};

// How this user stands to the group that owns a device.
enum class Membership {
    Member,           // this login session has the group
    MemberNextLogin,  // the group lists the user, but this session began before
    NotMember,
};

struct AccessProbe {
    DeviceAccess access = DeviceAccess::Usable;
    std::string group;  // NoPermission: the device's group
    Membership membership = Membership::NotMember;
    bool groupMayReadWrite = true;  // NoPermission: the mode gives the group read and write
    long lockPid = 0;               // Locked: the program that holds the lock
    std::string detail;             // Other: the system's text
};

// Tries the device as the serial port would open it, without changing it.
using AccessProber = std::function<AccessProbe(const std::string& devicePath)>;

// The prober of this machine: open(2) with O_RDWR | O_NOCTTY | O_NONBLOCK,
// the device's owner group and this user's groups, and the UUCP-style lock
// files ("LCK..ttyUSB0") in the given folders. On Windows an exclusive
// CreateFileA, as the port opens; there are no lock folders.
AccessProber systemAccessProber(std::vector<std::string> lockFolders = {"/var/lock", "/run/lock"});

// One port whose device exists.
struct PortLine {
    PortChoice port;
    bool fromOverrides = false;
    std::string description;
    std::string manufacturer;
    AccessProbe probe;
};

// A listed device that no port maps to, and the free port suggested for it.
struct UnmappedDevice {
    SerialDevice device;
    int suggestedPort = 0;  // 0: every port already has a device
};

struct PortReport {
    std::vector<PortLine> ports;
    std::vector<UnmappedDevice> unmapped;
};

// Whether a device path exists: the file system's answer, and on Windows
// whether the system names a COM device of that number.
using ExistsCheck = std::function<bool(const std::string& path)>;
bool deviceExists(const std::string& path);

// COM1 to COM256 with the devices they map to (overrides first), those whose
// device exists, each probed; then the listed devices that no port reaches.
PortReport buildPortReport(const PortOverrides& overrides, const std::vector<SerialDevice>& listed,
                           const AccessProber& probe, const ExistsCheck& exists = deviceExists);

// The report as `halvernp-cli ports` prints it; overridesFile is the
// HalvernP.ports file that the suggested lines belong in.
std::string formatPortReport(const PortReport& report, const std::string& overridesFile);

}  // namespace halvernp::cli
