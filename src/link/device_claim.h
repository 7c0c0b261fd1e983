#pragma once

#include <string>

#include "link/byteport.h"

namespace halvernp::inline link {

// Exclusive use of a serial device, held for as long as this lives. It is
// keyed by the device itself, not by the name it was opened under: two
// names of one device (a link such as /dev/serial/by-id/...) cannot both
// claim it, whoever asks, the superuser included.
class DeviceClaim {
  public:
    DeviceClaim() = default;
    ~DeviceClaim();
    DeviceClaim(const DeviceClaim&) = delete;
    DeviceClaim& operator=(const DeviceClaim&) = delete;

    // Claims the device path names. NotSerialDevice for anything that is not
    // a terminal device (a regular file, /dev/null), Busy when another
    // program has claimed it. On success device() is the device's own path,
    // the one to open it by.
    OpenResult claim(const std::string& path);
    void release();

    bool held() const { return handle_ >= 0; }
    const std::string& device() const { return device_; }

  private:
    int handle_ = -1;
    std::string device_;
};

}  // namespace halvernp::inline link
