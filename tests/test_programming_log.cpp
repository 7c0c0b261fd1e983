#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <string>

#include "cli_runner.h"
#include "link/clock.h"
#include "session/programming_log.h"
#include "session/session.h"
#include "session_on_pager.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "test_support.h"

namespace halvernp {
namespace {

QStringList rowsOf(const std::string& path) {
    return QString(test::readAll(QString::fromStdString(path))).split("\r\n", Qt::SkipEmptyParts);
}

TEST(ProgrammingLog, CellsAreQuotedAndNeverReadAsFormulas) {
    const std::pair<std::string, std::string> cases[] = {
        {"QKAPABA123", "QKAPABA123"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"=1+2", "'=1+2"},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
        {"a=b", "a=b"},
        {std::string("QK\0\n\r\t\x80\xff", 8), "QK??????"},
        // The printable range from its first character to its last, and one
        // past each end.
        {"QK ~PA", "QK ~PA"},
        {"QK\x1f\x7fPA", "QK??PA"},
    };
    for (const auto& [text, cell] : cases)
        EXPECT_EQ(csvCell(text), cell) << text;
}

TEST(ProgrammingLog, ANewFileGetsTheHeaderAndEveryRowIsAppended) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("deep/folder/log.csv").toStdString();
    ProgrammingRecord r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(3, 15, 0));
    r.port = "COM1";
    r.serialNumber = "=cmd,x";
    r.firmware = "010204";
    r.codeplugVersion = "010210";
    r.frequency = "929.0125";
    r.codes[0] = {8, true};
    r.codes[5] = {2097151, false};
    r.patchKind = 5;
    EXPECT_TRUE(appendToProgrammingLog(path, r).ok);
    r.result = TransactionResult::failed(TransactionReason::WriteFailed);
    r.patchKind.reset();
    EXPECT_TRUE(appendToProgrammingLog(path, r).ok);

    const QStringList rows = rowsOf(path);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toStdString(),
              "Date and time,Port,Serial number,Firmware,Codeplug version,Frequency (MHz),"
              "Code A,A on,Code B,B on,Code C,C on,Code D,D on,Code E,E on,Code F,F on,"
              "Patch kind,Outcome,Reason");
    const std::string common =
        "2026-12-13 03:15:00,COM1,\"'=cmd,x\",010204,010210,929.0125,0000008,on,0000000,off,"
        "0000000,off,0000000,off,0000000,off,2097151,off,";
    EXPECT_EQ(rows[1].toStdString(), common + "5,programmed,");
    EXPECT_EQ(rows[2].toStdString(), common + ",failed,write failed");

    // A path that cannot be a file is refused with the reason.
    EXPECT_FALSE(appendToProgrammingLog(dir.path().toStdString(), r).ok);
}

using LoggedSession = test::SessionOnPager<>;

TEST(ProgrammingLog, EveryProgramPagerIsNotedWithWhatItLearnedOfThePager) {
    sim::PagerSetup setup;
    setup.serialNumber = "QKAPABA123";
    LoggedSession f(setup);
    f.pager.addFault(sim::FaultRule(sim::Fault::Nak, sim::Command::Identify));
    EXPECT_FALSE(f.session.programPager().ok());
    ASSERT_TRUE(f.session.programPager().ok());

    const QStringList rows = rowsOf(f.log);
    ASSERT_EQ(rows.size(), 3);
    // Refused at the identification: neither serial number nor firmware known.
    EXPECT_TRUE(rows[1].startsWith("2026-12-13 03:15:00,COM1,,,010210,")) << rows[1].toStdString();
    EXPECT_TRUE(rows[1].endsWith(",refused,firmware not supported")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith("2026-12-13 03:15:00,COM1,QKAPABA123,010204,010210,"))
        << rows[2].toStdString();
    EXPECT_TRUE(rows[2].endsWith(",5,programmed,")) << rows[2].toStdString();
    EXPECT_EQ(f.session.lastProgramming().serialNumber, "QKAPABA123");
}

TEST(ProgrammingLog, ALogThatCannotBeWrittenIsToldOnceAndTheProgrammingStillSucceeds) {
    LoggedSession f;
    f.session.setProgrammingLogPath(f.dir.path().toStdString());  // a folder
    ASSERT_TRUE(f.session.programPager().ok());
    ASSERT_TRUE(f.session.programPager().ok());
    const std::vector<std::string> texts = f.io.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], linkmsg::kCodeplugProgrammed);
    EXPECT_TRUE(
        texts[1].starts_with("The programming could not be noted in the programming log \"" +
                             f.dir.path().toStdString() + "\":\n"))
        << texts[1];
    EXPECT_EQ(texts[2], linkmsg::kCodeplugProgrammed);

    // Without a log path nothing is written anywhere.
    f.session.setProgrammingLogPath({});
    ASSERT_TRUE(f.session.programPager().ok());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(f.log)));
}

}  // namespace
}  // namespace halvernp
