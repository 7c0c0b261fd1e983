#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "cli/port_report.h"
#include "cli_runner.h"
#include "link/qt_serial_port.h"
#include "pty_pager.h"

namespace halvernp {
namespace {

using cli::AccessProbe;
using cli::DeviceAccess;
using cli::Membership;
using test::runCli;
using test::writeAll;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

AccessProbe outcome(DeviceAccess access) {
    AccessProbe probe;
    probe.access = access;
    return probe;
}

// A pseudo-terminal whose device stands in for a serial port.
struct Pty {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    std::string path;
    Pty() {
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            path = ::ptsname(master);
    }
    ~Pty() {
        if (master >= 0)
            ::close(master);
    }
};

// A folder in place of /dev: two devices, a by-id link to one of them, and
// the only paths the report may take to exist.
class FakeDev : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("by-id"));
        writeAll(dir.filePath("ttyACM0"), "");
        writeAll(dir.filePath("ttyS4"), "");
        ASSERT_TRUE(QFile::link(dir.filePath("ttyACM0"), dir.filePath("by-id/usb-Acme_Cable")));
    }
    std::string dev(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    cli::ExistsCheck exists() const {
        const std::string root = dir.path().toStdString();
        return [root](const std::string& path) {
            return path.rfind(root, 0) == 0 && QFileInfo::exists(QString::fromStdString(path));
        };
    }
    QTemporaryDir dir;
};

// Only ports whose device exists are listed, in port order, with the
// description found by the device's location or through a link; listed
// devices no port reaches get the lowest ports that reach nothing and that
// the overrides leave alone.
TEST_F(FakeDev, ReportMapsPortsAndSuggestsFreeOnes) {
    PortOverrides overrides;
    overrides.set(2, dev("ttyACM0"));
    overrides.set(3, dev("by-id/usb-Acme_Cable"));
    overrides.set(5, dev("missing"));
    const std::vector<SerialDevice> listed{
        {"ttyACM0", dev("ttyACM0"), "USB CDC", "Acme"},
        {"ttyS4", dev("ttyS4"), "16550A", ""},
        {"ttyS5", dev("ttyS5"), "", ""},
    };
    int probes = 0;
    const auto probe = [&](const std::string&) {
        ++probes;
        return outcome(DeviceAccess::Usable);
    };
    const cli::PortReport report = cli::buildPortReport(overrides, listed, probe, exists());

    ASSERT_EQ(report.ports.size(), 2u);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(report.ports[0].port.displayName, "COM2");
    EXPECT_EQ(report.ports[0].description, "USB CDC");
    EXPECT_EQ(report.ports[0].manufacturer, "Acme");
    EXPECT_TRUE(report.ports[0].fromOverrides);
    EXPECT_EQ(report.ports[1].port.displayName, "COM3");
    EXPECT_EQ(report.ports[1].port.devicePath, dev("by-id/usb-Acme_Cable"));
    EXPECT_EQ(report.ports[1].description, "USB CDC");

    ASSERT_EQ(report.unmapped.size(), 2u);
    EXPECT_EQ(report.unmapped[0].device.location, dev("ttyS4"));
    EXPECT_EQ(report.unmapped[0].suggestedPort, 1);
    EXPECT_EQ(report.unmapped[1].suggestedPort, 4);

    const std::string text = cli::formatPortReport(report, "/opt/halvernp/HalvernP.ports");
    EXPECT_TRUE(contains(
        text, "COM2  " + dev("ttyACM0") + " (USB CDC, Acme; from HalvernP.ports): can be opened\n"))
        << text;
    EXPECT_TRUE(contains(text, "  " + dev("ttyS4") + " (16550A): add the line COM1=" +
                                   dev("ttyS4") + " to /opt/halvernp/HalvernP.ports\n"))
        << text;
    EXPECT_FALSE(contains(text, "COM5")) << text;
}

TEST_F(FakeDev, NoPortWithADevice) {
    const auto report = cli::buildPortReport(
        {}, {}, [](const std::string&) { return outcome(DeviceAccess::Usable); }, exists());
    EXPECT_TRUE(report.ports.empty());
    EXPECT_EQ(cli::formatPortReport(report, "HalvernP.ports"),
              "No port COM1 to COM256 maps to a device on this machine.\n");
}

