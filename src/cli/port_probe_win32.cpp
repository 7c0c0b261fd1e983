/*
 * Probes a port on Windows by opening it with no sharing, asking for its comm state and closing it
 * again, so nothing on the device is changed. deviceExists asks the DOS device table about COM
 * names and the file system about any other path. systemAccessProber accepts lock folders only to
 * match the other platform's signature, and ignores them.
 */
#include <windows.h>

#include "cli/port_report.h"
#include "link/port_names.h"
#include "link/win32_serial_line.h"

namespace halvernp::cli {

namespace {

// "COM12" for "\\.\COM12" and "COM3" alike.
std::string dosName(const std::string& devicePath) {
    const std::string prefix = "\\\\.\\";
    return devicePath.starts_with(prefix) ? devicePath.substr(prefix.size()) : devicePath;
}

// Opens the port as the link does (exclusive, open-existing) and lets it go.
AccessProbe probeDevice(const std::string& devicePath) {
    AccessProbe probe;
    const HANDLE handle = CreateFileA(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // With a share mode of 0, a port another program holds fails here, and both errors are
        // reported as Busy. The Windows probe therefore never reports NoPermission or fills in a
        // group.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
            probe.access = DeviceAccess::Busy;
        } else {
            probe.access = DeviceAccess::Other;
            probe.detail = win32ErrorText(error);
        }
        return probe;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // A handle that opens but has no comm state is a device, not a serial port; the handle is
    // closed in either case.
    if (!GetCommState(handle, &dcb))
        probe.access = DeviceAccess::NotSerial;
    CloseHandle(handle);
    return probe;
}

}  // namespace

bool deviceExists(const std::string& path) {
    const std::string name = dosName(path);
    // A path whose name portNumber gives 0 for is checked as a plain file; a COM name such as
    // "COM12" is looked up as a DOS device instead.
    if (portNumber(name) == 0)
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    char target[1024];
    return QueryDosDeviceA(name.c_str(), target, sizeof target) != 0;
}

// The lock folders are dropped here, because Windows has no lock files to read.
AccessProber systemAccessProber(std::vector<std::string>) {
    return [](const std::string& devicePath) { return probeDevice(devicePath); };
}

}  // namespace halvernp::cli
