/*
 * Builds the Windows list of serial devices from two sources. First come the entries of the
 * registry's SERIALCOMM map, then any COM names that QueryDosDevice reports and the map lacks.
 * Each entry is named and located through portDisplayName and win32DevicePath.
 */
#include <windows.h>

#include "link/port_names.h"
#include "link/settings_file.h"

namespace halvernp::inline link {

namespace {

// The registry's map of serial devices: "\Device\Serial0" = "COM1".
void addSerialCommMap(std::vector<SerialDevice>& devices) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameLength = sizeof name;
        BYTE data[256];
        // One byte is held back so the string can always be terminated after the data read.
        DWORD dataLength = sizeof data - 1;
        DWORD type = 0;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            break;
        // Only string values can hold a port name; any other type is skipped.
        if (type != REG_SZ)
            continue;
        data[dataLength] = 0;
        const std::string port(reinterpret_cast<const char*>(data));
        const int n = portNumber(port);
        // Names for which portNumber gives 0 are skipped; the registry value's own name becomes
        // the description.
        if (n != 0)
            devices.push_back(
                {portDisplayName(n), win32DevicePath(n), std::string(name, nameLength), {}});
    }
    RegCloseKey(key);
}

bool listed(const std::vector<SerialDevice>& devices, const std::string& name) {
    for (const SerialDevice& d : devices)
        if (d.name == name)
            return true;
    return false;
}

// The COM devices the system names (Wine's mapped ports among them), with
// what each stands for.
void addDosDevices(std::vector<SerialDevice>& devices) {
    // With a null name, QueryDosDeviceA fills the buffer with every device name, each
    // NUL-terminated and the list ending in an extra NUL; it returns 0 on failure.
    std::string names(1 << 16, '\0');
    const DWORD length = QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()));
    if (length == 0)
        return;
    for (std::size_t at = 0; at < length && names[at] != '\0';) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        const int n = portNumber(name);
        // Ports already taken from the registry map are skipped, so those entries and their
        // descriptions win.
        if (n == 0 || listed(devices, portDisplayName(n)))
            continue;
        char target[1024] = {};
        const std::string description =
            QueryDosDeviceA(name.c_str(), target, sizeof target) != 0 ? target : "";
        devices.push_back({portDisplayName(n), win32DevicePath(n), description, {}});
    }
}

}  // namespace

std::vector<SerialDevice> presentSerialDevices() {
    std::vector<SerialDevice> devices;
    addSerialCommMap(devices);
    addDosDevices(devices);
    return devices;
}

}  // namespace halvernp::inline link
