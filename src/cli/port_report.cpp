/*
 * Builds and words the report that `ports` prints. buildPortReport walks ports 1 to kPortCount and
 * keeps those whose chosen device exists. It probes each one and matches it to a listed serial
 * device by path or by canonical link target. Listed devices that no port matched become unmapped,
 * and each gets the lowest free port not yet suggested. formatPortReport turns the result into one
 * line per port with its access wording and reasons, then the unmapped devices with the overrides
 * line to add. Probing and existence come in as functions, so the report can be built without real
 * devices.
 */
#include "cli/port_report.h"

#include <QFileInfo>
#include <set>
#include <utility>

namespace halvernp::cli {

namespace {

// ---------------------------------------------------------------------------
// Building the report.

// The listed device a port's device is: the same location, or the target of
// a link such as /dev/serial/by-id/...
const SerialDevice* listedAs(const std::string& devicePath,
                             const std::vector<SerialDevice>& listed) {
    // canonicalFilePath is empty for a path that does not exist, so an empty target is never
    // compared, and it cannot match a listed device with an empty location.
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
        // taken is shared across calls, so each unmapped device gets a different port. For
        // example, with devices at ports 1 and 2 and no overrides, the first unmapped device is
        // offered 3 and the next 4. A port the overrides name is skipped even when its device is
        // missing.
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

// Each of the six DeviceAccess values has exactly one entry, found by a linear scan in accessText.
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
    // The search resumes after the inserted value, so a value that itself contains the mark is not
    // replaced again and the loop ends.
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

std::string groupReason(const PortLine& line) {
    const AccessProbe& p = line.probe;
    // With no group known, no reason is added and the line ends at the access wording.
    if (p.group.empty())
        return {};
    std::string reason =
        "; " + line.port.devicePath + " belongs to the group \"" + p.group + "\", ";
    // If the mode does not give the group both read and write, membership would not help, so the
    // membership wording is skipped. Example: "; /dev/ttyUSB0 belongs to the group "dialout",
    // which may not read and write it either".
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
    // Only NoPermission, Locked and Other add anything to the base wording. For example, Locked
    // with lockPid 1234 reads "cannot be opened: locked by process 1234".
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
    // When either part is empty, the sum is the other part or nothing; the comma appears only when
    // both are known.
    if (description.empty() || manufacturer.empty())
        return description + manufacturer;
    return description + ", " + manufacturer;
}

std::string portLineText(const PortLine& line) {
    std::string about = describedAs(line.description, line.manufacturer);
    // The "; " separator is added only when a description already precedes the overrides note.
    if (line.fromOverrides)
        about += std::string(about.empty() ? "" : "; ") + "from " + kPortOverridesFileName;
    // The line has the form "NAME  PATH (ABOUT): ACCESS"; the parentheses are dropped when there
    // is nothing to say about the device.
    return line.port.displayName + "  " + line.port.devicePath +
           (about.empty() ? "" : " (" + about + ")") + ": " + accessText(line) + "\n";
}

std::string unmappedText(const UnmappedDevice& u, const std::string& overridesFile) {
    const std::string about = describedAs(u.device.description, u.device.manufacturer);
    std::string text = "  " + u.device.location + (about.empty() ? "" : " (" + about + ")");
    // A suggested port of 0 means freePort found every port taken, overridden or already reaching
    // a device.
    if (u.suggestedPort == 0)
        return text + ": every port already has a device\n";
    return text + ": add the line " + portDisplayName(u.suggestedPort) + "=" + u.device.location +
           " to " + overridesFile + "\n";
}

}  // namespace

PortReport buildPortReport(const PortOverrides& overrides, const std::vector<SerialDevice>& listed,
                           const AccessProber& probe, const ExistsCheck& exists) {
    PortReport report;
    std::set<const SerialDevice*> reached;
    for (int n = 1; n <= kPortCount; ++n) {
        const auto choice = portChoice(n, overrides);
        // Existence is checked before probing, so the prober only ever sees paths that exist.
        if (!choice || !exists(choice->devicePath))
            continue;
        // fromOverrides is true when the overrides name a device for this port, rather than it
        // being the platform's default path.
        PortLine line{
            *choice, overrides.devicePath(n).has_value(), {}, {}, probe(choice->devicePath)};
        if (const SerialDevice* d = listedAs(choice->devicePath, listed)) {
            line.description = d->description;
            line.manufacturer = d->manufacturer;
            // Devices are tracked by their address in listed. If two listed entries share a
            // location, only the first one that listedAs returns counts as reached; the other is
            // reported as unmapped.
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
    // With no ports, this heading stands alone, and any unmapped devices are still listed after
    // it.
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
