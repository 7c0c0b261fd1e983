#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "cli/port_report.h"
#include "files/file_system.h"

namespace halvernp::cli {

namespace {

// Probing this machine: open(2), the device's group and the lock files.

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

}  // namespace halvernp::cli
