#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cli/port_report.h"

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
    const std::string name = "LCK.." + std::filesystem::path(devicePath).filename().string();
    for (const std::string& folder : lockFolders) {
        std::ifstream in(folder + "/" + name);
        long pid = 0;
        if (!(in >> pid) || pid <= 0)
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
    ::close(fd);
    if (!terminal)
        return outcome(DeviceAccess::NotSerial);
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
