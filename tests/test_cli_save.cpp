/*
 * Runs the program's save command in temporary folders and checks the files it writes, what it
 * refuses, and what it prints. A good save gives a 5680-byte file starting with a fixed header
 * record, and reloading it through --from writes the same bytes again. An existing output is
 * replaced only with --force, which keeps the old one as a .bak. Load failures are built by
 * changing a byte of a freshly formatted start-up image, and each must exit with 1, print its own
 * message and write nothing. Usage mistakes exit with 2.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cli_runner.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "files/codeplug_file.h"
#include "test_support.h"

namespace halvernp {
namespace {

using test::readAll;
using test::runCli;
using test::writeAll;

TEST(CliSave, StartUpCodeplugAndARoundTripThroughAFile) {
    QTemporaryDir dir;
    // With no --from, save writes the start-up codeplug.
    const auto first = runCli({"save", "-o", "a.dat"}, dir.path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(first.err.empty()) << first.err;
    const QByteArray a = readAll(dir.filePath("a.dat"));
    EXPECT_EQ(a.size(), 5680);
    EXPECT_TRUE(a.startsWith("S00900004B4F42414C5439\r\n"));

    // Comparing b.dat with a.dat shows that loading a saved file and saving it again loses nothing
    // for this image.
    const auto second = runCli({"save", "--from", "a.dat", "-o", "b.dat"}, dir.path());
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(readAll(dir.filePath("b.dat")), a);
    // Nothing but the two files: no temporary is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // srecord's own reader agrees on the header and the data range.
    QProcess info;
    info.start("srec_info", {dir.filePath("a.dat")});
    // If srec_info cannot be started, the test is skipped rather than failed, so the outside check
    // only runs where srecord is installed.
    if (!info.waitForStarted())
        GTEST_SKIP() << "srec_info is not installed";
    ASSERT_TRUE(info.waitForFinished());
    const QString report = info.readAllStandardOutput();
    EXPECT_TRUE(report.contains("Header: \"KOBALT\"")) << report.toStdString();
    EXPECT_TRUE(report.contains("Data:   0000 - 07FF")) << report.toStdString();
}

TEST(CliSave, AnExistingFileIsKeptUnlessForcedAndThenBackedUp) {
    QTemporaryDir dir;
    writeAll(dir.filePath("a.dat"), "old contents");
    // Without --force the command stops before writing, so the old contents must still be there
    // afterwards.
    const auto refused = runCli({"save", "-o", "a.dat"}, dir.path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "a.dat already exists.\n--force replaces it and keeps the old file as a.dat.bak.\n");
    EXPECT_EQ(readAll(dir.filePath("a.dat")), "old contents");

    const auto forced = runCli({"save", "-o", "a.dat", "--force"}, dir.path());
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(readAll(dir.filePath("a.dat.bak")), "old contents");
    EXPECT_EQ(readAll(dir.filePath("a.dat")).size(), 5680);
}

TEST(CliSave, ALoadFailurePrintsItsMessageAndWritesNothing) {
    test::RecordingIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    ASSERT_TRUE(formatCodeplugFile(dp));
    // The copy is taken only after formatting succeeds, so every spoiled case starts from the same
    // image.
    const CodeplugImage saved = dp.working;
    // Copies the saved image, applies one edit to the copy and returns its file text, so each case
    // differs from a good file only where its edit reaches.
    auto spoiled = [&](auto edit) {
        CodeplugImage image = saved;
        edit(image);
        return codeplugText(image);
    };
    namespace fm = fieldmap;
    std::string badRecord = codeplugText(saved);
    // Flips the lowest bit of one character 40 characters into the record beginning "S1130010", so
    // that record's checksum no longer matches.
    badRecord[badRecord.find("S1130010") + 40] ^= 1;

    // Every way a file can fail to load, each with its own message.
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } const cases[] = {
        {"record.dat", badRecord, std::string(filemsg::kRecordChecksum) + "\n"},
        {"short.dat", "S00900004B4F42414C5439\r\n", missingRecordMessage(1, false) + "\n"},
        {"cut.dat", codeplugText(saved).substr(0, 3000), missingRecordMessage(68, true) + "\n"},
        {"id.dat", spoiled([](CodeplugImage& i) { i[fm::kPagerIdComplement] = 0x0E; }),
         "PAGER ID ERROR,Please Update Codeplug file\n"},
        {"flex.dat", spoiled([](CodeplugImage& i) {
             // 0xF0 and 0x0F are bitwise complements, unlike the pair in id.dat, so this case
             // fails on the ID's value and not on its complement.
             i[fm::kPagerId] = 0xF0;
             i[fm::kPagerIdComplement] = 0x0F;
         }),
         "Pager ID is FLEX,Please load file again\n"},
        {"later.dat", spoiled([](CodeplugImage& i) { i.setText(fm::kVersionText, "010211"); }),
         "This codeplug has been saved with a later\nZAV version. It cannot be load by this "
         "ZAV.\n"},
        {"group3.dat", spoiled([](CodeplugImage& i) { i[fm::kBandByte] = 0x06; }),
         "File Data Error,please Load new file codeplug or Read Pager again.\n"},
        {"subband.dat", spoiled([](CodeplugImage& i) { i[fm::kBandByte] = 0x22; }),
         "EEPROM Data Error,please\ncontact service center for further information.\n"},
        {"patch.dat", spoiled([](CodeplugImage& i) { i[fm::kSignature] = 'p'; }),
         "The file does not have data, Please Update File\n"},
        {"fat.dat", spoiled([](CodeplugImage& i) { i[fm::kFatChecksum] ^= 0x40; }),
         "The file Data Error, Please Update file.\n"},
        {"block.dat", spoiled([](CodeplugImage& i) { i[0x602] ^= 0x40; }),
         "The file data Error, Please Update File\n"},
    };
    QTemporaryDir dir;
    // SCOPED_TRACE names the case in any failure. out.dat is checked after every case, so any case
    // that wrote it would fail there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(dir.filePath(c.name), c.text);
        const auto r = runCli({"save", "--from", c.name, "-o", "out.dat"}, dir.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(QFile::exists(dir.filePath("out.dat")));
    }
    // For a file that does not exist, only the file's name must appear in the message.
    const auto missing = runCli({"save", "--from", "nowhere.dat", "-o", "out.dat"}, dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("nowhere.dat"), std::string::npos);
    EXPECT_FALSE(QFile::exists(dir.filePath("out.dat")));
}

TEST(CliSave, UsageErrorsExitWithTwo) {
    QTemporaryDir dir;
    // An empty argument list and an unknown command count as usage errors too.
    for (const QStringList& args :
         {QStringList{"save"}, QStringList{"save", "-o"}, QStringList{"save", "--bogus", "-o", "x"},
          QStringList{"frobnicate"}, QStringList{}}) {
        const auto r = runCli(args, dir.path());
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_NE(r.err.find("Usage"), std::string::npos);
    }
    // None of the usage errors may leave any file behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace halvernp
