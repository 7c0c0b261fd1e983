/*
 * Checks that each successful read of a virtual pager keeps a copy of the pager's own codeplug in
 * the session's backups folder, named by serial number and the time of a fixed clock. It also
 * checks that a folder that cannot be created, a write cut short, a failed read or an unset folder
 * leaves no backup file, and that the read still succeeds where it would have anyway. A fixture
 * wires a recording IO, a fake clock, a virtual pager and that pager's port into one session. A
 * helper rebuilds what a read should bring back, so a backup can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <string>

#include "cli_runner.h"
#include "codeplug/fieldmap.h"
#ifndef _WIN32
#include "file_size_limit.h"
#endif
#include "files/codeplug_file.h"
#include "link/clock.h"
#include "session/session.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;
using test::readAll;

// A session on a virtual pager whose reads are kept in a folder of its own,
// at 03:15:00 on 13 December 2026 by its clock.
struct BackedUpSession {
    QTemporaryDir dir;
    // The folder is not made here; the tests tell whether the session made it by whether it exists
    // after a read.
    std::string backups = dir.filePath("backups").toStdString();
    test::RecordingIO io;
    FakeClock clock;
    sim::VirtualPager pager;
    sim::VirtualPagerPort port{pager, clock};
    Session session{io};  // gone before the port it is attached to

    // The setup moves into the pager before the session attaches to the pager's port. The backup
    // clock returns one fixed moment, so file names are predictable.
    explicit BackedUpSession(sim::PagerSetup setup = {}) : pager(std::move(setup)) {
        session.setBackupsDirectory(backups);
        session.setBackupClock([] { return QDateTime(QDate(2026, 12, 13), QTime(3, 15, 0)); });
        session.attachPort(PortChoice{1, "COM1", "COM1"}, port, clock, PortOpening::ByTransaction);
    }
    // Only plain files are listed, so a folder made by the session never shows up as a backup.
    QStringList files() const {
        return QDir(QString::fromStdString(backups)).entryList(QDir::Files);
    }
};

// The codeplug a read of the pager gives, before the program fits it to
// itself: the pager's bytes in every area read, the start-up image elsewhere.
CodeplugImage asRead(const CodeplugImage& startUp, const CodeplugImage& eeprom) {
    // Starting from the start-up image keeps every byte outside the read areas at its start-up
    // value.
    CodeplugImage image = startUp;
    // The patch area comes from the pager's FAT. For example, a FAT start of 0x600 and a length of
    // 4 copy bytes 0x600 to 0x603.
    const std::size_t patchStart = eeprom.be16(fm::kFatStart);
    const std::size_t patchEnd = patchStart + eeprom.be16(fm::kFatLength);
    for (std::size_t a = 0; a < CodeplugImage::kSize; ++a)
        if (a < fm::kBlocksAB.end() || (a >= fm::kSignature && a < fm::kPagerId) ||
            (a >= patchStart && a < patchEnd))
            image[a] = eeprom[a];
    return image;
}

TEST(ReadBackups, EveryReadKeepsThePagersCodeplugUnderItsSerialNumberAndTime) {
    sim::PagerSetup setup;
    setup.serialNumber = "QKAPABA123";
    // The slower tick count makes the program convert its copy, so the two texts compared below
    // differ.
    setup.firmwareVersion = 10200;  // counts LED ticks slower than the codeplug says
    BackedUpSession f(setup);
    const CodeplugImage startUp = f.session.data().working;

    ASSERT_TRUE(f.session.readPager().ok());
    ASSERT_TRUE(f.session.readPager().ok());
    // The second read in the same second gets a "-2" suffix instead of overwriting the first file.
    // It is listed first because "-" sorts before ".".
    EXPECT_EQ(f.files(), (QStringList{"QKAPABA123-2026-12-13T031500-2.dat",
                                      "QKAPABA123-2026-12-13T031500.dat"}));
    EXPECT_EQ(f.session.lastBackupPath(), f.backups + "/QKAPABA123-2026-12-13T031500-2.dat");
    const QByteArray kept = readAll(QString::fromStdString(f.session.lastBackupPath()));
    // The backup holds the pager's bytes laid over the start-up image, not the program's working
    // copy.
    EXPECT_TRUE(kept.toStdString() == codeplugText(asRead(startUp, f.pager.eeprom())));
    // The program fitted its own copy to the firmware; the backup is the pager's.
    EXPECT_TRUE(kept.toStdString() != codeplugText(f.session.data().working));
    // A backup written without trouble adds no message of its own.
    EXPECT_EQ(f.io.texts(), (std::vector<std::string>(2, linkmsg::kCodeplugRead)));

    // What was kept loads as any codeplug file does.
    test::RecordingIO io;
    Session other(io);
    EXPECT_TRUE(other.loadFile(f.session.lastBackupPath()).ok()) << io.texts().front();
}

TEST(ReadBackups, ABackupThatCannotBeWrittenIsToldOnceAndTheReadStillSucceeds) {
    BackedUpSession f;
    // A plain file at the folder's path keeps the folder from being created.
    test::writeAll(QString::fromStdString(f.backups), "a file where the folder should be");
    ASSERT_TRUE(f.session.readPager().ok());
    ASSERT_TRUE(f.session.readPager().ok());
    // Only the first read reports the failure; the second read's message list holds just the
    // success text.
    const std::string told = "The codeplug read could not be kept as a backup in \"" + f.backups +
                             "\":\nThe folder cannot be created.\n" +
                             "The read itself is complete.";
    EXPECT_EQ(f.io.texts(),
              (std::vector<std::string>{linkmsg::kCodeplugRead, told, linkmsg::kCodeplugRead}));
    EXPECT_TRUE(f.session.lastBackupPath().empty());
}

TEST(ReadBackups, ABackupCutShortByAFullDiskLeavesNoFileAndIsToldOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "a full disk is stood for by a file size limit (RLIMIT_FSIZE), which Windows "
                    "does not have";
#else
    BackedUpSession f;
    {
        // The 1000-byte limit is below the 5680 bytes a backup takes, so each write is cut short.
        // Leaving the scope lifts the limit before the checks run.
        test::FileSizeLimit nearlyFull(1000);
        ASSERT_TRUE(f.session.readPager().ok());
        ASSERT_TRUE(f.session.readPager().ok());
    }
    // The folder itself was made; only the partial file was taken away.
    EXPECT_TRUE(QDir(QString::fromStdString(f.backups)).exists());
    EXPECT_EQ(f.files(), QStringList{}) << "no part of a backup is left";
    const std::string told = "The codeplug read could not be kept as a backup in \"" + f.backups +
                             "\":\nOnly 1000 of 5680 bytes could be written (the disk may be "
                             "full).\nThe read itself is complete.";
    EXPECT_EQ(f.io.texts(),
              (std::vector<std::string>{linkmsg::kCodeplugRead, told, linkmsg::kCodeplugRead}));
    EXPECT_TRUE(f.session.lastBackupPath().empty());
#endif
}

TEST(ReadBackups, NoBackupsWithoutAFolderOrWithoutASuccessfulRead) {
    BackedUpSession f;
    // A NAK to the identification fails the read before anything is kept, so no folder appears.
    f.pager.addFault(sim::FaultRule(sim::Fault::Nak, sim::Command::Identify));
    EXPECT_FALSE(f.session.readPager().ok());
    EXPECT_FALSE(QDir(QString::fromStdString(f.backups)).exists());

    // An empty path turns backups off even for a read that succeeds.
    f.session.setBackupsDirectory({});
    ASSERT_TRUE(f.session.readPager().ok());
    EXPECT_FALSE(QDir(QString::fromStdString(f.backups)).exists());
}

}  // namespace
}  // namespace halvernp
