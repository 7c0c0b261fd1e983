/*
 * Drives the serial link end to end against a simulated pager, in three parts. First it uses the
 * system serial port on a pseudo-terminal served by PtyPager. Then it uses TSerial over a
 * VirtualPagerPort on a fake clock, where failOpens and rejectSettings steer how opens go. Last it
 * covers the port-name tables and the overrides file that turn a typed COM name into a device
 * path. The pseudo-terminal tests run in real time against a real server, so each calls
 * ensureApplication first and checks pty.started before touching the device.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include <QCoreApplication>

#include "codeplug/dataprocess.h"
#include "link/clock.h"
#include "link/ioprocess.h"
#include "link/port_names.h"
#include "link/system_serial_port.h"
#include "link/tserial.h"
#include "pty_pager.h"
#include "sim/pty_server.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "test_support.h"

namespace halvernp {
namespace {

using Millis = std::chrono::milliseconds;

// Whole milliseconds elapsed on the monotonic clock, truncated by duration_cast; used to bracket
// how long a timed-out read blocked.
long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start).count();
}

using test::ensureApplication;
using test::PtyPager;

// --- the real serial port on a pseudo-terminal ------------------------------

TEST(SerialPty, TheLinkTalksToThePagerOverAPseudoTerminal) {
    // Called before PtyPager is built, as in every pseudo-terminal test here; the assertion ends
    // the test with the server's error when it could not start.
    ensureApplication();
    PtyPager pty;
    ASSERT_TRUE(pty.started) << pty.server.error();

    test::RecordingIO io;
    DataProcess data(io);
    SystemClock clock;
    SystemSerialPort serial;
    // The COM name only labels messages; setDevicePath points the link at the pseudo-terminal
    // instead of the device that name would map to.
    IOProcess link("COM5", serial, clock, data);
    link.setDevicePath(pty.path());
    // A pseudo-terminal has no modem lines; it opens all the same.
    ASSERT_TRUE(link.openPort(1200, 0, 8, 1.0)) << link.lastOpenHint();
    // A successful open shows no message box.
    EXPECT_TRUE(io.messages.empty());

    // 10204 is the firmware number the pager's identify reply ends in, "010204".
    EXPECT_EQ(link.identifyPager(), IdentifyResult::Identified);
    EXPECT_EQ(data.firmwareVersion, 10204u);
    // Reads 16 bytes at 0x1ED into rxBuffer; they must equal the simulator's default EEPROM at the
    // same addresses.
    EXPECT_EQ(link.readBlock(0x01ED, 16, ProgressMode::Off), ReadResult::Read);
    const CodeplugImage expected = sim::VirtualPager::defaultEeprom();
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(link.rxBuffer[i], expected[0x1ED + i]) << i;
    // writeBlock sends the first two bytes of txBuffer to address 0x220, which the pager's EEPROM
    // must hold afterwards.
    link.txBuffer[0] = 0x12;
    link.txBuffer[1] = 0x34;
    EXPECT_EQ(link.writeBlock(0x0220, 2, ProgressMode::Off), WriteResult::Written);
    EXPECT_EQ(link.sendCommand("SQarRST"), CommandResult::Acknowledged);
    EXPECT_TRUE(link.closePort());

    // The pager's EEPROM and reset count are read only after finish().
    pty.finish();
    EXPECT_EQ(pty.pager.eeprom()[0x220], 0x12);
    EXPECT_EQ(pty.pager.eeprom()[0x221], 0x34);
    EXPECT_EQ(pty.pager.resets(), 1);
    // The host's pauses are checked in fake time; here the server's own
    // scheduling blurs the arrival times too much to judge them.
}

// The first SystemSerialPort keeps the pseudo-terminal, so a second open is refused as Busy, and
// TSerial turns that into its one message box with no hint; once the first closes, the same
// TSerial opens.
TEST(SerialPty, ASecondOpenerIsRefused) {
    ensureApplication();
    PtyPager pty;
    ASSERT_TRUE(pty.started) << pty.server.error();

    SystemSerialPort first;
    ASSERT_TRUE(first.open(pty.path(), kPagerLine).ok());
    SystemSerialPort second;
    EXPECT_EQ(second.open(pty.path(), kPagerLine).error, OpenError::Busy);

    test::RecordingIO io;
    // TSerial is built on the port that was refused, so its open fails the same way.
    TSerial port("COM7", second, io);
    port.setDevicePath(pty.path());
    EXPECT_FALSE(port.openPort(1200, 0, 8, 1.0));
    ASSERT_EQ(io.messages.size(), 1u);
    EXPECT_EQ(io.messages[0].text, "\"COM7\" is used by another application now!");
    EXPECT_EQ(io.messages[0].caption, "Orvex Programmer");
    EXPECT_EQ(io.messages[0].icon, Icon::Error);
    // Busy carries no hint, unlike NotFound and NoPermission below.
    EXPECT_EQ(port.lastOpenHint(), "");

    EXPECT_TRUE(first.close());
    EXPECT_TRUE(port.openPort(1200, 0, 8, 1.0));
    EXPECT_TRUE(port.closePort());
}

TEST(SerialPty, ReadsWaitTheirTimeAndPurgeDropsWhatArrived) {
    ensureApplication();
    PtyPager pty;
    ASSERT_TRUE(pty.started) << pty.server.error();
    // The argument is the read timeout in milliseconds, as the 295 ms lower bound below checks.
    SystemSerialPort serial(300);
    ASSERT_TRUE(serial.open(pty.path(), kPagerLine).ok());

    std::uint8_t byte = 0;
    auto start = std::chrono::steady_clock::now();
    // Nothing has been sent, so the read times out; the 1500 ms upper bound leaves room for
    // scheduling.
    EXPECT_FALSE(serial.readByte(byte));
    EXPECT_GE(msSince(start), 295);
    EXPECT_LT(msSince(start), 1500);

    // Sends the identify command one byte at a time with 25 ms between bytes; ASSERT_TRUE inside
    // the lambda returns only from the lambda, not from the test.
    const auto identify = [&serial] {
        for (char c : std::string("SUjV")) {
            ASSERT_TRUE(serial.writeByte(static_cast<std::uint8_t>(c)));
            std::this_thread::sleep_for(Millis(25));
        }
    };
    identify();
    ASSERT_TRUE(serial.readByte(byte));
    EXPECT_EQ(byte, 17);  // the length of "QM417-FVRZ 010204"

    identify();
    std::this_thread::sleep_for(Millis(300));  // 19 bytes take 160 ms at 1200 baud
    // The second reply has had time to arrive in full, so purge must drop bytes already buffered;
    // the read after it then times out.
    EXPECT_TRUE(serial.purge());
    EXPECT_FALSE(serial.readByte(byte));
}

// A path that does not exist still shows the Busy text; the error and the hint tell the cases
// apart, and the hint names both the path and the overrides file.
TEST(SerialPty, AMissingDeviceSaysWhatToDo) {
    ensureApplication();
    test::RecordingIO io;
    SystemSerialPort serial;
    TSerial port("COM9", serial, io);
    port.setDevicePath("/dev/halvernp-no-such-device");
    EXPECT_FALSE(port.openPort(1200, 0, 8, 1.0));
    ASSERT_EQ(io.messages.size(), 1u);
    EXPECT_EQ(io.messages[0].text, "\"COM9\" is used by another application now!");
    EXPECT_EQ(port.lastOpenError(), OpenError::NotFound);
    EXPECT_NE(port.lastOpenHint().find("/dev/halvernp-no-such-device"), std::string::npos);
    EXPECT_NE(port.lastOpenHint().find("HalvernP.ports"), std::string::npos);
}

// --- TSerial over any byte port ---------------------------------------------

class SerialOpen : public ::testing::Test {
  protected:
    // Every member is a fake, so opens fail or succeed as the test tells the device, with no real
    // device or delays; members are built in declaration order, so device and port come after what
    // they refer to.
    test::RecordingIO io;
    FakeClock clock;
    sim::VirtualPager pager;
    sim::VirtualPagerPort device{pager, clock};
    TSerial port{"COM3", device, io};
};

TEST_F(SerialOpen, ABusyPortShowsTheMessageAndStaysClosed) {
    // The failure stays set until failOpens(OpenError::None), as the next test uses.
    device.failOpens(OpenError::Busy);
    EXPECT_FALSE(port.openPort(1200, 0, 8, 1.0));
    EXPECT_FALSE(port.opened());
    ASSERT_EQ(io.messages.size(), 1u);
    const Message& m = io.messages[0];
    EXPECT_EQ(m.text, "\"COM3\" is used by another application now!");
    EXPECT_EQ(m.caption, "Orvex Programmer");
    EXPECT_EQ(m.icon, Icon::Error);
    EXPECT_EQ(m.buttons, Buttons::Ok);
    EXPECT_EQ(port.lastOpenHint(), "");
}

TEST_F(SerialOpen, AMissingPermissionIsAHintBesideTheUnchangedMessage) {
    // The second argument is the group that owns the device; the hint quotes it and names
    // /dev/ttyUSB2, the device COM3 maps to (COM number minus one).
    device.failOpens(OpenError::NoPermission, "uucp");
    EXPECT_FALSE(port.openPort(1200, 0, 8, 1.0));
    EXPECT_EQ(io.messages.at(0).text, "\"COM3\" is used by another application now!");
    const std::string& hint = port.lastOpenHint();
    EXPECT_NE(hint.find("/dev/ttyUSB2"), std::string::npos) << hint;
    EXPECT_NE(hint.find("\"uucp\""), std::string::npos) << hint;
    // Without a known group the usual one is named.
    EXPECT_NE(
        TSerial::openHint({OpenError::NoPermission, ""}, "/dev/ttyS0", "COM1").find("dialout"),
        std::string::npos);

    // A successful open clears the hint left by the failed one.
    device.failOpens(OpenError::None);
    EXPECT_TRUE(port.openPort(1200, 0, 8, 1.0));
    EXPECT_EQ(port.lastOpenHint(), "");
}

TEST_F(SerialOpen, RefusedSettingsGiveFalseQuietlyAndKeepTheDeviceUntilClosed) {
    // The device opens but refuses the line settings: openPort gives false without a message, and
    // the device stays open until closePort, which then gives true once and false after.
    device.rejectSettings(true);
    EXPECT_FALSE(port.openPort(1200, 0, 8, 1.0));
    EXPECT_FALSE(port.opened());
    EXPECT_TRUE(io.messages.empty());
    EXPECT_TRUE(device.isOpen());
    EXPECT_TRUE(port.closePort());
    EXPECT_FALSE(port.closePort());
    EXPECT_FALSE(port.opened());
}

TEST_F(SerialOpen, LineSettingsAsAsked) {
    struct Case {
        std::uint8_t parity;
        double stopBits;
        LineSettings expected;
    };
    // Parity 0, 1, 2 map to None, Odd, Even; stop bits 1.5 and 2.0 are taken, and any other value,
    // here 3.0 and 0.0, falls back to one stop bit.
    const Case cases[] = {
        {0, 1.0, {1200, Parity::None, 8, StopBits::One}},
        {2, 1.5, {1200, Parity::Even, 8, StopBits::OneAndHalf}},
        {1, 2.0, {1200, Parity::Odd, 8, StopBits::Two}},
        {0, 3.0, {1200, Parity::None, 8, StopBits::One}},
        {0, 0.0, {1200, Parity::None, 8, StopBits::One}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(port.openPort(1200, c.parity, 8, c.stopBits));
        EXPECT_EQ(device.lastSettings(), c.expected) << c.stopBits;
        EXPECT_TRUE(port.closePort());
    }
    // Opening an open port lets go of the old handle first.
    EXPECT_TRUE(port.openPort(1200, 0, 8, 1.0));
    // The second open succeeds without a close in between, and one close then leaves nothing open,
    // so the next close is false.
    EXPECT_TRUE(port.openPort(1200, 0, 8, 1.0));
    EXPECT_TRUE(port.closePort());
    EXPECT_FALSE(port.closePort());
}

// --- port names -------------------------------------------------------------

TEST(SerialPortNames, TheTwoTablesOf256Names) {
    // Both tables hold COM1 to COM256; numbers outside that range give an empty string.
    ASSERT_EQ(portDisplayNames().size(), 256u);
    ASSERT_EQ(portWin32Paths().size(), 256u);
    EXPECT_EQ(portDisplayName(1), "COM1");
    EXPECT_EQ(portDisplayName(256), "COM256");
    EXPECT_EQ(win32DevicePath(9), "COM9");
    EXPECT_EQ(win32DevicePath(10), "\\\\.\\COM10");
    EXPECT_EQ(win32DevicePath(10).size(), 9u);
    EXPECT_EQ(win32DevicePath(256), "\\\\.\\COM256");
    EXPECT_EQ(portDisplayName(0), "");
    EXPECT_EQ(win32DevicePath(257), "");
}

TEST(SerialPortNames, NamesAndPathsTheTechnicianTypes) {
    struct Case {
        const char* text;
        int number;
    };
    // portNumber trims spaces, ignores case, and gives 0 for anything outside COM1 to COM256 or
    // with other characters around the number.
    for (const Case& c :
         {Case{"COM1", 1}, Case{"com12", 12}, Case{" COM256 ", 256}, Case{"COM0", 0},
          Case{"COM257", 0}, Case{"COM", 0}, Case{"LPT1", 0}, Case{"COM1x", 0}, Case{"COM-1", 0}}) {
        EXPECT_EQ(portNumber(c.text), c.number) << c.text;
    }
    // Device numbers count from zero, so COM1 is /dev/ttyUSB0 and COM256 /dev/ttyUSB255; a path is
    // passed through as it is.
    EXPECT_EQ(platformDevicePath(1), "/dev/ttyUSB0");
    EXPECT_EQ(platformDevicePath(256), "/dev/ttyUSB255");
    EXPECT_EQ(defaultDevicePath("COM3"), "/dev/ttyUSB2");
    EXPECT_EQ(defaultDevicePath("/dev/pts/3"), "/dev/pts/3");

    // Only COM3, COM4 and COM5 are queried. The later COM3 line wins, the spaced lower-case com4
    // line is still read, and COM5's empty value gives no path.
    const PortOverrides overrides = PortOverrides::parse(
        "# the bench cable\nCOM3=/dev/ttyACM0\r\n com4 = /dev/ttyS0 \nbogus\nCOM999=/dev/x\n"
        "COM5=\nCOM3=/dev/ttyACM1");
    EXPECT_EQ(overrides.devicePath(3), "/dev/ttyACM1");
    EXPECT_EQ(overrides.devicePath(4), "/dev/ttyS0");
    EXPECT_EQ(overrides.devicePath(5), std::nullopt);

    // resolvePort prefers an override and otherwise falls back to the default device, so COM7
    // gives /dev/ttyUSB6. It takes a /dev path as its own name with number 0, and it refuses bare
    // device names and COM0.
    const auto com3 = resolvePort("COM3", overrides);
    ASSERT_TRUE(com3);
    EXPECT_EQ(com3->number, 3);
    EXPECT_EQ(com3->displayName, "COM3");
    EXPECT_EQ(com3->devicePath, "/dev/ttyACM1");
    EXPECT_EQ(resolvePort("com7", overrides)->devicePath, "/dev/ttyUSB6");
    const auto pts = resolvePort("/dev/pts/3", overrides);
    ASSERT_TRUE(pts);
    EXPECT_EQ(pts->number, 0);
    EXPECT_EQ(pts->displayName, "/dev/pts/3");
    EXPECT_EQ(pts->devicePath, "/dev/pts/3");
    EXPECT_FALSE(resolvePort("ttyUSB0", overrides));
    EXPECT_FALSE(resolvePort("COM0", overrides));
}

TEST(SerialPortNames, TheOverridesFileBesideTheSettings) {
    // Named by process id so concurrent runs of the test do not share a directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("halvernp-ports-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = portOverridesPath(dir.string());
    EXPECT_EQ(std::filesystem::path(file).filename(), "HalvernP.ports");
    // The file does not exist yet, so load gives an empty set.
    EXPECT_TRUE(PortOverrides::load(file).empty());
    std::ofstream(file) << "COM2=/dev/ttyS1\n";
    EXPECT_EQ(PortOverrides::load(file).devicePath(2), "/dev/ttyS1");
    std::filesystem::remove_all(dir);

    test::RecordingIO io;
    FakeClock clock;
    sim::VirtualPager pager;
    sim::VirtualPagerPort device(pager, clock);
    // TSerial derives its device path as defaultDevicePath does: a COM name maps to a ttyUSB
    // device, a path is kept.
    EXPECT_EQ(TSerial("COM3", device, io).devicePath(), "/dev/ttyUSB2");
    EXPECT_EQ(TSerial("/dev/pts/9", device, io).devicePath(), "/dev/pts/9");
}

}  // namespace
}  // namespace halvernp
