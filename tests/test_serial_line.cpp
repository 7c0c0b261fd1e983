#include <gtest/gtest.h>

#include <cstring>

#include "link/byteport.h"
#include "link/serial_timeouts.h"

#ifdef _WIN32
#include <QString>

#include "link/settings_file.h"
#include "link/win32_serial_line.h"
#include "link/win32_serial_port.h"
#endif

namespace halvernp {
namespace {

struct TimeoutCase {
    std::uint32_t byteWaitMs;
    SerialTimeouts expected;
};

// A one-byte transfer gives up after the constant plus one multiplier.
TEST(SerialTimeouts, MakeUpThePerByteWait) {
    const TimeoutCase cases[] = {
        {kByteWaitMs, {1000, 200, 5000, 200, 5000}},  // the pager's 5.2 s
        {300, {1000, 200, 100, 200, 100}},
        {200, {1000, 200, 0, 200, 0}},
        {199, {1000, 0, 199, 0, 199}},  // below one multiplier: the constant alone
        {0, {1000, 0, 0, 0, 0}},
    };
    for (const TimeoutCase& c : cases) {
        const SerialTimeouts t = serialTimeoutsFor(c.byteWaitMs);
        EXPECT_EQ(t, c.expected) << c.byteWaitMs;
        EXPECT_EQ(t.readConstant + t.readMultiplier, c.byteWaitMs) << c.byteWaitMs;
        EXPECT_EQ(t.writeConstant + t.writeMultiplier, c.byteWaitMs) << c.byteWaitMs;
    }
}

#ifdef _WIN32

struct LineCase {
    LineSettings settings;
    DWORD baud;
    BYTE parity;
    BYTE byteSize;
    BYTE stopBits;
};

// Only baud rate, parity, byte size, stop bits and the DTR and RTS controls
// change; flow control, special characters and limits stay as the driver
// reported them.
TEST(Win32SerialLine, ChangesOnlyTheLineFieldsOfTheDriversDcb) {
    const LineCase cases[] = {
        {kPagerLine, 1200, NOPARITY, 8, ONESTOPBIT},
        {{9600, Parity::Even, 7, StopBits::OneAndHalf}, 9600, EVENPARITY, 7, ONE5STOPBITS},
        {{300, Parity::Space, 5, StopBits::Two}, 300, SPACEPARITY, 5, TWOSTOPBITS},
    };
    for (const LineCase& c : cases) {
        DCB reported;
        std::memset(&reported, 0xA5, sizeof reported);
        reported.fOutxCtsFlow = 1;
        reported.fDtrControl = DTR_CONTROL_HANDSHAKE;
        reported.fRtsControl = RTS_CONTROL_TOGGLE;
        DCB dcb = reported;
        applyLineSettings(dcb, c.settings);
        EXPECT_EQ(dcb.BaudRate, c.baud);
        EXPECT_EQ(dcb.Parity, c.parity);
        EXPECT_EQ(dcb.ByteSize, c.byteSize);
        EXPECT_EQ(dcb.StopBits, c.stopBits);
        EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
        EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));

        // Put the six fields back: what is left must be the driver's DCB.
        dcb.BaudRate = reported.BaudRate;
        dcb.Parity = reported.Parity;
        dcb.ByteSize = reported.ByteSize;
        dcb.StopBits = reported.StopBits;
        dcb.fDtrControl = reported.fDtrControl;
        dcb.fRtsControl = reported.fRtsControl;
        EXPECT_EQ(std::memcmp(&dcb, &reported, sizeof dcb), 0) << c.baud;
    }
}

TEST(Win32SerialPort, APortWithoutADeviceIsNotFoundAndLeavesNothingOpen) {
    Win32SerialBytePort port;
    const OpenResult result = port.open("\\\\.\\COM251", kPagerLine);
    EXPECT_EQ(result.error, OpenError::NotFound) << result.detail;
    EXPECT_FALSE(port.isOpen());
    std::uint8_t byte = 0;
    EXPECT_FALSE(port.readByte(byte));
    EXPECT_FALSE(port.writeByte(0x55));
    EXPECT_FALSE(port.purge());
    EXPECT_FALSE(port.close());
}

// HalvernP.ini falls back to the roaming application data folder, which
// follows the user from computer to computer.
TEST(Win32Folders, SettingsFallBackToTheRoamingApplicationData) {
    const QString folder = QString::fromStdString(userConfigDirectory());
    EXPECT_TRUE(folder.endsWith("/halvernp")) << folder.toStdString();
    EXPECT_TRUE(folder.contains("Roaming", Qt::CaseInsensitive)) << folder.toStdString();
}

#endif

}  // namespace
}  // namespace halvernp
