#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "cli_runner.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"
#include "test_support.h"

namespace halvernp {
namespace {

using test::readAll;
using test::runCli;
using test::writeAll;

// Saves the start-up codeplug with the assignments; the test fails when the
// save does not stand as typed.
void saveWith(const QString& dir, const QString& out, const QStringList& assignments) {
    const auto run = runCli(QStringList{"save", "-o", out} + assignments, dir);
    ASSERT_EQ(run.exitCode, 0) << assignments.join(' ').toStdString() << "\n" << run.err;
}

QJsonObject showJsonOf(const QString& dir, const QString& in) {
    const auto run = runCli({"show", "--json", in}, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

void showJsonTo(const QString& dir, const QString& in, const QString& out) {
    const auto run = runCli({"show", "--json", in}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    writeAll(QDir(dir).filePath(out), run.out);
}

// Each set with values of its own, its extended IDs on and off, some under a
// D-Alert that hides them again, a repeat count under "LED Flash stay on", and
// one set of a code that is then switched off.
QStringList everySet() {
    QStringList out{"chkCapCode3=on", "chkCapCode4=on", "chkCapCode5=on"};
    const char letters[] = "ABCDEF";
    for (int n = 1; n <= 6; ++n) {
        const QString set = QString("set%1.").arg(letters[n - 1]);
        const QString d = QString::number(n);
        out << "chkDefaultAlert" + d + "=off" << set + "edtSetTime=" + QString::number(10 + n)
            << set +
                   "edtSetLED1Cadence=" + QString("1100").repeated(n % 4 + 1).leftJustified(16, '0')
            << set + "edtSetLED2Cadence=0000111100001111"
            << set + "edtSetRepeat=" + QString::number(n) << set + "chkExtendID" + d + "=on"
            << set + "cboExtendIDfunction" + d + "=" + QString::number(n + 4)
            << set + "chkExtendIDF=on" << set + "cboExtendIDfunctionF=11"
            << set + "chkExtendIDF=off";
        if (n % 2 == 0)
            out << "chkDefaultAlert" + d + "=on";
    }
    out << "chkLEDFlashforever=on"
        << "chkCapCode4=off";
    return out;
}

TEST(CodeplugJson, ItsJsonImportedOnTheDefaultGivesBackTheSameFile) {
    const struct {
        const char* name;
        QStringList assignments;
    } codeplugs[] = {
        {"default", {}},
        {"sets", everySet()},
        {"address page",
         {"edtSerialNumber=QKAPABA123", "edtFrequency=929.5125", "rgpCodingFormatBaudRate=0",
          "edtCodeA=100", "chkSecondAddress=off", "chkCapCode3=on", "edtCodeC=2000000",
          "chkCapCode4=on", "edtCodeD=77", "chkVIB4=off", "edtTime4=9", "edtCadence4=10011001",
          "edtRepeatcount4=12", "chkCapCode4=off", "chkLED6=on", "chkCapCode1=off"}},
        // The standard page with its hidden battery thresholds and BEEP
        // frequency, and an Out of Range alert edited and then switched off.
        {"standard page",
         {"chkInvertData=on",
          "edtOutofRangeTimer=45",
          "chkOutofRangeVIB=on",
          "edtOutofRangeTime=7",
          "edtOutofRangeCadence=10101010",
          "edtOutofRangeRepeatcnt=3",
          "chkOutofRangeIndicator=off",
          "chkPowerAlertLED=off",
          "edtPowerAlertTime=40",
          "edtPowerAlertCadence=11100000",
          "edtPowerAlertRepeatcnt=5",
          "edtPowerLEDON=12",
          "edtPowerLEDOFF=80",
          "chkResetkey=off",
          "edtUp1=1.30",
          "edtDown1=1.25",
          "edtUp2=1.20",
          "edtDown2=1.10",
          "edtUp3=1.35",
          "edtDown3=1.28",
          "edtUp4=1.22",
          "edtDown4=1.12",
          "edtChargeroff=1.45",
          "edtRecharg=1.41",
          "edtLowBatteryRecovery=1.31",
          "edtLowBatteryWarning=1.23",
          "edtBEEPFrequency=3194"}},
    };
    QTemporaryDir dir;
    for (const auto& c : codeplugs) {
        SCOPED_TRACE(c.name);
        saveWith(dir.path(), "x.dat", c.assignments);
        showJsonTo(dir.path(), "x.dat", "x.json");
        if (HasFatalFailure())
            return;
        const QByteArray original = readAll(dir.filePath("x.dat"));

        // Onto the default, and onto the codeplug itself.
        for (const QStringList& from : {QStringList{}, QStringList{"--from", "x.dat"}}) {
            QFile::remove(dir.filePath("y.dat"));
            const auto run = runCli(
                QStringList{"save", "--from-json", "x.json", "-o", "y.dat"} + from, dir.path());
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(readAll(dir.filePath("y.dat")), original) << from.join(' ').toStdString();
        }
        QFile::remove(dir.filePath("x.dat"));
    }
}

TEST(CodeplugJson, OneLinePerNameInOrderSoThatAChangeShowsOnlyItsLines) {
    QTemporaryDir dir;
    saveWith(dir.path(), "a.dat", {});
    saveWith(dir.path(), "b.dat", {"edtTime1=30"});
    const auto a = runCli({"show", "--json", "a.dat"}, dir.path());
    const auto b = runCli({"show", "--json", "b.dat"}, dir.path());
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const QStringList linesA = QString::fromStdString(a.out).split('\n');
    const QStringList linesB = QString::fromStdString(b.out).split('\n');
    ASSERT_EQ(linesA.size(), linesB.size());

    // "{", one indented "NAME": VALUE line per name in ascending order, "}"
    // and a line feed.
    EXPECT_EQ(linesA.front(), "{");
    EXPECT_EQ(linesA.mid(linesA.size() - 2), (QStringList{"}", ""}));
    const QRegularExpression line(
        R"re(^    "([A-Za-z0-9.]+)": (true|false|-?[0-9]+|"[^"]*"),?$)re");
    QString previous;
    for (const QString& text : linesA.mid(1, linesA.size() - 3)) {
        const auto match = line.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        EXPECT_LT(previous.toLatin1(), match.captured(1).toLatin1()) << text.toStdString();
        previous = match.captured(1);
    }

    QStringList changed;
    for (qsizetype i = 0; i < linesA.size(); ++i)
        if (linesA[i] != linesB[i])
            changed << linesB[i];
    EXPECT_EQ(changed, (QStringList{R"(    "edtTime1": "30",)",
                                    R"(    "lblAlerttime1": "    4.80 Sec.",)"}));
}

TEST(CodeplugJson, ImportsAsTheAssignmentsOfTheCommandLine) {
    QTemporaryDir dir;
    saveWith(dir.path(), "plain.dat", {});
    const QByteArray plain = readAll(dir.filePath("plain.dat"));
    const struct {
        const char* json;
        int exitCode;
        std::string err;                                  // the start of standard error
        std::function<void(const CodeplugImage&)> check;  // nullptr: nothing written
    } cases[] = {
        {R"({"edtTime1": "1.5"})", 2,
         "halvernp-cli: edtTime1=1.5: the field does not take the character \".\"\n", nullptr},
        {R"({"nosuch": "1"})", 2, "halvernp-cli: in.json: unknown option nosuch\n", nullptr},
        {R"({"chkVIB1": "on"})", 2,
         "halvernp-cli: in.json: chkVIB1: a check box takes true or false\n", nullptr},
        {R"({"rgpCodingFormatBaudRate": 1.5})", 2,
         "halvernp-cli: in.json: rgpCodingFormatBaudRate: an item index is a whole number\n",
         nullptr},
        {R"(["edtTime1"])", 2, "halvernp-cli: in.json: the JSON is not one object", nullptr},
        {R"({"edtTime1": )", 2, "halvernp-cli: in.json: not JSON: ", nullptr},
        // Voice is never enabled, and its Set editor never shows the voice
        // segment without it.
        {R"({"chkVoice1": true})", 2,
         "halvernp-cli: chkVoice1 is disabled at this point, as in the window\n", nullptr},
        {R"({"setA.cboSetVoiceSegment": 3})", 2,
         "halvernp-cli: setA.cboSetVoiceSegment: Set A does not show cboSetVoiceSegment, as in the "
         "window\n",
         nullptr},
        // A value its control already shows is left alone, also when the
        // control is closed.
        {R"({"chkVoice1": false, "edtCodeC": "1234562", "rgpBandOption": 0})", 0, "",
         [&](const CodeplugImage& img) { EXPECT_EQ(codeplugText(img), plain.toStdString()); }},
        {R"({"edtTime1": "0", "edtRepeatcount1": "5"})", 3,
         "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.\n",
         [](const CodeplugImage& img) {
             EXPECT_EQ(img[0x101], 0);
             EXPECT_EQ(img[0x103], 5);
         }},
        {R"({"edtBEEPFrequency": "4000"})", 3, "edtBEEPFrequency=4000 is stored as 3968\n",
         [](const CodeplugImage& img) { EXPECT_EQ(img[0x1BB], 32); }},
        // Save commits the field set last: a duplicate stops it. Two codes
        // that swap their addresses meet the duplicate at the first: as in
        // the window, nothing goes further and the save stops there.
        {R"({"edtCodeB": "1234560"})", 1,
         "ERROR: Duplicate codes exists.\nERROR: Duplicate codes exists.\n", nullptr},
        {R"({"edtCodeA": "1234561", "edtCodeB": "1234560"})", 1,
         "ERROR: Duplicate codes exists.\nERROR: Duplicate codes exists.\n", nullptr},
        // Code C is off: its row is opened for the new address and closed
        // again; the address word gets the save mark.
        {R"({"edtCodeC": "0002000", "edtTime3": "9"})", 0, "",
         [](const CodeplugImage& img) {
             EXPECT_EQ(img.be24(0x018), (2000u << 3) | 0x04u);
             EXPECT_EQ(img[0x136 + 1], 8);
             EXPECT_TRUE(img.bit(0x025, 0x08));
         }},
        // D-Alert hides set B's extended IDs; a function is picked in a row
        // that stays off.
        {R"({"setB.cboExtendIDfunction5": 4, "setB.chkExtendID6": true})", 0, "",
         [](const CodeplugImage& img) {
             EXPECT_EQ(img[0x11B + 11 + 5], 0x05);
             EXPECT_EQ(img[0x11B + 11 + 6], 0x80);
             EXPECT_TRUE(img.bit(0x11B, 0x10));
         }},
        // Labels and computed values are checked against the file written.
        {R"({"lblAlerttime1": "    9.00 Sec.", "edtR": "040011"})", 3,
         "lblAlerttime1: the JSON says \"    9.00 Sec.\", the codeplug shows \"    4.00 Sec.\"\n",
         [&](const CodeplugImage& img) { EXPECT_EQ(codeplugText(img), plain.toStdString()); }},
        // After a byte order mark, as an editor on Windows may save it.
        {"\xEF\xBB\xBF"
         R"({"edtTime1": "30", "lblAlerttime1": "    4.80 Sec.", "setA.edtSetTime": "25"})",
         0, "", [](const CodeplugImage& img) { EXPECT_EQ(img[0x101], 29); }},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        writeAll(dir.filePath("in.json"), c.json);
        const QString out = QString("out%1.dat").arg(k++);
        const auto run = runCli({"save", "--from-json", "in.json", "-o", out}, dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        }
        const QByteArray written = readAll(dir.filePath(out));
        if (!c.check) {
            EXPECT_FALSE(QFile::exists(dir.filePath(out)));
            continue;
        }
        ASSERT_FALSE(written.isEmpty());
        test::RecordingIO io;
        DataProcess dp(io);
        initialiseWorkingImage(dp);
        ASSERT_TRUE(loadCodeplugFile(dp, normaliseLineEnds(written.toStdString())).ok());
        c.check(dp.fileImage);
    }

    // The assignments of the command line come after the JSON's.
    writeAll(dir.filePath("in.json"), R"({"edtTime1": "30"})");
    const auto both =
        runCli({"save", "--from-json", "in.json", "-o", "both.dat", "edtTime1=40"}, dir.path());
    ASSERT_EQ(both.exitCode, 0) << both.err;
    EXPECT_EQ(showJsonOf(dir.path(), "both.dat")["edtTime1"].toString(), "40");

    // So do the assignments of the command line, which once went on past the
    // duplicate and wrote both codes with one address.
    const auto swap =
        runCli({"save", "-o", "swap.dat", "edtCodeA=1234561", "edtCodeB=1234560"}, dir.path());
    EXPECT_EQ(swap.exitCode, 1);
    EXPECT_EQ(swap.err, "ERROR: Duplicate codes exists.\nERROR: Duplicate codes exists.\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("swap.dat")));
    // A code ticked on onto another code's address stays off, its row
    // disabled, as the image holds it: its address cannot be typed then.
    const auto ontoA = runCli({"save", "-o", "onto.dat", "edtCodeA=1234562", "chkCapCode3=on",
                               "edtCodeC=3", "edtTime3=9"},
                              dir.path());
    EXPECT_EQ(ontoA.exitCode, 2);
    EXPECT_EQ(ontoA.err.substr(0, ontoA.err.find("Usage:")),
              "ERROR: Duplicate codes exists.\nhalvernp-cli: edtCodeC is disabled at this point, "
              "as in the window\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("onto.dat")));
    // An illegal address is replaced, not checked for duplicates, and the
    // run goes on.
    const auto illegal = runCli(
        {"save", "-o", "illegal.dat", "chkCapCode3=on", "edtCodeC=3", "edtTime3=9"}, dir.path());
    EXPECT_EQ(illegal.exitCode, 3);
    EXPECT_EQ(illegal.err,
              "Address 3 is an illegal POCSAG address! The nearest default will be used.\n");
    EXPECT_EQ(showJsonOf(dir.path(), "illegal.dat")["edtTime3"].toString(), "9");

    const auto missing = runCli({"save", "--from-json", "none.json", "-o", "none.dat"}, dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.rfind("Cannot read the JSON file \"none.json\": ", 0), 0u) << missing.err;
    EXPECT_FALSE(QFile::exists(dir.filePath("none.dat")));
}

TEST(CodeplugDiff, ListsTheControlsThatDifferPageByPageAndTheBytesApart) {
    QTemporaryDir dir;
    saveWith(dir.path(), "a.dat", {});
    saveWith(dir.path(), "b.dat",
             {"edtCodeA=100", "edtPowerLEDON=9", "chkDefaultAlert2=off", "setB.chkExtendID5=on",
              "chkDefaultAlert2=on"});
    showJsonTo(dir.path(), "b.dat", "b.json");

    const auto same = runCli({"diff", "a.dat", "a.dat"}, dir.path());
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(same.out, "");
    const auto ownJson = runCli({"diff", "b.json", "b.dat"}, dir.path());
    EXPECT_EQ(ownJson.exitCode, 0) << ownJson.err;
    EXPECT_EQ(ownJson.out, "");

    const auto run = runCli({"diff", "a.dat", "b.dat"}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "POCSAG Address Option\n"
              "  Code A (edtCodeA): 1234560 -> 0000100\n"
              "Standard Option\n"
              "  Standby Power LED | ON-0.1s (edtPowerLEDON): 5 -> 9\n"
              "Set B\n"
              "  Extend ID | Extend ID5 (setB.chkExtendID5): off -> on\n"
              "Bytes outside the controls\n"
              "  0x0FE-0x0FF checksum of block A: F4 5E -> F5 85\n"
              "  0x1FD-0x1FE checksum of block B: E2 76 -> E1 C3\n");

    // A part of a JSON is compared in the names it gives.
    writeAll(dir.filePath("part.json"), R"({"edtCodeA": "0000100", "edtCodeB": "1234561"})");
    const auto part = runCli({"diff", "part.json", "b.dat"}, dir.path());
    EXPECT_EQ(part.exitCode, 0) << part.err;
    EXPECT_EQ(part.out, "");
    const auto partDiffers = runCli({"diff", "part.json", "a.dat"}, dir.path());
    EXPECT_EQ(partDiffers.exitCode, 1) << partDiffers.err;
    EXPECT_EQ(partDiffers.out,
              "POCSAG Address Option\n"
              "  Code A (edtCodeA): 0000100 -> 1234560\n"
              "Bytes outside the controls: not compared (a JSON gives none)\n");

    // Against a JSON no bytes are compared.
    const auto json = runCli({"diff", "a.dat", "b.json", "--json"}, dir.path());
    EXPECT_EQ(json.exitCode, 1) << json.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_FALSE(o["same"].toBool(true));
    EXPECT_FALSE(o["bytesCompared"].toBool(true));
    EXPECT_TRUE(o["bytes"].toArray().isEmpty());
    const QJsonArray controls = o["controls"].toArray();
    ASSERT_EQ(controls.size(), 3);
    EXPECT_EQ(controls[0].toObject(), (QJsonObject{{"page", "POCSAG Address Option"},
                                                   {"caption", "Code A"},
                                                   {"name", "edtCodeA"},
                                                   {"a", "1234560"},
                                                   {"b", "0000100"}}));
    EXPECT_EQ(controls[2].toObject()["a"], QJsonValue(false));
    EXPECT_EQ(controls[2].toObject()["b"], QJsonValue(true));
}

TEST(CodeplugDiff, BytesNoControlShowsAloneMakeADifference) {
    test::RecordingIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    ASSERT_TRUE(formatCodeplugFile(dp));
    CodeplugImage changed = dp.working;
    changed[fieldmap::kPowerTime] = 0x61;
    changed.setText(fieldmap::kVersionText, "010204");
    // Two runs four equal bytes apart in the patch area show as one, cut
    // short after sixteen bytes.
    for (std::size_t k = 0; k < 20; ++k)
        if (k < 10 || k >= 14)
            changed[fieldmap::kPatchArea + k] = static_cast<std::uint8_t>(k);
    QTemporaryDir dir;
    writeAll(dir.filePath("a.dat"), codeplugText(dp.working));
    writeAll(dir.filePath("b.dat"), codeplugText(changed));

    const auto run = runCli({"diff", "a.dat", "b.dat"}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out,
              "Bytes outside the controls\n"
              "  0x1FB-0x1FC codeplug version stamp: 31 30 -> 30 34\n"
              "  0x220 standby power time, LED and cadence (hidden): 60 -> 61\n"
              "  0x500-0x513 patch area (20 bytes): 60 60 60 60 60 60 60 60 60 60 60 60 60 60 60 "
              "60 ... -> 00 01 02 03 04 05 06 07 08 09 60 60 60 60 0E 0F ...\n");
    // The JSON gives every byte of a run.
    const auto json = runCli({"diff", "--json", "a.dat", "b.dat"}, dir.path());
    const QJsonArray bytes =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out))["bytes"].toArray();
    ASSERT_EQ(bytes.size(), 3);
    EXPECT_EQ(bytes[2].toObject(),
              (QJsonObject{{"first", 0x500},
                           {"last", 0x513},
                           {"area", "patch area"},
                           {"a", QString("60 ").repeated(19) + "60"},
                           {"b", "00 01 02 03 04 05 06 07 08 09 60 60 60 60 0E 0F 10 11 12 13"}}));
}

TEST(CodeplugDiff, UsageErrorsAndInputsItCannotReadExitWithTwo) {
    QTemporaryDir dir;
    saveWith(dir.path(), "a.dat", {});
    std::string corrupt = readAll(dir.filePath("a.dat")).toStdString();
    corrupt[corrupt.find("S1130010") + 40] ^= 1;
    writeAll(dir.filePath("corrupt.dat"), corrupt);
    writeAll(dir.filePath("bad.json"), R"({"edtCodeA": 5})");
    const struct {
        QStringList args;
        std::string err;  // the start of standard error
    } cases[] = {
        {{"diff", "a.dat", "corrupt.dat"},
         "*** File I/O Error ***\nError checking on record failed!\n"},
        {{"diff", "bad.json", "a.dat"}, "bad.json: edtCodeA: the value is a text in quotes\n"},
        {{"diff", "a.dat", "none.dat"}, "Cannot read \"none.dat\": "},
        {{"diff", "a.dat"}, "halvernp-cli: diff needs two files\nUsage: halvernp-cli diff"},
        {{"diff", "a.dat", "a.dat", "a.dat"}, "halvernp-cli: unexpected argument a.dat\n"},
        {{"diff", "--bogus", "a.dat", "a.dat"}, "halvernp-cli: Unknown option 'bogus'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto run = runCli(c.args, dir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
    }
}

}  // namespace
}  // namespace halvernp
