#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug/outcome.h"
#include "link/port_names.h"

namespace halvernp::inline link {

// The settings file remembers the serial port: two lines, the current port
// (1-256) and how many items of the port menu are shown. Each line is the
// number and a line end ("\n"); nothing else is written.
inline constexpr const char* kSettingsFileName = "HalvernP.ini";
inline constexpr int kDefaultPort = 1;
inline constexpr int kDefaultVisiblePortCount = 16;
// Each line is read with at most this many characters, its line end
// included; the rest of a longer line is what the next read gets.
inline constexpr std::size_t kSettingsReadChars = 4;
// No settings file written by hand comes near this size.
inline constexpr std::size_t kSettingsFileLimit = 64 * 1024;

struct AppSettings {
    int port = kDefaultPort;
    // Carried over as read, never changed by the program: 0 or less shows no
    // port item, more than 256 shows all of them.
    int visiblePortCount = kDefaultVisiblePortCount;

    bool operator==(const AppSettings&) const = default;
};

// The settings a file's text holds. Each of the two reads takes characters
// up to and including a line end (LF, or CR LF counted as one), or 4
// characters, whichever comes first; its number is the decimal prefix after
// leading blanks and an optional sign, 0 without digits (so an empty or
// missing line gives 0). A port outside 1-256 has no menu item to check and
// falls back to port 1.
AppSettings parseSettings(std::string_view text);
// "3\n16\n".
std::string formatSettings(const AppSettings& settings);

enum class SettingsReason {
    None,
    Unreadable,  // the file exists but cannot be read: the values are those of an empty file
    Unwritable,  // the file cannot be created or rewritten
};
using SettingsResult = Result<SettingsReason>;

// The settings file in a directory.
std::string settingsFilePath(const std::string& directory);
bool settingsFileExists(const std::string& directory);

struct SettingsLoad {
    AppSettings settings;
    bool created = false;  // the file was missing and has been written with the defaults
    SettingsResult result;
};

// Start-up: reads the file, or creates it with "1" and "16" when it is
// missing. Whatever fails, the settings returned are the ones to use.
SettingsLoad loadOrCreateSettings(const std::string& directory);
// Rewrites the whole file.
SettingsResult saveSettings(const std::string& directory, const AppSettings& settings);

// Where the settings file lives: beside the program when that folder is
// writable, otherwise in the user's configuration folder, created if needed.
std::string settingsDirectory(const std::string& programDir);
// The same choice with the writability test and the configuration folder
// given; the configuration folder is created when it is chosen.
std::string chooseSettingsDirectory(const std::string& programDir, const std::string& configDir,
                                    const std::function<bool(const std::string&)>& writable);
// An existing folder the user may create files in.
bool directoryWritable(const std::string& directory);
// halvernp in the user's configuration folder: ~/.config/halvernp, and on
// Windows the roaming application data folder, which follows the user from
// computer to computer.
std::string userConfigDirectory();

// ---------------------------------------------------------------------------
// The Setup menu: 256 items "UseCOM1" ... "UseCOM256", captions "Use COM 1"
// ... "Use COM 256", shortcuts Ctrl+1 ... Ctrl+9 on the first nine.

struct PortMenuItem {
    int port = 0;
    std::string name;
    std::string caption;
    std::string shortcut;  // in QKeySequence's portable text form; empty past port 9
    bool visible = true;
    bool checked = false;
};

class PortMenuState {
  public:
    // Items 1 to visiblePortCount shown, the settings' port checked.
    explicit PortMenuState(const AppSettings& settings = {});

    // Shows items 1 to count and hides the others.
    void showItems(int visiblePortCount);
    // Moves the check mark to item n; false (and nothing changes) outside 1-256.
    bool selectPort(int n);

    int currentPort() const { return current_; }
    int visiblePortCount() const { return visibleCount_; }
    // What the settings file holds for this menu.
    AppSettings settings() const { return {current_, visibleCount_}; }

    const std::vector<PortMenuItem>& items() const { return items_; }
    // Item n (1-256), or nullptr.
    const PortMenuItem* item(int n) const;

  private:
    std::vector<PortMenuItem> items_;
    int current_ = kDefaultPort;
    int visibleCount_ = kDefaultVisiblePortCount;
};

// The port an item's name stands for: "UseCOM12" gives 12; 0 for any other
// text.
int portOfMenuItem(std::string_view itemName);

enum class PortChangeReason {
    None,
    NoSuchPort,       // not 1-256: nothing changes
    SettingsMissing,  // the settings file has gone: a port item does nothing
    Unwritable,       // the port is switched but the file could not be rewritten
};

struct PortChange {
    Result<PortChangeReason> result;
    // The port to open, set whenever the port was switched (also when the
    // file could not be rewritten): close the link and open this one.
    std::optional<PortChoice> port;
};

// A port menu item clicked: rewrites the settings file with port n and the
// menu's visible count, moves the check mark and names the port to open.
// Choosing the current port again does the same.
PortChange changePort(PortMenuState& menu, const std::string& settingsDir,
                      const PortOverrides& overrides, int n);

// What the window needs when it is first shown: the settings read or
// created, the port menu set from them, the overrides file beside the
// settings file, and the port to open.
struct StartupPort {
    SettingsLoad load;
    PortMenuState menu;
    PortOverrides overrides;
    PortChoice port;
};
StartupPort startupPort(const std::string& settingsDir);

// ---------------------------------------------------------------------------
// The device behind a port, for the port items' status tips.

// A serial device the system reports as present.
struct SerialDevice {
    std::string name;          // "ttyUSB0", "COM3"
    std::string location;      // "/dev/ttyUSB0", "\\.\COM3"
    std::string description;   // "FT232R USB UART"; may be empty
    std::string manufacturer;  // "FTDI"; may be empty
};
// The serial devices the system lists now: QSerialPortInfo's list, and on
// Windows the registry's SERIALCOMM map with the COM devices the system
// names.
std::vector<SerialDevice> presentSerialDevices();

struct PortDevice {
    std::string devicePath;
    bool present = false;
    std::string description;  // empty when absent or undescribed
};
// The port's device and whether one of the present devices is it (by its
// location, its name, or the target of a link such as /dev/serial/by-id/...),
// or its file exists though the system lists no serial port there (a
// pseudo-terminal).
PortDevice portDevice(const PortChoice& port, const std::vector<SerialDevice>& present);
// "COM3: /dev/ttyUSB2, FT232R USB UART", "COM3: /dev/ttyUSB2 (no device found)";
// the path is left out where it is the port's own name ("COM3").
std::string portStatusTip(const PortChoice& port, const PortDevice& device);
// The status tip of port n as the system stands now; empty outside 1-256.
std::string portStatusTip(int n, const PortOverrides& overrides);

}  // namespace halvernp::inline link
