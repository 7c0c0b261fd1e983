/*
 * Implements the byte port on a Win32 communications handle. open creates the handle exclusively
 * for synchronous I/O, then sets the time-outs derived from byteWaitMs_, then the line settings in
 * the driver's DCB; a failure at either of those later steps is SettingsRejected. Reads and writes
 * move one byte per call. When a call fails, the port's error state is cleared, or the handle is
 * closed if even that fails, so isOpen turns false for a device that has gone.
 */
#include "link/win32_serial_port.h"

#include "link/serial_timeouts.h"
#include "link/win32_serial_line.h"

namespace halvernp::inline link {

namespace {

HANDLE asHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

BYTE stopBitsCode(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::OneAndHalf:
            return ONE5STOPBITS;
        case StopBits::Two:
            return TWOSTOPBITS;
        case StopBits::One:
            break;
    }
    return ONESTOPBIT;
}

// A port held by another program answers "access denied" (share mode 0 on
// both sides); a port number without a driver answers "file not found".
OpenResult openFailure(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return {OpenError::Busy, {}};
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return {OpenError::NotFound, {}};
        default:
            return {OpenError::Other, win32ErrorText(error)};
    }
}

}  // namespace

// FormatMessageA allocates the text itself, and a code with no system text gives "system error"
// and the number. Trailing line breaks and full stops are stripped, so a text ending in a full
// stop and CR LF loses all three characters.
std::string win32ErrorText(DWORD error) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length)
                                                       : "system error " + std::to_string(error);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text;
}

void applyLineSettings(DCB& dcb, const LineSettings& settings) {
    dcb.BaudRate = settings.baud;
    dcb.Parity = static_cast<BYTE>(settings.parity);
    dcb.ByteSize = settings.dataBits;
    dcb.StopBits = stopBitsCode(settings.stopBits);
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
}

Win32SerialBytePort::Win32SerialBytePort(std::uint32_t byteWaitMs)
    : handle_(INVALID_HANDLE_VALUE), byteWaitMs_(byteWaitMs) {}

Win32SerialBytePort::~Win32SerialBytePort() {
    close();
}

OpenResult Win32SerialBytePort::open(const std::string& devicePath, const LineSettings& settings) {
    close();
    // Exclusive (share mode 0), no security attributes, synchronous I/O.
    const HANDLE handle = CreateFileA(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return openFailure(GetLastError());
    // Stored before the settings are applied, so a handle whose settings are refused stays owned
    // here and is closed by the next open, by close or by the destructor.
    handle_ = handle;

    if (!applyTimeouts())
        return {OpenError::SettingsRejected, win32ErrorText(GetLastError())};
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb))
        return {OpenError::SettingsRejected, win32ErrorText(GetLastError())};
    applyLineSettings(dcb, settings);
    if (!SetCommState(handle, &dcb))
        return {OpenError::SettingsRejected, win32ErrorText(GetLastError())};
    return {};
}

bool Win32SerialBytePort::applyTimeouts() {
    COMMTIMEOUTS timeouts{};
    // Starts from the driver's current COMMTIMEOUTS, so only the five read and write fields are
    // replaced.
    if (!GetCommTimeouts(asHandle(handle_), &timeouts))
        return false;
    const SerialTimeouts wanted = serialTimeoutsFor(byteWaitMs_);
    timeouts.ReadIntervalTimeout = wanted.readInterval;
    timeouts.ReadTotalTimeoutMultiplier = wanted.readMultiplier;
    timeouts.ReadTotalTimeoutConstant = wanted.readConstant;
    timeouts.WriteTotalTimeoutMultiplier = wanted.writeMultiplier;
    timeouts.WriteTotalTimeoutConstant = wanted.writeConstant;
    return SetCommTimeouts(asHandle(handle_), &timeouts) != 0;
}

void Win32SerialBytePort::setByteWaitMs(std::uint32_t ms) {
    byteWaitMs_ = ms;
    // A closed port only stores the value, which open applies later; an open port takes it at
    // once, and a refusal there is not reported.
    if (isOpen())
        applyTimeouts();
}

bool Win32SerialBytePort::close() {
    if (!isOpen())
        return false;
    const bool closed = CloseHandle(asHandle(handle_)) != 0;
    // Invalidated even when CloseHandle fails, so isOpen turns false and a second close returns
    // false without touching the handle.
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
}

bool Win32SerialBytePort::isOpen() const {
    return handle_ != INVALID_HANDLE_VALUE;
}

void Win32SerialBytePort::recoverFromFailure() {
    DWORD errors = 0;
    // ClearCommError resets the error state that halts further transfers on the port; if the
    // driver cannot even do that, the handle is closed.
    if (!ClearCommError(asHandle(handle_), &errors, nullptr))
        close();
}

bool Win32SerialBytePort::writeByte(std::uint8_t byte) {
    if (!isOpen())
        return false;
    DWORD written = 0;
    if (!WriteFile(asHandle(handle_), &byte, 1, &written, nullptr)) {
        recoverFromFailure();
        return false;
    }
    // WriteFile succeeded but wrote nothing, which is what a synchronous write gives when its
    // write time-out elapses.
    if (written != 1) {
        // A byte that did not leave in time is not sent later.
        PurgeComm(asHandle(handle_), PURGE_TXCLEAR);
        return false;
    }
    return true;
}

bool Win32SerialBytePort::readByte(std::uint8_t& byte) {
    if (!isOpen())
        return false;
    std::uint8_t received = 0;
    DWORD read = 0;
    if (!ReadFile(asHandle(handle_), &received, 1, &read, nullptr)) {
        recoverFromFailure();
        return false;
    }
    // Nothing within the time-outs is success with no byte.
    if (read != 1)
        return false;
    // byte is left unchanged on every false return.
    byte = received;
    return true;
}

bool Win32SerialBytePort::purge() {
    if (!isOpen())
        return false;
    // PURGE_TXCLEAR | PURGE_RXCLEAR (0x0C): both buffers, no transfer aborted.
    return PurgeComm(asHandle(handle_), PURGE_TXCLEAR | PURGE_RXCLEAR) != 0;
}

}  // namespace halvernp::inline link
