#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>

#include "cli_runner.h"
#include "codeplug/address_rules.h"
#include "codeplug/control_rows.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/set_editing.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"
#include "test_support.h"

namespace halvernp {
namespace {

using test::runCli;
using test::writeAll;

// The bytes of a saved codeplug file, as Load Codeplug parses them.
std::optional<CodeplugImage> imageOf(const QString& path) {
    std::string error;
    const auto text = readCodeplugText(path.toStdString(), error);
    if (!text)
        return std::nullopt;
    test::RecordingIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    if (!loadCodeplugFile(dp, *text).ok())
        return std::nullopt;
    return dp.fileImage;
}

QJsonObject showJson(const QStringList& args, const QString& dir) {
    const auto run = runCli(QStringList{"show", "--json"} + args, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

TEST(CliShow, JsonOfTheStartUpCodeplug) {
    QTemporaryDir dir;
    const QJsonObject o = showJson({}, dir.path());
    ASSERT_FALSE(o.isEmpty());

    EXPECT_EQ(o["edtSerialNumber"].toString(), "0000000000");
    EXPECT_EQ(o["edtFrequency"].toString(), "930.5125");
    EXPECT_EQ(o["edtR"].toString(), "040011");
    EXPECT_EQ(o["edtN"].toString(), "8A5C80");
    EXPECT_EQ(o["rgpCodingFormatBaudRate"].toInt(-1), 1);  // POCSAG 1200
    EXPECT_EQ(o["rgpBandOption"].toInt(-1), 0);            // Wide Band

    struct Code {
        const char* box;
        const char* edit;
        bool enabled;
        const char* capcode;
    };
    const Code codes[] = {
        {"chkCapCode1", "edtCodeA", true, "1234560"},
        {"chkSecondAddress", "edtCodeB", true, "1234561"},
        {"chkCapCode3", "edtCodeC", false, "1234562"},
        {"chkCapCode4", "edtCodeD", false, "1234563"},
        {"chkCapCode5", "edtCodeE", false, "1234564"},
        {"chkCapCode6", "edtCodeF", true, "1234565"},
    };
    for (const Code& c : codes) {
        ASSERT_TRUE(o[c.box].isBool()) << c.box;
        EXPECT_EQ(o[c.box].toBool(), c.enabled) << c.box;
        EXPECT_EQ(o[c.edit].toString(), c.capcode) << c.edit;
    }

    EXPECT_EQ(o["edtOutofRangeTimer"].toString(), "30");
    EXPECT_EQ(o["edtPowerLEDON"].toString(), "5");
    EXPECT_EQ(o["edtPowerLEDOFF"].toString(), "35");
    EXPECT_EQ(o["edtBEEPFrequency"].toString(), "2728");
    EXPECT_EQ(o["lblAlerttime1"].toString(), "    4.00 Sec.");

    // Hidden edits and the alert-time labels are there; controls the fills
    // leave alone are not.
    for (const char* key : {"edtUp1", "edtLowBatteryWarning", "lblAlerttime6",
                            "lblOutofRangeAlerttime", "lblPowerAlertAlerttime", "chkResetkey"})
        EXPECT_TRUE(o.contains(key)) << key;
    for (const char* key : {"edtPagerPassword", "edtIncDec1", "rgpPLLICOption", "chkSpur"})
        EXPECT_FALSE(o.contains(key)) << key;
    // Check boxes give true or false, radio groups and lists an index, the
    // rest text; a Set editor's controls are named after their code.
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString control = it.key().section('.', -1);
        if (control.startsWith("chk"))
            EXPECT_TRUE(it.value().isBool()) << it.key().toStdString();
        else if (control.startsWith("rgp") || control.startsWith("cbo"))
            EXPECT_TRUE(it.value().isDouble()) << it.key().toStdString();
        else
            EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
    }
}

TEST(CliShow, ListingUsesTheCaptionsOfTheWindow) {
    QTemporaryDir dir;
    const auto run = runCli({"show"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* line : {
             "POCSAG Address Option\n",
             "  Frequency: 930.5125  R: 040011  N: 8A5C80\n",
             "  Baud Rate: POCSAG 1200  Band Option: Wide Band  LED Flash stay on: off\n",
             "  Code C: 1234562  CapCode: off  D-Alert: on",
             "Standard Option\n",
             "  Standby Power LED | ON-0.1s: 5  OFF-0.1s: 35\n",
             "  Battery (hidden) | Charger off: ",
         })
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST(CliShow, ShowsALoadedFileAndReportsWhatItCannotLoad) {
    QTemporaryDir dir;
    ASSERT_EQ(runCli({"save", "-o", "a.dat", "edtCodeF=2000"}, dir.path()).exitCode, 0);
    EXPECT_EQ(showJson({"a.dat"}, dir.path())["edtCodeF"].toString(), "0002000");

    const auto missing = runCli({"show", "nothing.dat"}, dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("Cannot read the codeplug file \"nothing.dat\""), std::string::npos);
    EXPECT_EQ(runCli({"show", "a.dat", "b.dat"}, dir.path()).exitCode, 2);
}

// Whatever the command line can set in the image, show lists as the file
// holds it: the JSON names every control that stands for bits of the image,
// and an assignment is compared with what the file holds, not with the
// start-up state.
TEST(CliShow, EveryControlTheImageHoldsIsListedFromTheFile) {
    QTemporaryDir dir;
    const QJsonObject o = showJson({}, dir.path());
    for (const ControlRow& row : controlRows()) {
        if (!row.inImage())
            continue;
        EXPECT_TRUE(o.contains(QString::fromStdString(row.name))) << row.name;
    }
    for (int code = 1; code <= kCodeCount; ++code)
        for (const SetControlRow& row : setControlRows()) {
            const std::string key = setControlKey(code, row.name);
            EXPECT_TRUE(o.contains(QString::fromStdString(key))) << key;
        }

    ASSERT_EQ(runCli({"save", "-o", "on.dat", "chkPowerLED=on"}, dir.path()).exitCode, 0);
    const auto on = imageOf(dir.filePath("on.dat"));
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->bit(0x221, 0x01));
    EXPECT_TRUE(showJson({"on.dat"}, dir.path())["chkPowerLED"].toBool());
    const auto listed = runCli({"show", "on.dat"}, dir.path());
    EXPECT_NE(listed.out.find("  Standby Power LED: on\n"), std::string::npos) << listed.out;

    const auto off =
        runCli({"save", "--from", "on.dat", "-o", "off.dat", "chkPowerLED=off"}, dir.path());
    ASSERT_EQ(off.exitCode, 0) << off.err;
    const auto cleared = imageOf(dir.filePath("off.dat"));
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->bit(0x221, 0x01));
    CodeplugImage expected = *on;
    expected.setBits(0x221, 0x01, false);
    EXPECT_TRUE(*cleared == expected) << "other bytes changed";
}

TEST(CliSaveAssignments, EachValueRunsTheRuleOfItsField) {
    QTemporaryDir dir;
    ASSERT_EQ(runCli({"save", "-o", "plain.dat"}, dir.path()).exitCode, 0);
    const auto plain = imageOf(dir.filePath("plain.dat"));
    ASSERT_TRUE(plain);

    struct Case {
        QStringList assignments;
        int exitCode;
        std::string err;
        std::function<void(const CodeplugImage&)> check;
    };
    const Case cases[] = {
        {{"edtCodeA=7"},
         3,
         "Address 1 is an illegal POCSAG address! The nearest default will be used.\n",
         [](const CodeplugImage& img) { EXPECT_EQ(img.be24(0x012), 0x000040u); }},
        // Save commits the field typed into last, as the window's Save does:
        // a duplicate address stops the command and nothing is written.
        {{"edtCodeB=1234560"},
         1,
         "ERROR: Duplicate codes exists.\nERROR: Duplicate codes exists.\n",
         nullptr},
        {{"chkCapCode3=on", "edtCodeC=1234570"},
         0,
         "",
         [](const CodeplugImage& img) {
             EXPECT_FALSE(img.bit(0x025, 0x08));
             // Bit 2 of code C's third byte is the save mark.
             EXPECT_EQ(img.be24(0x018), (1234570u << 3) | 0x04u);
         }},
        {{"edtSerialNumber=qkapaba123"},
         0,
         "",
         [](const CodeplugImage& img) { EXPECT_EQ(img.text(0x1ED, 10), "QKAPABA123"); }},
        // Values that stand, in the form the field shows them, on both pages.
        {{"rgpCodingFormatBaudRate=0", "chkInvertData=on", "edtOutofRangeTimer=25",
          "edtLowBatteryRecovery=1.3", "edtFrequency=929.5", "edtCodeF=8"},
         0,
         "",
         [](const CodeplugImage& img) {
             EXPECT_EQ(img[0x025] & 0xE0, 0x20);
             EXPECT_TRUE(img.bit(0x024, 0x10));
             EXPECT_EQ(img[0x1A6], 0x80 | 5);
             EXPECT_EQ(img[0x1EA], 0x50);
             EXPECT_EQ(img.be24(0x021), 8u << 3);
         }},
        // A value the rule can only store rounded is reported.
        {{"edtBEEPFrequency=4000", "edtOutofRangeTimer=23"},
         3,
         "edtBEEPFrequency=4000 is stored as 3968\nedtOutofRangeTimer=23 is stored as 20\n",
         [](const CodeplugImage& img) {
             EXPECT_EQ(img[0x1BB], 32);
             EXPECT_EQ(img[0x1A6] & 0x7F, 4);
         }},
        {{"edtTime1=0", "edtRepeatcount1=5"},
         3,
         "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.\n",
         [](const CodeplugImage& img) {
             EXPECT_EQ(img[0x101], 0);
             EXPECT_EQ(img[0x103], 5);
         }},
    };
    int k = 0;
    for (const Case& c : cases) {
        const QString out = QString("out%1.dat").arg(k++);
        const auto run = runCli(QStringList{"save", "-o", out} + c.assignments, dir.path());
        const std::string what = c.assignments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err;
        EXPECT_EQ(run.err, c.err) << what;
        const auto img = imageOf(dir.filePath(out));
        if (!c.check) {
            EXPECT_FALSE(img) << what;
            continue;
        }
        ASSERT_TRUE(img) << what;
        c.check(*img);
    }
}

TEST(CliSaveAssignments, AFrequencyOnAVhfImageGetsTheWordsOfItsPllChip) {
    QTemporaryDir dir;
    test::RecordingIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    // VHF A (band group 1, sub-band 1) with an empty synthesizer configuration,
    // which reads as PLL IC type 0.
    dp.working[0x1EC] = static_cast<std::uint8_t>((dp.working[0x1EC] & ~0x3E) | 0x02 | 0x08);
    dp.working[0x00A] = 0;
    dp.working[0x00B] = 0;
    const auto text = formatCodeplugFile(dp);
    ASSERT_TRUE(text);
    writeAll(dir.filePath("vhf.dat"), *text);

    const auto run =
        runCli({"save", "--from", "vhf.dat", "-o", "out.dat", "edtFrequency=148.5125"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto img = imageOf(dir.filePath("out.dat"));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->be24(0x004), 0x001A31u);
    EXPECT_EQ(img->be24(0x007), 0x004F72u);
    EXPECT_EQ(showJson({"out.dat"}, dir.path())["edtFrequency"].toString(), "148.5125");
}

TEST(CliSaveAssignments, AnAssignmentThatCannotRunWritesNothing) {
    QTemporaryDir dir;
    const QStringList refused[] = {
        {"edtCodeA"},                   // no value
        {"nosuch=1"},                   // no such control
        {"lblAlerttime1=1"},            // nothing to set
        {"chkSpur=on"},                 // its click stores nothing
        {"edtTime1=1.5"},               // the key filter drops "."
        {"edtTime1=100"},               // the field holds two characters
        {"chkVIB1=1"},                  // on or off
        {"rgpCodingFormatBaudRate=3"},  // three items
        {"rgpCodingFormatBaudRate=1x"},
        {"edtCodeC=1234570"},                // code C is off
        {"chkVoice1=on"},                    // never enabled
        {"edtTime2=5", "edtCodeD=1234571"},  // stops before writing, after a good one
    };
    for (const QStringList& args : refused) {
        const auto run = runCli(QStringList{"save", "-o", "out.dat"} + args, dir.path());
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString() << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("halvernp-cli: ", 0), 0u) << run.err;
        EXPECT_FALSE(QFile::exists(dir.filePath("out.dat"))) << args.join(' ').toStdString();
    }
}

TEST(CliSaveAssignments, SetEditorControlsByCodeAndTheirListing) {
    QTemporaryDir dir;
    const auto run =
        runCli({"save", "-o", "sets.dat", "chkDefaultAlert2=off", "setB.chkExtendID5=on",
                "setB.cboExtendIDfunction5=4", "setF.edtSetLED2Cadence=01", "setA.edtSetRepeat=3"},
               dir.path());
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(run.err,
              "Cadence must be a 16 digits binary NO.\nIt will be reset to 0101010101010101\n");
    const auto img = imageOf(dir.filePath("sets.dat"));
    ASSERT_TRUE(img);
    EXPECT_EQ((*img)[0x12B], 0x85);
    EXPECT_EQ(img->be16(0x187 + 8), 0x5555);

    const QJsonObject o = showJson({"sets.dat"}, dir.path());
    EXPECT_EQ(o["setB.chkExtendID5"].toBool(), true);
    EXPECT_EQ(o["setB.cboExtendIDfunction5"].toInt(), 4);
    EXPECT_EQ(o["setB.cboExtendIDfunction6"].toInt(), 0);
    EXPECT_EQ(o["setF.edtSetLED2Cadence"].toString(), "0101010101010101");
    EXPECT_EQ(o["setA.edtSetTime"].toString(), "25");
    EXPECT_EQ(o["setE.cboSetVoiceSegment"].toInt(), 0);  // segment 1
    EXPECT_EQ(o["setF.edtSetRepeat"].toString(), "0");
    // Each set's flash time: 25 x 5 ms x 16 steps x 3.
    EXPECT_EQ(o["setA.lblSetAlerttime"].toString(), "    6.00 Sec.");

    // The listing shows each set as its editor does, the groups it hides
    // marked.
    const auto listed = runCli({"show", "sets.dat"}, dir.path());
    for (const char* line : {
             "Set A\n  Post Alert LED Flash Settings | Time-5ms: 25  LED1 Cadence: "
             "1010101010101010  LED2 Cadence: 0101010101010101  Repeat cnt: 3  Flash time: 6.00 "
             "Sec.\n  Voice Segment (hidden): Voice Segment#1\n  Extend ID (hidden) | ?0: off  ",
             "Set B\n",
             "\n  Extend ID | ?0: off  ?1: off  ?2: off  ?3: off  ?4: off  ?5: Alert X16  ?6: off  "
             "?7: off  ?8: off  ?9: off  ?A: off  ?B: off  ?C: off  ?D: off  ?E: off  ?F: off\n"
             "Set C\n",
             "Set F\n  Post Alert LED Flash Settings | Time-5ms: 25  LED1 Cadence: "
             "1010101010101010  LED2 Cadence: 0101010101010101  Repeat cnt: 0  Flash time: 0.00 "
             "Sec.\n",
         })
        EXPECT_NE(listed.out.find(line), std::string::npos) << line << "\n" << listed.out;

    // A control its editor hides is a usage error; nothing is written.
    const auto hidden = runCli({"save", "-o", "none.dat", "setB.chkExtendID5=on"}, dir.path());
    EXPECT_EQ(hidden.exitCode, 2);
    EXPECT_FALSE(QFile::exists(dir.filePath("none.dat")));
}

// A Set editor's control changed in a file stores its bits of the code's
// record and nothing else, and show lists the file's value.
TEST(CliSaveAssignments, ASetEditorControlChangesOnlyItsBitsOfTheFile) {
    QTemporaryDir dir;
    test::RecordingIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    // Code B with the Voice box and without D-Alert: both groups shown.
    constexpr std::size_t b = 0x11B;
    dp.working[b] = 0x02;
    dp.working[b + 4] = 1;          // Voice Segment#1
    dp.working[b + 10] = 7;         // Repeat cnt
    dp.working[b + 11 + 5] = 0x85;  // ?5 Alert X16
    dp.working[b + 11 + 6] = 0x03;  // ?6 off, Alert X3 kept
    dp.working[b + 11 + 7] = 0x8D;  // ?7 Voice ON: no list position
    const auto text = formatCodeplugFile(dp);
    ASSERT_TRUE(text);
    writeAll(dir.filePath("a.dat"), *text);
    const auto a = imageOf(dir.filePath("a.dat"));
    ASSERT_TRUE(a);

    struct Case {
        const char* assignment;
        std::size_t at;
        std::uint8_t before;
        std::uint8_t after;
        QJsonValue shownBefore;
        QJsonValue shownAfter;
    };
    const Case cases[] = {
        {"setB.chkExtendID5=off", b + 16, 0x85, 0x05, true, false},
        {"setB.chkExtendID6=on", b + 17, 0x03, 0x83, false, true},
        {"setB.cboExtendIDfunction7=11", b + 18, 0x8D, 0x8C, -1, 11},
        {"setB.cboSetVoiceSegment=9", b + 4, 1, 10, 0, 9},
        {"setB.edtSetRepeat=99", b + 10, 7, 99, "7", "99"},
    };
    const QJsonObject before = showJson({"a.dat"}, dir.path());
    int k = 0;
    for (const Case& c : cases) {
        const QString out = QString("b%1.dat").arg(k++);
        const QString key = QString(c.assignment).section('=', 0, 0);
        EXPECT_EQ((*a)[c.at], c.before) << c.assignment;
        EXPECT_EQ(before[key], c.shownBefore) << c.assignment;
        const auto run = runCli({"save", "--from", "a.dat", "-o", out, c.assignment}, dir.path());
        ASSERT_EQ(run.exitCode, 0) << c.assignment << "\n" << run.err;
        const auto saved = imageOf(dir.filePath(out));
        ASSERT_TRUE(saved);
        CodeplugImage expected = *a;
        expected[c.at] = c.after;
        // The record's block ends in its checksum, which the save sums afresh.
        expected.setBe16(fieldmap::kBlockBChecksum, saved->be16(fieldmap::kBlockBChecksum));
        EXPECT_TRUE(*saved == expected) << c.assignment;
        EXPECT_EQ(showJson({out}, dir.path())[key], c.shownAfter) << c.assignment;
    }
}

}  // namespace
}  // namespace halvernp
