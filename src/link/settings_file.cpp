/*
 * Reads and writes the two-line settings file, chooses where it lives, and keeps the port menu's
 * state. At start-up, startupPort loads or creates the settings, builds the menu from them and
 * picks the port to open. A click on a menu item goes through changePort, which validates the
 * port, rewrites the file and moves the check mark. portDevice and portStatusTip match a chosen
 * port against the devices the system lists now, for the status tips.
 */
#include "link/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "files/file_io.h"
#include "files/file_system.h"

namespace halvernp::inline link {

namespace {

constexpr std::string_view kMenuItemPrefix = "UseCOM";

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// One read of the settings file: characters up to and including a line end,
// or kSettingsReadChars of them. CR LF is one line end, as a text-mode read
// sees it.
std::string_view readField(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    // Each read takes at most four characters, counting CR LF as one: from "12345\n7\n" the first
    // read takes "1234" and the second "5\n", so the visible count is 5.
    for (std::size_t taken = 0; pos < text.size() && taken < kSettingsReadChars; ++taken) {
        if (text.substr(pos).starts_with("\r\n")) {
            pos += 2;
            break;
        }
        if (text[pos++] == '\n')
            break;
    }
    return text.substr(start, pos - start);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading blanks, an optional sign, then the digits up to the first
// non-digit; 0 without digits.
int decimalPrefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    int value = 0;
    // Every field has at most four characters, so the value stays below 10,000 and cannot
    // overflow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

bool validPort(int n) {
    return n >= 1 && n <= kPortCount;
}

}  // namespace

AppSettings parseSettings(std::string_view text) {
    std::size_t pos = 0;
    const int port = decimalPrefix(readField(text, pos));
    const int visibleCount = decimalPrefix(readField(text, pos));
    // Only the port is checked; the visible count is passed on as read.
    return {validPort(port) ? port : kDefaultPort, visibleCount};
}

std::string formatSettings(const AppSettings& settings) {
    return std::to_string(settings.port) + "\n" + std::to_string(settings.visiblePortCount) + "\n";
}

std::string settingsFilePath(const std::string& directory) {
    return QDir(qs(directory)).filePath(kSettingsFileName).toStdString();
}

bool settingsFileExists(const std::string& directory) {
    return fileKind(settingsFilePath(directory)) != FileKind::Missing;
}

SettingsLoad loadOrCreateSettings(const std::string& directory) {
    if (settingsFileExists(directory)) {
        // Two lines of at most four characters are all it holds; a longer
        // file (or a device that never ends) is taken as unreadable.
        const FileRead read = readRegularFile(settingsFilePath(directory), kSettingsFileLimit);
        if (!read.ok())
            return {parseSettings({}), false, SettingsResult::failed(SettingsReason::Unreadable)};
        return {parseSettings(read.bytes), false, SettingsResult::success()};
    }
    const AppSettings defaults;
    const SettingsResult saved = saveSettings(directory, defaults);
    // created is true only when writing the defaults succeeded; the defaults are returned either
    // way.
    return {defaults, saved.ok(), saved};
}

SettingsResult saveSettings(const std::string& directory, const AppSettings& settings) {
    const FileResult written =
        writeFileAtomically(settingsFilePath(directory), formatSettings(settings));
    return written.ok ? SettingsResult::success()
                      : SettingsResult::failed(SettingsReason::Unwritable);
}

std::string settingsDirectory(const std::string& programDir) {
    return chooseSettingsDirectory(programDir, userConfigDirectory(), directoryWritable);
}

std::string chooseSettingsDirectory(const std::string& programDir, const std::string& configDir,
                                    const std::function<bool(const std::string&)>& writable) {
    // The program folder is also used when no configuration folder is known, even if it is not
    // writable.
    if (writable(programDir) || configDir.empty())
        return programDir;
    makeFolders(configDir);
    return configDir;
}

bool directoryWritable(const std::string& directory) {
    return folderWritable(directory);
}

std::string userConfigDirectory() {
    // Named here rather than taken from the application's name, so that the
    // window and the command line (another application by name) share one
    // HalvernP.ini and one HalvernP.ports.
    const std::string config = userConfigFolder();
    if (config.empty())
        return {};
    return config + "/halvernp";
}

// ---------------------------------------------------------------------------

PortMenuState::PortMenuState(const AppSettings& settings) {
    // All 256 items always exist; showItems only changes their visibility, and item() relies on
    // item n sitting at index n - 1.
    items_.reserve(kPortCount);
    for (int n = 1; n <= kPortCount; ++n) {
        const std::string number = std::to_string(n);
        items_.push_back({n, std::string(kMenuItemPrefix) + number, "Use COM " + number,
                          n <= 9 ? "Ctrl+" + number : std::string{}, true, n == kDefaultPort});
    }
    showItems(settings.visiblePortCount);
    selectPort(settings.port);
}

void PortMenuState::showItems(int visiblePortCount) {
    visibleCount_ = visiblePortCount;
    for (PortMenuItem& item : items_)
        item.visible = item.port <= visiblePortCount;
}

bool PortMenuState::selectPort(int n) {
    if (!validPort(n))
        return false;
    current_ = n;
    for (PortMenuItem& item : items_)
        item.checked = item.port == n;
    return true;
}

const PortMenuItem* PortMenuState::item(int n) const {
    return validPort(n) ? &items_[static_cast<std::size_t>(n - 1)] : nullptr;
}

int portOfMenuItem(std::string_view itemName) {
    if (!itemName.starts_with(kMenuItemPrefix))
        return 0;
    const std::string_view number = itemName.substr(kMenuItemPrefix.size());
    // Rejects "UseCOM", "UseCOM01" and "UseCOM1a"; the remaining digits are handed to portNumber
    // as "COM" followed by the digits.
    if (number.empty() || number.front() == '0' ||
        number.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    return portNumber("COM" + std::string(number));
}

PortChange changePort(PortMenuState& menu, const std::string& settingsDir,
                      const PortOverrides& overrides, int n) {
    using ChangeResult = Result<PortChangeReason>;
    // The checks run in this order: the port first, then whether the file exists. Only then is the
    // file rewritten, and the check mark moves even if that write failed.
    const std::optional<PortChoice> choice = portChoice(n, overrides);
    if (!choice)
        return {ChangeResult::refused(PortChangeReason::NoSuchPort), std::nullopt};
    if (!settingsFileExists(settingsDir))
        return {ChangeResult::refused(PortChangeReason::SettingsMissing), std::nullopt};
    const SettingsResult saved = saveSettings(settingsDir, {n, menu.visiblePortCount()});
    menu.selectPort(n);
    return {
        saved.ok() ? ChangeResult::success() : ChangeResult::failed(PortChangeReason::Unwritable),
        choice};
}

StartupPort startupPort(const std::string& settingsDir) {
    SettingsLoad load = loadOrCreateSettings(settingsDir);
    PortMenuState menu(load.settings);
    PortOverrides overrides = PortOverrides::load(portOverridesPath(settingsDir));
    // menu.currentPort() is always within 1-256, because selectPort rejects anything else and the
    // default is port 1.
    PortChoice port = *portChoice(menu.currentPort(), overrides);
    return {std::move(load), std::move(menu), std::move(overrides), std::move(port)};
}

// ---------------------------------------------------------------------------

PortDevice portDevice(const PortChoice& port, const std::vector<SerialDevice>& present) {
    PortDevice device{port.devicePath, false, {}};
    // canonicalFilePath follows links and is empty for a file that does not exist, so a
    // /dev/serial/by-id/... link matches the location it points to.
    const std::string target = QFileInfo(qs(port.devicePath)).canonicalFilePath().toStdString();
    for (const SerialDevice& d : present) {
        const bool same = d.location == port.devicePath || d.name == port.devicePath ||
                          (!target.empty() && d.location == target);
        if (same) {
            device.present = true;
            device.description = d.description;
            break;
        }
    }
    // A device the system does not list as a serial port (a pseudo-terminal,
    // a virtual pager's end) is there all the same when its file is.
    const QFileInfo file(qs(port.devicePath));
    // Only absolute paths are tested, so a bare name such as "COM3" is never looked up in the
    // working folder.
    if (!device.present && !port.devicePath.empty() && file.isAbsolute() && file.exists())
        device.present = true;
    return device;
}

std::string portStatusTip(const PortChoice& port, const PortDevice& device) {
    std::string details;
    // The path is shown only when it differs from the port's name.
    if (device.devicePath != port.displayName)
        details = device.devicePath;
    if (device.present && !device.description.empty())
        details += (details.empty() ? "" : ", ") + device.description;
    std::string tip = port.displayName + (details.empty() ? "" : ": " + details);
    return device.present ? tip : tip + " (no device found)";
}

std::string portStatusTip(int n, const PortOverrides& overrides) {
    const std::optional<PortChoice> choice = portChoice(n, overrides);
    if (!choice)
        return {};
    // Asks the system for its current device list on every call.
    return portStatusTip(*choice, portDevice(*choice, presentSerialDevices()));
}

}  // namespace halvernp::inline link