// Each way a device can keep this user out is said, with what to do about it.
TEST_F(FakeDev, EveryOutcomeIsWorded) {
    AccessProbe notMember = outcome(DeviceAccess::NoPermission);
    notMember.group = "dialout";
    AccessProbe nextLogin = notMember;
    nextLogin.membership = Membership::MemberNextLogin;
    AccessProbe member = notMember;
    member.membership = Membership::Member;
    AccessProbe closedGroup = notMember;
    closedGroup.group = "root";
    closedGroup.groupMayReadWrite = false;
    AccessProbe locked = outcome(DeviceAccess::Locked);
    locked.lockPid = 4242;
    AccessProbe other = outcome(DeviceAccess::Other);
    other.detail = "Input/output error";
    const struct {
        AccessProbe probe;
        std::string says;
    } cases[] = {
        {outcome(DeviceAccess::Usable), ": can be opened\n"},
        {notMember,
         ": cannot be opened: permission denied; " + dev("ttyS4") +
             " belongs to the group \"dialout\", and you are not in it: sudo usermod -aG "
             "dialout $USER, then log out and in again\n"},
        {nextLogin, "and you are in it, but not yet in this login session: log out and in again"},
        {member, "and you are in it, but the device's mode keeps you out"},
        {closedGroup, "belongs to the group \"root\", which may not read and write it either"},
        {outcome(DeviceAccess::Busy), ": cannot be opened: another program holds it\n"},
        {locked, ": cannot be opened: locked by process 4242\n"},
        {outcome(DeviceAccess::NotSerial), ": cannot be used: it is not a serial device\n"},
        {other, ": cannot be opened: Input/output error\n"},
    };
    PortOverrides overrides;
    overrides.set(1, dev("ttyS4"));
    for (const auto& c : cases) {
        const auto report = cli::buildPortReport(
            overrides, {}, [&](const std::string&) { return c.probe; }, exists());
        const std::string text = cli::formatPortReport(report, "HalvernP.ports");
        EXPECT_TRUE(contains(text, c.says)) << text;
    }
}

// The machine's own prober on real devices: a pseudo-terminal opens; a lock
// file naming a running program locks it, one naming a program that has
// ended does not; a plain file is no serial device; a missing one gives the
// system's reason.
TEST_F(FakeDev, SystemProberOnRealDevices) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    const std::string lockFolder = dev("lock");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(lockFolder)));
    const auto probe = cli::systemAccessProber({lockFolder});
    EXPECT_EQ(probe(pty.path).access, DeviceAccess::Usable);

    const std::string lockFile =
        lockFolder + "/LCK.." + QFileInfo(pty.path.c_str()).fileName().toStdString();
    writeAll(QString::fromStdString(lockFile), "      " + std::to_string(::getpid()) + "\n");
    const AccessProbe held = probe(pty.path);
    EXPECT_EQ(held.access, DeviceAccess::Locked);
    EXPECT_EQ(held.lockPid, ::getpid());

    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    ASSERT_GT(endedPid, 0);
    writeAll(QString::fromStdString(lockFile), std::to_string(endedPid) + "\n");
    EXPECT_EQ(probe(pty.path).access, DeviceAccess::Usable);
    // A FIFO of the lock file's name is no lock, and is not waited on.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(lockFile)));
    ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
    EXPECT_EQ(probe(pty.path).access, DeviceAccess::Usable);

    // Held by a serial port of the program, under another name of the device.
    const std::string link = dev("by-id/usb-Pager_Cable");
    ASSERT_EQ(::symlink(pty.path.c_str(), link.c_str()), 0);
    {
        test::ensureApplication();
        QtSerialBytePort holder;
        ASSERT_TRUE(holder.open(link, kPagerLine).ok());
        EXPECT_EQ(probe(pty.path).access, DeviceAccess::Busy);
        EXPECT_EQ(probe(link).access, DeviceAccess::Busy);
    }
    EXPECT_EQ(probe(link).access, DeviceAccess::Usable);

    EXPECT_EQ(probe(dev("ttyS4")).access, DeviceAccess::NotSerial);
    const AccessProbe missing = probe(dev("missing"));
    EXPECT_EQ(missing.access, DeviceAccess::Other);
    EXPECT_FALSE(missing.detail.empty());
}

// halvernp-cli ports reads HalvernP.ports beside the program: a copy of the
// program in a folder of its own, with a port on a pseudo-terminal and one on
// a plain file.
TEST_F(FakeDev, CliListsThePortsOfItsOverridesFile) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    const QString program = dir.filePath("halvernp-cli");
    ASSERT_TRUE(QFile::copy(HALVERNP_CLI_PATH, program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    writeAll(dir.filePath("HalvernP.ports"),
             "COM7=" + pty.path + "\nCOM9=" + dev("ttyS4") + "\nCOM8=" + dev("missing") + "\n");

    QProcess p;
    p.start(program, {"ports"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(contains(out, "COM7  " + pty.path + " (from HalvernP.ports): can be opened\n"))
        << out;
    EXPECT_TRUE(contains(out, "COM9  " + dev("ttyS4") +
                                  " (from HalvernP.ports): cannot be used: it is not a serial "
                                  "device\n"))
        << out;
    EXPECT_FALSE(contains(out, "COM8")) << out;
}

}  // namespace
}  // namespace halvernp
