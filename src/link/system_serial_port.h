#pragma once

// The byte port on the machine's real serial ports: the Win32 serial calls on
// Windows, QSerialPort elsewhere.
#ifdef _WIN32
#include "link/win32_serial_port.h"
namespace halvernp::inline link {
using SystemSerialPort = Win32SerialBytePort;
}
#else
#include "link/qt_serial_port.h"
namespace halvernp::inline link {
using SystemSerialPort = QtSerialBytePort;
}
#endif
