// The claim of a serial device on Linux and other POSIX systems.
#ifndef _WIN32

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/file_system.h"
#include "link/device_claim.h"
#include "link/link_messages.h"

namespace halvernp::inline link {

namespace {

std::string resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return {};
    std::string text = real;
    std::free(real);
    return text;
}

std::string groupOf(gid_t gid) {
    const group* g = ::getgrgid(gid);
    return g != nullptr && g->gr_name != nullptr ? g->gr_name : std::string{};
}

}  // namespace

DeviceClaim::~DeviceClaim() {
    release();
}

void DeviceClaim::release() {
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = -1;
    device_.clear();
}

OpenResult DeviceClaim::claim(const std::string& path) {
    release();
    const std::string device = resolved(path);
    struct stat st {};
    if (device.empty() || ::stat(device.c_str(), &st) != 0)
        return {OpenError::NotFound, {}};
    // Nothing but a character device is opened: a FIFO would block the open,
    // and a regular file is no port.
    if (!S_ISCHR(st.st_mode))
        return {OpenError::NotSerialDevice, fileKindText(fileKind(device))};
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
            case EACCES:
            case EPERM:
                return {OpenError::NoPermission, groupOf(st.st_gid)};
            case EBUSY:  // held exclusively (TIOCEXCL) by another program
                return {OpenError::Busy, {}};
            case ENOENT:
            case ENXIO:
            case ENODEV:
                return {OpenError::NotFound, {}};
            default:
                return {OpenError::Other, std::strerror(errno)};
        }
    }
    if (::isatty(fd) == 0) {
        ::close(fd);
        return {OpenError::NotSerialDevice, linkmsg::kNotASerialPort};
    }
    // The lock belongs to the device, whatever name opened it, and lasts
    // until this descriptor is closed (also when the program is killed).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return {OpenError::Busy, {}};
    }
    handle_ = fd;
    device_ = device;
    return {};
}

}  // namespace halvernp::inline link

#endif
