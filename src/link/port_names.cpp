/*
 * Maps port numbers 1-256 to display names, Win32 device names and platform device paths, and
 * reads the per-port overrides file. Both name tables are built once, on first use, and shared by
 * every later lookup. portNumber is the single parser behind resolvePort, defaultDevicePath and
 * the overrides file, so each of them accepts a port name in any letter case with blanks around
 * it. A device named in the overrides replaces the platform device of that port.
 */
#include "link/port_names.h"

#include "files/file_system.h"

namespace halvernp::inline link {

namespace {

std::vector<std::string> buildDisplayNames() {
    std::vector<std::string> names;
    names.reserve(kPortCount);
    for (int n = 1; n <= kPortCount; ++n)
        names.push_back("COM" + std::to_string(n));
    return names;
}

std::vector<std::string> buildWin32Paths() {
    std::vector<std::string> paths;
    paths.reserve(kPortCount);
    for (int n = 1; n <= kPortCount; ++n)
        paths.push_back(n <= 9 ? "COM" + std::to_string(n) : "\\\\.\\COM" + std::to_string(n));
    return paths;
}

bool validPort(int n) {
    return n >= 1 && n <= kPortCount;
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

const std::vector<std::string>& portDisplayNames() {
    // A function-local static is built once, on the first call; later calls return the same
    // vector.
    static const std::vector<std::string> names = buildDisplayNames();
    return names;
}

const std::vector<std::string>& portWin32Paths() {
    static const std::vector<std::string> paths = buildWin32Paths();
    return paths;
}

std::string portDisplayName(int n) {
    return validPort(n) ? portDisplayNames()[static_cast<std::size_t>(n - 1)] : std::string{};
}

std::string win32DevicePath(int n) {
    return validPort(n) ? portWin32Paths()[static_cast<std::size_t>(n - 1)] : std::string{};
}

int portNumber(std::string_view name) {
    name = trimmed(name);
    // Four to six characters is "COM" plus one to three digits. "COM0" and "COM257" pass this
    // length check and are rejected by validPort at the end.
    if (name.size() < 4 || name.size() > 6)
        return 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // Clearing bit 0x20 turns an ASCII lower-case letter into its upper-case form, so "com3"
        // and "Com3" match too.
        const char upper = static_cast<char>(name[i] & ~0x20);
        if (upper != "COM"[i])
            return 0;
    }
    int n = 0;
    for (char c : name.substr(3)) {
        if (c < '0' || c > '9')
            return 0;
        // Three digits at most keep n below 1000. Leading zeros are accepted, so "COM007" gives 7.
        n = n * 10 + (c - '0');
    }
    return validPort(n) ? n : 0;
}

bool isDevicePath(std::string_view text) {
    // Only an absolute path counts; a bare "ttyUSB0" is neither a device path nor a port name.
    return text.starts_with('/') || text.starts_with("\\\\.\\");
}

std::string platformDevicePath(int n) {
    if (!validPort(n))
        return {};
#ifdef _WIN32
    return win32DevicePath(n);
#else
    return "/dev/ttyUSB" + std::to_string(n - 1);
#endif
}

std::string defaultDevicePath(const std::string& nameOrPath) {
    const int n = portNumber(nameOrPath);
    return n != 0 ? platformDevicePath(n) : nameOrPath;
}

PortOverrides PortOverrides::parse(std::string_view text) {
    PortOverrides overrides;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // A last line with no newline empties text and ends the loop. A trailing '\r' is removed
        // by trimmed.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const int n = portNumber(trimmed(line.substr(0, eq)));
        const std::string_view path = trimmed(line.substr(eq + 1));
        if (n == 0 || path.empty())
            continue;
        overrides.set(n, std::string(path));
    }
    return overrides;
}

PortOverrides PortOverrides::load(const std::string& filePath) {
    // 256 lines of a port and a device path; anything larger is not one.
    constexpr std::size_t kLimit = 256 * 1024;
    const FileRead read = readRegularFile(filePath, kLimit);
    return read.ok() ? parse(read.bytes) : PortOverrides{};
}

std::optional<std::string> PortOverrides::devicePath(int n) const {
    const auto it = paths_.find(n);
    if (it == paths_.end())
        return std::nullopt;
    return it->second;
}

std::string portOverridesPath(const std::string& directory) {
    if (directory.empty())
        return kPortOverridesFileName;
    const char last = directory.back();
    // A separator is added only when the directory does not already end in one; an empty directory
    // gives the bare file name.
    return directory + (last == '/' || last == '\\' ? "" : "/") + kPortOverridesFileName;
}

std::optional<PortChoice> portChoice(int n, const PortOverrides& overrides) {
    if (!validPort(n))
        return std::nullopt;
    return PortChoice{n, portDisplayName(n),
                      overrides.devicePath(n).value_or(platformDevicePath(n))};
}

std::optional<PortChoice> resolvePort(std::string_view nameOrPath, const PortOverrides& overrides) {
    const std::string_view text = trimmed(nameOrPath);
    // A port name is tried before a device path. Text that is neither, such as "ttyUSB0", gives
    // nothing.
    if (const int n = portNumber(text); n != 0)
        return portChoice(n, overrides);
    if (isDevicePath(text))
        return PortChoice{0, std::string(text), std::string(text)};
    return std::nullopt;
}

}  // namespace halvernp::inline link
