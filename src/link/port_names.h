#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvernp::inline link {

// Ports are numbered 1 to 256.
inline constexpr int kPortCount = 256;

// The file beside the settings file that names the device of a port, one
// line per port: "COM3=/dev/ttyACM0". Blank lines and lines starting with
// '#' are ignored.
inline constexpr const char* kPortOverridesFileName = "HalvernP.ports";

// "COM1" ... "COM256", index 0 holding port 1.
const std::vector<std::string>& portDisplayNames();
// The Win32 device names: "COM1" ... "COM9", then "\\.\COM10" ... "\\.\COM256".
const std::vector<std::string>& portWin32Paths();

// The display name and Win32 device name of port n; empty outside 1-256.
std::string portDisplayName(int n);
std::string win32DevicePath(int n);

// The port number a name stands for ("COM3", "com3" give 3); 0 when the
// text is not the name of a port 1-256.
int portNumber(std::string_view name);

// True for a full device path given in place of a port name ("/dev/ttyUSB0",
// "/dev/pts/3", "\\.\COM12").
bool isDevicePath(std::string_view text);

// The device port n opens unless the overrides file names another. On
// Windows it is the Win32 name. Elsewhere COMn is /dev/ttyUSB(n-1): the
// programming cables in use are USB serial adapters, so COM1 is the first
// one plugged in; a built-in UART (/dev/ttyS0) or a CDC-ACM cable
// (/dev/ttyACM0) is named in the overrides file. Empty outside 1-256.
std::string platformDevicePath(int n);

// The device a display name stands for without overrides: the platform
// device of a port name, the text itself for a device path, else the text.
std::string defaultDevicePath(const std::string& nameOrPath);

// Per-port device paths read from the overrides file.
class PortOverrides {
  public:
    // Lines that are not "COMn=path" with n in 1-256 are ignored; a later
    // line for the same port wins.
    static PortOverrides parse(std::string_view text);
    // A missing or unreadable file gives no overrides.
    static PortOverrides load(const std::string& filePath);

    std::optional<std::string> devicePath(int n) const;
    void set(int n, std::string path) { paths_[n] = std::move(path); }
    bool empty() const { return paths_.empty(); }

  private:
    std::map<int, std::string> paths_;
};

// The overrides file in the given directory (the settings file's).
std::string portOverridesPath(const std::string& directory);

// A port as the program names and opens it. number is 0 for a device path
// given directly; its display name is then the path itself.
struct PortChoice {
    int number = 0;
    std::string displayName;
    std::string devicePath;
};

// Port n (1-256) with its device after the overrides.
std::optional<PortChoice> portChoice(int n, const PortOverrides& overrides);
// A port name or a device path as typed by the technician.
std::optional<PortChoice> resolvePort(std::string_view nameOrPath, const PortOverrides& overrides);

}  // namespace halvernp::inline link
