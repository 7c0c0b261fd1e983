/*
 * Checks how the settings file moves from disk to the port menu and back. Text is parsed into a
 * port and a visible-port count and formatted back to two lines. Loading a folder either reads
 * that file, creates it with defaults, or reports why it cannot, and the loaded settings seed a
 * menu of 256 port items. Choosing a port goes through the menu state, rewrites the file and
 * resolves a device path through port overrides, and start-up chains loading, the menu and the
 * overrides. Folder choice, writability and the status tip for a port are checked on their own,
 * and the SettingsFolder fixture gives each file-based test a fresh temporary folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "link/port_names.h"
#include "link/settings_file.h"

namespace halvernp {
namespace {

// One input text with the port and visible count the parse must give for it.
struct ParseCase {
    const char* text;
    int port;
    int visibleCount;
};

TEST(SettingsFile, ParsesAsTheStartUpReadsIt) {
    const ParseCase cases[] = {
        {"1\n16\n", 1, 16},
        {"3\n256\n", 3, 256},
        {"2\n4\n", 2, 4},
        {"200\r\n16\r\n", 200, 16},  // CR LF is one line end: "200\r\n" fits one read
        {"3\n16", 3, 16},            // no line end after the last line
        {" 5\n\t9\n", 5, 9},         // leading blanks
        {"+5\n-3\n", 5, -3},         // signs
        {"9x\n300\n", 9, 300},       // digits up to the first non-digit
        {"3\n16 extra\n", 3, 16},
        {"3\n99999\n", 3, 9999},  // a read takes four characters at most
        {"00012\n16\n", 1, 2},    // cut after four: the second read gets "2"
        {"12ab\n16\n", 12, 0},    // the second read gets the line end of line 1
        {"1234\n16\n", 1, 0},     // port 1234 falls back to 1
        {"3\n", 3, 0},            // missing line: 0
        {"3\n\n", 3, 0},          // empty line: 0
        {"", 1, 0},               // empty file
        {"\n16\n", 1, 16},        // no port: 0 falls back to 1
        {"abc\n16\n", 1, 16},
        {"0\n16\n", 1, 16},
        {"-1\n16\n", 1, 16},
        {"257\n16\n", 1, 16},
        {"256\n16\n", 256, 16},
    };
    for (const ParseCase& c : cases) {
        // Tags any failure with the input text, since the table has no case names.
        SCOPED_TRACE(c.text);
        const AppSettings settings = parseSettings(c.text);
        EXPECT_EQ(settings.port, c.port);
        EXPECT_EQ(settings.visiblePortCount, c.visibleCount);
    }
}

// The default AppSettings formats as "1\n16\n", so the defaults are port 1 with 16 visible ports.
TEST(SettingsFile, FormatsTwoLinesThatReadBack) {
    EXPECT_EQ(formatSettings({}), "1\n16\n");
    EXPECT_EQ(formatSettings({3, 4}), "3\n4\n");
    // Each value fits within the four characters a read takes (9999 fills all four), so every one
    // of them, including 0 and negative counts, reads back equal.
    const AppSettings values[] = {{1, 16}, {256, 256}, {3, 4}, {5, 0}, {7, -12}, {2, 9999}};
    for (const AppSettings& s : values)
        EXPECT_EQ(parseSettings(formatSettings(s)), s) << formatSettings(s);
}

// A temporary folder with helpers for the settings file in it.
class SettingsFolder : public ::testing::Test {
  protected:
    // The path as std::string, the form the settings functions take.
    std::string dir() const { return tmp.path().toStdString(); }
    QString filePath() const { return tmp.filePath(kSettingsFileName); }

    // ASSERT_TRUE in a void helper returns only from the helper; the calling test carries on.
    void writeFile(const QByteArray& bytes) const {
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // An unopenable file yields "<missing>" rather than an empty array, so it cannot pass as an
    // empty expected content.
    QByteArray readFile() const {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Removed with its contents when the fixture is destroyed, so every test starts with an empty
    // folder.
    QTemporaryDir tmp;
};

// With no file, the defaults are written and returned, and the load reports success and that it
// created the file.
TEST_F(SettingsFolder, MissingFileIsCreatedWithTheDefaults) {
    const SettingsLoad load = loadOrCreateSettings(dir());
    EXPECT_TRUE(load.result.ok());
    EXPECT_TRUE(load.created);
    EXPECT_EQ(load.settings, AppSettings{});
    EXPECT_EQ(readFile(), "1\n16\n");

    // The next start reads what was written.
    const SettingsLoad again = loadOrCreateSettings(dir());
    // The second load finds the file just written, so nothing is created this time.
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.settings, AppSettings{});
}

// CR LF line ends are parsed, and the file is compared byte for byte afterwards: a load that finds
// the file never rewrites it.
TEST_F(SettingsFolder, ExistingFileIsReadAndLeftAlone) {
    writeFile("3\r\n256\r\n");
    const SettingsLoad load = loadOrCreateSettings(dir());
    EXPECT_TRUE(load.result.ok());
    EXPECT_FALSE(load.created);
    EXPECT_EQ(load.settings, (AppSettings{3, 256}));
    EXPECT_EQ(readFile(), "3\r\n256\r\n");
}

// Whatever stands in the file's place is read without waiting and never
// beyond a bound: a FIFO would block the window's start for ever, and
// /dev/zero would fill the memory.
TEST_F(SettingsFolder, AnythingButASmallFileGivesTheValuesOfAnEmptyOne) {
    // Every case puts something other than a small regular file at the settings path. The load
    // then fails as Unreadable, creates nothing and returns {1, 0}, the same values parseSettings
    // gives for an empty file.
    const std::string path = filePath().toStdString();
    const std::string overrides = portOverridesPath(dir());
    struct Case {
        const char* name;
        // Returns whether the object could be made, so the ASSERT below stops the test if the
        // system refuses.
        std::function<bool(const std::string&)> make;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { return QDir().mkdir(QString::fromStdString(p)); }},
#ifndef _WIN32
        // Windows has neither FIFOs in its folders nor /dev/zero.
        {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        {"a link to /dev/zero",
         [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
#endif
        {"a file larger than any settings file",
         [](const std::string& p) {
             QFile file(QString::fromStdString(p));
             // One byte over kSettingsFileLimit; the check after the loop shows that a file of
             // exactly the limit is still read.
             return file.open(QIODevice::WriteOnly) &&
                    file.resize(static_cast<qint64>(kSettingsFileLimit) + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make(path));
        const SettingsLoad load = loadOrCreateSettings(dir());
        EXPECT_EQ(load.result.outcome, Outcome::Failed);
        EXPECT_EQ(load.result.reason, SettingsReason::Unreadable);
        EXPECT_FALSE(load.created);
        EXPECT_EQ(load.settings, (AppSettings{1, 0}));

        // HalvernP.ports beside it alike: no port is mapped by it.
        ASSERT_TRUE(c.make(overrides));
        EXPECT_FALSE(PortOverrides::load(overrides).devicePath(1).has_value());
        for (const std::string& p : {path, overrides}) {
            // With the error_code overload, a failed removal never throws. remove_all deletes a
            // symlink itself rather than its target, so each case starts again from an empty
            // folder.
            std::error_code ignored;
            std::filesystem::remove_all(p, ignored);
        }
    }
    // At the bound it is read.
    writeFile(QByteArray("3\n8\n").leftJustified(static_cast<qsizetype>(kSettingsFileLimit), ' '));
    EXPECT_EQ(loadOrCreateSettings(dir()).settings, (AppSettings{3, 8}));
}

// The folder does not exist, so the file cannot be created. The result is Unwritable with the
// defaults {1, 16}, unlike the Unreadable case, which gives {1, 0}.
TEST_F(SettingsFolder, FileThatCannotBeCreatedLeavesTheDefaults) {
    const SettingsLoad load = loadOrCreateSettings(dir() + "/no/such/folder");
    EXPECT_EQ(load.result.reason, SettingsReason::Unwritable);
    EXPECT_FALSE(load.created);
    EXPECT_EQ(load.settings, AppSettings{});
}

// The menu holds 256 items numbered from 1. Only COM1 to COM9 get a Ctrl+digit shortcut, and every
// item name maps back to its port through portOfMenuItem.
TEST(PortMenu, ItemsShortcutsVisibilityAndOneCheckMark) {
    const PortMenuState menu;
    ASSERT_EQ(menu.items().size(), 256u);
    struct ItemCase {
        int port;
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    const ItemCase cases[] = {{1, "UseCOM1", "Use COM 1", "Ctrl+1"},
                              {9, "UseCOM9", "Use COM 9", "Ctrl+9"},
                              {10, "UseCOM10", "Use COM 10", ""},
                              {256, "UseCOM256", "Use COM 256", ""}};
    for (const ItemCase& c : cases) {
        const PortMenuItem* item = menu.item(c.port);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->name, c.name);
        EXPECT_EQ(item->caption, c.caption);
        EXPECT_EQ(item->shortcut, c.shortcut);
        EXPECT_EQ(portOfMenuItem(item->name), c.port);
    }
    // Numbers outside 1..256 have no item.
    EXPECT_EQ(menu.item(0), nullptr);
    EXPECT_EQ(menu.item(257), nullptr);

    // Counts the visible items; checked() lists the ports that carry a check mark, so exactly one
    // entry means one mark.
    const auto visible = [](const PortMenuState& m) {
        return std::count_if(m.items().begin(), m.items().end(),
                             [](const PortMenuItem& i) { return i.visible; });
    };
    const auto checked = [](const PortMenuState& m) {
        std::vector<int> ports;
        for (const PortMenuItem& i : m.items()) {
            if (i.checked)
                ports.push_back(i.port);
        }
        return ports;
    };
    // Defaults {1, 16}: items 1 to 16 are visible and only COM1 is checked.
    EXPECT_EQ(visible(menu), 16);
    EXPECT_TRUE(menu.item(16)->visible);
    EXPECT_FALSE(menu.item(17)->visible);
    EXPECT_EQ(checked(menu), std::vector<int>{1});

    PortMenuState all(AppSettings{3, 256});
    EXPECT_EQ(visible(all), 256);
    EXPECT_EQ(checked(all), std::vector<int>{3});
    EXPECT_TRUE(all.selectPort(200));
    EXPECT_EQ(checked(all), std::vector<int>{200});
    // A port outside 1..256 is refused and the check mark stays where it was.
    EXPECT_FALSE(all.selectPort(0));
    EXPECT_FALSE(all.selectPort(257));
    EXPECT_EQ(checked(all), std::vector<int>{200});
    EXPECT_EQ(all.currentPort(), 200);

    // The visible count is clamped to 0..256 for display: -3 shows no items and 300 shows all 256.
    EXPECT_EQ(visible(PortMenuState(AppSettings{1, 4})), 4);
    EXPECT_EQ(visible(PortMenuState(AppSettings{1, 0})), 0);
    EXPECT_EQ(visible(PortMenuState(AppSettings{1, -3})), 0);
    EXPECT_EQ(visible(PortMenuState(AppSettings{1, 300})), 256);
    // The count is carried over as read, whatever it shows.
    EXPECT_EQ(PortMenuState(AppSettings{1, 300}).settings(), (AppSettings{1, 300}));
}

// Only "UseCOM" followed by a number from 1 to 256, with no leading zero or space, names a port;
// every other name gives 0.
TEST(PortMenu, ItemNames) {
    const std::pair<const char*, int> cases[] = {
        {"UseCOM1", 1}, {"UseCOM256", 256}, {"UseCOM257", 0}, {"UseCOM0", 0},   {"UseCOM", 0},
        {"usecom3", 0}, {"UseCOM012", 0},   {"UseCOM 3", 0},  {"Use COM 3", 0}, {"COM3", 0},
    };
    for (const auto& [name, port] : cases)
        EXPECT_EQ(portOfMenuItem(name), port) << name;
}

// A successful change writes the new port with the old count ("2\n4\n"), moves the check mark, and
// takes the device path for COM2 from the overrides.
TEST_F(SettingsFolder, ChoosingAPortRewritesTheFileAndMovesTheCheckMark) {
    writeFile("1\n4\n");
    PortMenuState menu(loadOrCreateSettings(dir()).settings);
    PortOverrides overrides;
    overrides.set(2, "/dev/ttyACM0");

    const PortChange change = changePort(menu, dir(), overrides, 2);
    EXPECT_TRUE(change.result.ok());
    ASSERT_TRUE(change.port.has_value());
    EXPECT_EQ(change.port->displayName, "COM2");
    EXPECT_EQ(change.port->devicePath, "/dev/ttyACM0");
    EXPECT_EQ(readFile(), "2\n4\n");
    EXPECT_EQ(menu.currentPort(), 2);
    EXPECT_TRUE(menu.item(2)->checked);
    EXPECT_FALSE(menu.item(1)->checked);

    // The current port again: the file is still rewritten.
    writeFile("2\r\n4\r\n");
    EXPECT_TRUE(changePort(menu, dir(), overrides, 2).port.has_value());
    EXPECT_EQ(readFile(), "2\n4\n");
}

// Without a settings file the change is refused, no file is created and the menu stays on port 1.
// Once the file exists, ports 0 and 257 are refused as NoSuchPort and the file is left untouched.
TEST_F(SettingsFolder, PortItemDoesNothingWithoutTheSettingsFile) {
    PortMenuState menu;
    const PortChange change = changePort(menu, dir(), {}, 5);
    EXPECT_EQ(change.result.outcome, Outcome::Refused);
    EXPECT_EQ(change.result.reason, PortChangeReason::SettingsMissing);
    EXPECT_FALSE(change.port.has_value());
    EXPECT_EQ(menu.currentPort(), 1);
    EXPECT_FALSE(QFileInfo::exists(filePath()));

    writeFile("1\n16\n");
    for (int n : {0, 257}) {
        const PortChange bad = changePort(menu, dir(), {}, n);
        EXPECT_EQ(bad.result.reason, PortChangeReason::NoSuchPort);
        EXPECT_FALSE(bad.port.has_value());
    }
    EXPECT_EQ(readFile(), "1\n16\n");
}

// A folder named like the settings file makes the rewrite fail. The change still takes effect: the
// result is Failed while the returned port and the menu are on 7.
TEST_F(SettingsFolder, PortIsSwitchedEvenWhenTheFileCannotBeRewritten) {
    ASSERT_TRUE(QDir(tmp.path()).mkdir(kSettingsFileName));
    PortMenuState menu;
    const PortChange change = changePort(menu, dir(), {}, 7);
    EXPECT_EQ(change.result.outcome, Outcome::Failed);
    EXPECT_EQ(change.result.reason, PortChangeReason::Unwritable);
    ASSERT_TRUE(change.port.has_value());
    EXPECT_EQ(change.port->number, 7);
    EXPECT_EQ(menu.currentPort(), 7);
}

// In an empty folder, start-up creates the default file, and port 1 resolves to the platform's own
// device path because no overrides exist.
TEST_F(SettingsFolder, FirstStartCreatesTheFileAndOpensPortOne) {
    const StartupPort startup = startupPort(dir());
    EXPECT_TRUE(startup.load.created);
    EXPECT_EQ(readFile(), "1\n16\n");
    EXPECT_EQ(startup.menu.currentPort(), 1);
    EXPECT_TRUE(startup.menu.item(16)->visible);
    EXPECT_FALSE(startup.menu.item(17)->visible);
    EXPECT_EQ(startup.port.number, 1);
    EXPECT_EQ(startup.port.displayName, "COM1");
    EXPECT_EQ(startup.port.devicePath, platformDevicePath(1));
}

// An overrides line "COM3=/dev/ttyS0" beside the settings file maps the chosen COM3 to that device
// at start-up.
TEST_F(SettingsFolder, StartUpUsesTheFileAndTheOverridesBesideIt) {
    writeFile("3\n256\n");
    QFile overrides(QString::fromStdString(portOverridesPath(dir())));
    ASSERT_TRUE(overrides.open(QIODevice::WriteOnly));
    overrides.write("COM3=/dev/ttyS0\n");
    overrides.close();

    const StartupPort startup = startupPort(dir());
    EXPECT_FALSE(startup.load.created);
    EXPECT_TRUE(startup.menu.item(256)->visible);
    EXPECT_TRUE(startup.menu.item(3)->checked);
    EXPECT_EQ(startup.port.displayName, "COM3");
    EXPECT_EQ(startup.port.devicePath, "/dev/ttyS0");
}

// Only the program folder is passed to the writability check. If it is writable, it is chosen and
// the configuration folder is not created. If not, the configuration folder is created, nested
// levels included, and returned.
TEST(SettingsDirectory, ProgramFolderWhenWritableElseConfigFolder) {
    QTemporaryDir tmp;
    const std::string program = tmp.filePath("program").toStdString();
    const std::string config = tmp.filePath("config/halvernp").toStdString();

    EXPECT_EQ(chooseSettingsDirectory(program, config, [](const std::string&) { return true; }),
              program);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(config)));

    std::string asked;
    const auto readOnly = [&asked](const std::string& d) {
        asked = d;
        return false;
    };
    EXPECT_EQ(chooseSettingsDirectory(program, config, readOnly), config);
    EXPECT_EQ(asked, program);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(config)).isDir());

    // Without a configuration folder the program's folder is all there is.
    EXPECT_EQ(chooseSettingsDirectory(program, "", readOnly), program);
}

TEST(SettingsDirectory, WritableFolders) {
    QTemporaryDir tmp;
    // False both for a path that does not exist and for a plain file.
    EXPECT_TRUE(directoryWritable(tmp.path().toStdString()));
    EXPECT_FALSE(directoryWritable(tmp.filePath("missing").toStdString()));
    QFile file(tmp.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(directoryWritable(tmp.filePath("plain").toStdString()));
}

// The window and the command line are applications of different names; an
// installed copy of either keeps HalvernP.ini and HalvernP.ports in one folder.
TEST(SettingsDirectory, TheWindowAndTheCommandLineShareTheConfigurationFolder) {
    // The application name is restored before the checks, so later tests in this process see the
    // original name.
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("halvernp");
    const std::string window = userConfigDirectory();
    QCoreApplication::setApplicationName("halvernp-cli");
    const std::string cli = userConfigDirectory();
    QCoreApplication::setApplicationName(before);
    EXPECT_EQ(window, cli);
    // Both names lead to one folder ending in "/halvernp".
    EXPECT_TRUE(QString::fromStdString(window).endsWith("/halvernp")) << window;
}

TEST(SettingsDirectory, ReadOnlyProgramFolderFallsBack) {
    QTemporaryDir tmp;
    const QString program = tmp.filePath("program");
    ASSERT_TRUE(QDir().mkpath(program));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The permission bits may not stop a privileged user, so the test is skipped after write
    // permission is restored, letting the temporary folder be removed.
    if (QFileInfo(program).isWritable()) {
        QFile::setPermissions(
            program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running as a user who may write into read-only folders (root)";
    }
    EXPECT_FALSE(directoryWritable(program.toStdString()));
    // A program folder that cannot be written leads to some other folder.
    EXPECT_NE(settingsDirectory(program.toStdString()), program.toStdString());
    // Write permission is restored so the temporary folder can be deleted.
    QFile::setPermissions(program,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The tip is "COMn: path, description" when a listed device has the port's path. The description
// is left out when it is empty, and "(no device found)" is added when no listed device matches.
TEST(PortStatusTip, NamesTheDeviceAndWhetherItIsThere) {
    const PortChoice com3{3, "COM3", "/dev/ttyUSB2"};
    const SerialDevice adapter{"ttyUSB2", "/dev/ttyUSB2", "FT232R USB UART", "FTDI"};
    const SerialDevice other{"ttyUSB0", "/dev/ttyUSB0", "CP2102", "Silicon Labs"};

    EXPECT_EQ(portStatusTip(com3, portDevice(com3, {other, adapter})),
              "COM3: /dev/ttyUSB2, FT232R USB UART");
    EXPECT_EQ(portStatusTip(com3, portDevice(com3, {{"ttyUSB2", "/dev/ttyUSB2", "", ""}})),
              "COM3: /dev/ttyUSB2");
    EXPECT_EQ(portStatusTip(com3, portDevice(com3, {other})),
              "COM3: /dev/ttyUSB2 (no device found)");

    // Windows names the device by the port's own name.
    const PortChoice windows{3, "COM3", "COM3"};
    EXPECT_EQ(
        portStatusTip(windows, portDevice(windows, {{"COM3", "\\\\.\\COM3", "USB Serial", ""}})),
        "COM3: USB Serial");
    EXPECT_EQ(portStatusTip(windows, portDevice(windows, {})), "COM3 (no device found)");

    // Port 0 gives an empty tip.
    EXPECT_EQ(portStatusTip(0, {}), "");
    PortOverrides overrides;
    // This overload resolves the port's path through the overrides before looking for the device.
    overrides.set(1, "/nonexistent/ttyX");
    EXPECT_EQ(portStatusTip(1, overrides), "COM1: /nonexistent/ttyX (no device found)");

    // A device file that no serial port list holds (a pseudo-terminal) is there.
    QTemporaryFile pty;
    ASSERT_TRUE(pty.open());
    const PortChoice onPty{2, "COM2", pty.fileName().toStdString()};
    EXPECT_EQ(portStatusTip(onPty, portDevice(onPty, {other})), "COM2: " + onPty.devicePath);
}

TEST(PortStatusTip, FollowsALinkToTheDevice) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test body, so nothing below runs on Windows.
    GTEST_SKIP() << "links to serial devices (/dev/serial/by-id) are Linux's";
#endif
    QTemporaryDir tmp;
    const QString device = tmp.filePath("ttyUSB7");
    const QString link = tmp.filePath("usb-FTDI-if00");
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(device, link));
    // The listed device carries the canonical path while the port names the link, so a match shows
    // the link is resolved before comparing; the reported path stays the link.
    const std::string target = QFileInfo(device).canonicalFilePath().toStdString();

    const PortChoice port{4, "COM4", link.toStdString()};
    const PortDevice found = portDevice(port, {{"ttyUSB7", target, "FT232R USB UART", "FTDI"}});
    EXPECT_TRUE(found.present);
    EXPECT_EQ(found.description, "FT232R USB UART");
    EXPECT_EQ(found.devicePath, link.toStdString());
}

}  // namespace
}  // namespace halvernp
