#include "cli/port_report.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <utility>

#include "files/file_system.h"

namespace halvernp::cli {

namespace {

// ---------------------------------------------------------------------------
// Probing this machine.

std::string groupName(gid_t gid) {
    const group* g = ::getgrgid(gid);
    return g != nullptr ? std::string(g->gr_name) : std::to_string(gid);
}

bool sessionHasGroup(gid_t gid) {
    if (::getegid() == gid)
        return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// The groups /etc/group gives the user, which a new login session will have.
bool userListedInGroup(gid_t gid) {
    const passwd* pw = ::getpwuid(::getuid());
    if (pw == nullptr)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

AccessProbe outcome(DeviceAccess access) {
    AccessProbe probe;
    probe.access = access;
    return probe;
}

AccessProbe permissionProbe(const std::string& devicePath) {
    AccessProbe probe = outcome(DeviceAccess::NoPermission);
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0)
        return probe;
    probe.group = groupName(st.st_gid);
    probe.groupMayReadWrite = (st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IWGRP) != 0;
    if (sessionHasGroup(st.st_gid))
        probe.membership = Membership::Member;
    else if (userListedInGroup(st.st_gid))
        probe.membership = Membership::MemberNextLogin;
    return probe;
}

// The program holding a UUCP-style lock on the device, 0 for none: the lock
// file holds its process id in text; a lock of a program that has ended is
// stale and does not count.
long lockHolder(const std::string& devicePath, const std::vector<std::string>& lockFolders) {
    // Lock files are named by the device, not by a link to it.
    std::error_code unresolved;
    const std::filesystem::path device = std::filesystem::canonical(devicePath, unresolved);
    const std::string name =
        "LCK.." + (unresolved ? std::filesystem::path(devicePath) : device).filename().string();
    for (const std::string& folder : lockFolders) {
        // A lock file holds a process id and a line end, nothing more; any
        // other thing of that name is no lock.
        constexpr std::size_t kLockFileLimit = 128;
        const FileRead lock = readRegularFile(folder + "/" + name, kLockFileLimit);
        std::istringstream in(lock.bytes);
        long pid = 0;
        if (!lock.ok() || !(in >> pid) || pid <= 0)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)
            return pid;
    }
    return 0;
}

AccessProbe probeDevice(const std::string& devicePath,
                        const std::vector<std::string>& lockFolders) {
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return permissionProbe(devicePath);
        if (error == EBUSY)
            return outcome(DeviceAccess::Busy);
        AccessProbe other = outcome(DeviceAccess::Other);
        other.detail = std::strerror(error);
        return other;
    }
    const bool terminal = ::isatty(fd) != 0;
    // The program's own claim on a device: a lock on the device itself,
    // whatever name it was opened by.
    const bool claimed = terminal && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    if (!terminal)
        return outcome(DeviceAccess::NotSerial);
    if (claimed)
        return outcome(DeviceAccess::Busy);
    AccessProbe probe;
    if (const long pid = lockHolder(devicePath, lockFolders); pid != 0) {
        probe.access = DeviceAccess::Locked;
        probe.lockPid = pid;
    }
    return probe;
}

// ---------------------------------------------------------------------------
// Building the report.

// The listed device a port's device is: the same location, or the target of
// a link such as /dev/serial/by-id/...
const SerialDevice* listedAs(const std::string& devicePath,
                             const std::vector<SerialDevice>& listed) {
    const std::string target =
        QFileInfo(QString::fromStdString(devicePath)).canonicalFilePath().toStdString();
    for (const SerialDevice& d : listed)
        if (d.location == devicePath || (!target.empty() && d.location == target))
            return &d;
    return nullptr;
}

// The lowest port that reaches no device and that the overrides leave alone,
// and that has not been suggested already.
int freePort(const PortOverrides& overrides, const ExistsCheck& exists, std::set<int>& taken) {
    for (int n = 1; n <= kPortCount; ++n) {
        if (taken.count(n) != 0 || overrides.devicePath(n) || exists(platformDevicePath(n)))
            continue;
        taken.insert(n);
        return n;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Wording.

struct AccessWording {
    DeviceAccess access;
    const char* text;
};

constexpr AccessWording kAccessWordings[] = {
    {DeviceAccess::Usable, "can be opened"},
    {DeviceAccess::NoPermission, "cannot be opened: permission denied"},
    {DeviceAccess::Busy, "cannot be opened: another program holds it"},
    {DeviceAccess::Locked, "cannot be opened: locked"},
    {DeviceAccess::NotSerial, "cannot be used: it is not a serial device"},
    {DeviceAccess::Other, "cannot be opened"},
};

struct MembershipWording {
    Membership membership;
    const char* text;
};

// After: /dev/ttyUSB0 belongs to the group "dialout", ...
constexpr MembershipWording kMembershipWordings[] = {
    {Membership::Member, "and you are in it, but the device's mode keeps you out"},
    {Membership::MemberNextLogin,
     "and you are in it, but not yet in this login session: log out and in again"},
    {Membership::NotMember,
     "and you are not in it: sudo usermod -aG %G $USER, then log out and in again"},
};

std::string replaced(std::string text, const std::string& mark, const std::string& value) {
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

std::string groupReason(const PortLine& line) {
    const AccessProbe& p = line.probe;
    if (p.group.empty())
        return {};
    std::string reason =
        "; " + line.port.devicePath + " belongs to the group \"" + p.group + "\", ";
    if (!p.groupMayReadWrite)
        return reason + "which may not read and write it either";
    for (const MembershipWording& w : kMembershipWordings)
        if (w.membership == p.membership)
            reason += replaced(w.text, "%G", p.group);
    return reason;
}

std::string accessText(const PortLine& line) {
    std::string text;
    for (const AccessWording& w : kAccessWordings)
        if (w.access == line.probe.access)
            text = w.text;
    switch (line.probe.access) {
        case DeviceAccess::NoPermission:
            return text + groupReason(line);
        case DeviceAccess::Locked:
            return text + " by process " + std::to_string(line.probe.lockPid);
        case DeviceAccess::Other:
            return line.probe.detail.empty() ? text : text + ": " + line.probe.detail;
        case DeviceAccess::Usable:
        case DeviceAccess::Busy:
        case DeviceAccess::NotSerial:
            break;
    }
    return text;
}

// "FT232R USB UART, FTDI"; empty when neither is known.
std::string describedAs(const std::string& description, const std::string& manufacturer) {
    if (description.empty() || manufacturer.empty())
        return description + manufacturer;
    return description + ", " + manufacturer;
}

std::string portLineText(const PortLine& line) {
    std::string about = describedAs(line.description, line.manufacturer);
    if (line.fromOverrides)
        about += std::string(about.empty() ? "" : "; ") + "from " + kPortOverridesFileName;
    return line.port.displayName + "  " + line.port.devicePath +
           (about.empty() ? "" : " (" + about + ")") + ": " + accessText(line) + "\n";
}

std::string unmappedText(const UnmappedDevice& u, const std::string& overridesFile) {
    const std::string about = describedAs(u.device.description, u.device.manufacturer);
    std::string text = "  " + u.device.location + (about.empty() ? "" : " (" + about + ")");
    if (u.suggestedPort == 0)
        return text + ": every port already has a device\n";
    return text + ": add the line " + portDisplayName(u.suggestedPort) + "=" + u.device.location +
           " to " + overridesFile + "\n";
}

}  // namespace

bool deviceExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

AccessProber systemAccessProber(std::vector<std::string> lockFolders) {
    return [folders = std::move(lockFolders)](const std::string& devicePath) {
        return probeDevice(devicePath, folders);
    };
}

PortReport buildPortReport(const PortOverrides& overrides, const std::vector<SerialDevice>& listed,
                           const AccessProber& probe, const ExistsCheck& exists) {
    PortReport report;
    std::set<const SerialDevice*> reached;
    for (int n = 1; n <= kPortCount; ++n) {
        const auto choice = portChoice(n, overrides);
        if (!choice || !exists(choice->devicePath))
            continue;
        PortLine line{
            *choice, overrides.devicePath(n).has_value(), {}, {}, probe(choice->devicePath)};
        if (const SerialDevice* d = listedAs(choice->devicePath, listed)) {
            line.description = d->description;
            line.manufacturer = d->manufacturer;
            reached.insert(d);
        }
        report.ports.push_back(std::move(line));
    }
    std::set<int> suggested;
    for (const SerialDevice& d : listed)
        if (reached.count(&d) == 0)
            report.unmapped.push_back({d, freePort(overrides, exists, suggested)});
    return report;
}

std::string formatPortReport(const PortReport& report, const std::string& overridesFile) {
    std::string text;
    if (report.ports.empty())
        text = "No port COM1 to COM256 maps to a device on this machine.\n";
    for (const PortLine& line : report.ports)
        text += portLineText(line);
    if (!report.unmapped.empty())
        text += "Serial devices that no port maps to:\n";
    for (const UnmappedDevice& u : report.unmapped)
        text += unmappedText(u, overridesFile);
    return text;
}

}  // namespace halvernp::cli
