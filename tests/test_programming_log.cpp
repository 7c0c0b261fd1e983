/*
 * Tests the CSV programming log: how one cell is quoted and kept from being read as a formula, the
 * header and rows that appendToProgrammingLog writes, and the rows a session adds around each
 * programPager call. It also checks that a log that cannot be written is reported once without
 * failing the programming, and that a cut or failed append never leaves a broken line. Tests build
 * a fixed record with recordOf and read the file back through rowsOf, or byte by byte. The last
 * test checks that readPager warns when the newest row for the connected pager's serial number
 * shows an unfinished write.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <QDateTime>
#include <QTemporaryDir>
#include <optional>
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

// Splits on "\r\n" and skips empty parts, so the final line end gives no empty row; row 0 is
// always the header.
QStringList rowsOf(const std::string& path) {
    return QString(test::readAll(QString::fromStdString(path))).split("\r\n", Qt::SkipEmptyParts);
}

TEST(ProgrammingLog, CellsAreQuotedAndNeverReadAsFormulas) {
    // A comma or quote puts the cell in quotes with each quote doubled; a leading '=', '+', '-' or
    // '@' gets an apostrophe, inside the quotes when both apply; an '=' further in is left alone.
    // Each byte outside space to '~' becomes one '?', so the 8-byte case gives "QK" and six '?'.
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

// A row of a pager on COM1 at 03:15:00 on 13 December 2026.
ProgrammingRecord recordOf(const std::string& serialNumber) {
    // Only time and port are set besides the serial number; every other field keeps its default,
    // so rows from this record show empty or zero cells there.
    ProgrammingRecord r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(3, 15, 0));
    r.port = "COM1";
    r.serialNumber = serialNumber;
    return r;
}

TEST(ProgrammingLog, ANewFileGetsTheHeaderAndEveryRowIsAppended) {
    QTemporaryDir dir;
    // The folders do not exist yet; the append is expected to create them and the file with its
    // header.
    const std::string path = dir.filePath("deep/folder/log.csv").toStdString();
    // The serial number both starts with '=' and holds a comma, so its cell must be quoted and
    // carry the apostrophe.
    ProgrammingRecord r = recordOf("=cmd,x");
    r.firmware = "010204";
    r.codeplugVersion = "010210";
    r.frequency = "929.0125";
    // Codes are written as seven zero-padded digits with "on" or "off"; codes left unset show as
    // 0000000,off.
    r.codes[0] = {8, true};
    r.codes[5] = {2097151, false};
    r.patchKind = 5;
    EXPECT_TRUE(appendToProgrammingLog(path, r).ok);
    r.result = TransactionResult::failed(TransactionReason::WriteFailed);
    // With no patch kind its cell is empty, as row 2 shows with ",,failed".
    r.patchKind.reset();
    EXPECT_TRUE(appendToProgrammingLog(path, r).ok);

    const QStringList rows = rowsOf(path);
    // The header and one row for each of the two appends.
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

// The three faults stop the first three programPager calls at different steps: the identification
// is NAKed, one read gets no reply, one write is NAKed. The expected rows show each call getting
// past the fault that stopped the one before, and the fourth call succeeding.
TEST(ProgrammingLog, EveryProgramPagerIsNotedWithWhatItLearnedOfThePager) {
    sim::PagerSetup setup;
    setup.serialNumber = "QKAPABA123";
    LoggedSession f(setup);
    f.pager.addFault(sim::FaultRule(sim::Fault::Nak, sim::Command::Identify));
    f.pager.addFault(sim::FaultRule(sim::Fault::NoReply, sim::Command::Read).atAddress(0x1EC));
    f.pager.addFault(sim::FaultRule(sim::Fault::Nak, sim::Command::Write).atAddress(0x100));
    EXPECT_FALSE(f.session.programPager().ok());
    EXPECT_FALSE(f.session.programPager().ok());
    EXPECT_FALSE(f.session.programPager().ok());
    ASSERT_TRUE(f.session.programPager().ok());

    const QStringList rows = rowsOf(f.log);
    const std::string at = "2026-12-13 03:15:00,COM1,";
    // The frequency and codes come from the default simulated pager and are known in every row,
    // even in the row refused at identification.
    const std::string codes =
        ",930.5125,1234560,on,1234561,on,1234562,off,1234563,off,1234564,"
        "off,1234565,on,";
    const std::string pager = at + "QKAPABA123,010204,010210" + codes;
    const std::vector<std::string> expected = {
        // Refused at the identification: neither serial number nor firmware known.
        at + ",,010210" + codes + ",refused,firmware not supported",
        // Failed before anything was written: no patch kind.
        at + ",010204,010210" + codes + ",failed,read failed",
        // A row as the writes begin, and one when they have ended.
        pager + "5,being written,",
        pager + "5,failed,write failed",
        pager + "5,being written,",
        pager + "5,programmed,",
    };
    // One more row than expected because of the header.
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.size() + 1));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[static_cast<qsizetype>(i + 1)].toStdString(), expected[i]) << i;
    EXPECT_EQ(f.session.lastProgramming().serialNumber, "QKAPABA123");
}

TEST(ProgrammingLog, ALogThatCannotBeWrittenIsToldOnceAndTheProgrammingStillSucceeds) {
    LoggedSession f;
    // A folder path makes every append fail.
    f.session.setProgrammingLogPath(f.dir.path().toStdString());  // a folder
    ASSERT_TRUE(f.session.programPager().ok());
    ASSERT_TRUE(f.session.programPager().ok());
    const std::vector<std::string> texts = f.io.texts();
    // Two programmings tried four rows, but the failure is told only once; the other two texts are
    // the two success messages.
    ASSERT_EQ(texts.size(), 3u);
    // Told at the first row, the one before the writes.
    EXPECT_TRUE(
        texts[0].starts_with("The programming could not be noted in the programming log \"" +
                             f.dir.path().toStdString() + "\":\n"))
        << texts[0];
    EXPECT_EQ(texts[1], linkmsg::kCodeplugProgrammed);
    EXPECT_EQ(texts[2], linkmsg::kCodeplugProgrammed);

    // Without a log path nothing is written anywhere.
    f.session.setProgrammingLogPath({});
    ASSERT_TRUE(f.session.programPager().ok());
    // With the path cleared, no file appears even at the fixture's usual log path.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(f.log)));
}

// The cells of a CSV line as a spreadsheet counts them, with every quote
// closed; nothing when one is left open.
std::optional<int> csvCellCount(const QByteArray& line) {
    // A doubled quote toggles twice, so escaped quotes cancel out; only a comma outside quotes
    // starts a new cell. An odd number of quotes leaves a cell open and gives nullopt.
    int cells = 1;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            ++cells;
    }
    return quoted ? std::nullopt : std::optional<int>(cells);
}

// Every line of the file ends in "\r\n" and has as many cells as its header.
void expectEveryLineWhole(const std::string& path) {
    const QByteArray text = test::readAll(QString::fromStdString(path));
    EXPECT_TRUE(text.endsWith("\r\n"));
    // The text ends in '\n', so splitting leaves an empty last piece, which is removed before the
    // check.
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        // 21 is the number of header cells.
        EXPECT_EQ(csvCellCount(line), std::optional<int>(21)) << line.toStdString();
    }
}

TEST(ProgrammingLog, ARowIsAppendedWholeOrNotAtAll) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("log.csv").toStdString();
    const ProgrammingRecord r = recordOf("QKAPABA123");
    ASSERT_TRUE(appendToProgrammingLog(path, r).ok);
    // The exact bytes one append adds for this record, line end included; the cuts below are
    // measured from its end.
    const std::string row = programmingLogRow(r);

    // A crash left the last row without its line end, or cut it short: it
    // is completed with empty cells, and the next row starts on a line of its
    // own.
    const std::pair<std::size_t, std::string> cuts[] = {
        {1, "\n"},
        {2, "\r\n"},
        {3, ",\r\n"},                                      // the empty Reason cell and the line end
        {row.size() - 25, std::string(18, ',') + "\r\n"},  // "time,COM1," is left
    };
    // Each round cuts the row just appended and appends again; the file must then be what it held
    // before that row, plus the cut piece, its mend and a whole new row.
    for (const auto& [cut, mend] : cuts) {
        QFile file(QString::fromStdString(path));
        const QByteArray whole = test::readAll(QString::fromStdString(path));
        ASSERT_TRUE(file.resize(file.size() - static_cast<qint64>(cut)));
        ASSERT_TRUE(appendToProgrammingLog(path, r).ok);
        const QByteArray cutRow = QByteArray::fromStdString(row.substr(0, row.size() - cut));
        EXPECT_EQ(test::readAll(QString::fromStdString(path)).toStdString(),
                  (whole.left(whole.size() - static_cast<qsizetype>(row.size())) + cutRow +
                   QByteArray::fromStdString(mend + row))
                      .toStdString())
            << cut;
    }
    // Cut inside a quoted cell, the quote is closed.
    ProgrammingRecord quoted = r;
    quoted.frequency = "a,b";
    ASSERT_TRUE(appendToProgrammingLog(path, quoted).ok);
    {
        QFile file(QString::fromStdString(path));
        const std::string quotedRow = programmingLogRow(quoted);
        // The offset just after "a," keeps the opening quote but not the closing one, so the next
        // append must close the quote first.
        const std::size_t inQuote = quotedRow.find("a,b") + 2;
        ASSERT_TRUE(file.resize(file.size() - static_cast<qint64>(quotedRow.size() - inQuote)));
        ASSERT_TRUE(appendToProgrammingLog(path, r).ok);
    }
    expectEveryLineWhole(path);
#ifdef _WIN32
    GTEST_SKIP() << "the rest: "
                 << "a full disk is stood for by a file size limit (RLIMIT_FSIZE), which Windows "
                    "does not have";
#else
    const QByteArray before = test::readAll(QString::fromStdString(path));

    // A disk that fills up partway through the row (a file size limit here):
    // the part written is taken off again, at every point of the row.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that passing the size limit makes the write fail with an error instead
    // of ending the process.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    // Room for no byte, one byte, or all but one byte of the row: each time the row does not fit.
    for (const std::size_t room : {std::size_t{0}, std::size_t{1}, row.size() - 1}) {
        struct rlimit limit = old;
        limit.rlim_cur = static_cast<rlim_t>(before.size()) + room;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const FileResult result = appendToProgrammingLog(path, r);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
        EXPECT_FALSE(result.ok) << room;
        EXPECT_FALSE(result.error.empty());
        // Whatever part of the row got in has been taken off, leaving the file byte for byte as
        // before.
        EXPECT_EQ(test::readAll(QString::fromStdString(path)), before) << room;
    }
    // With just room for it, the row goes in.
    struct rlimit limit = old;
    // Exactly the old size plus one whole row.
    limit.rlim_cur = static_cast<rlim_t>(before.size() + static_cast<qsizetype>(row.size()));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const FileResult fits = appendToProgrammingLog(path, r);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(fits.ok) << fits.error;
    EXPECT_EQ(test::readAll(QString::fromStdString(path)), before + QByteArray::fromStdString(row));
    expectEveryLineWhole(path);
#endif
}

// The warning depends only on the newest row for the connected pager's serial number: a row still
// marked as being written, or a failed block write, warns. A reset failure after whole writes, a
// later completed programming, another pager's row, or no row gives no warning.
TEST(ProgrammingLog, AReadWarnsOfAPagerWhoseLastProgrammingWasInterrupted) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, ProgrammingRecord>> rows;  // serial number, row
        bool warned;
    };
    ProgrammingRecord writing;
    writing.time = QDateTime(QDate(2026, 12, 12), QTime(16, 5, 9));
    writing.port = "COM3";
    writing.beingWritten = true;
    ProgrammingRecord done = writing;
    done.beingWritten = false;
    ProgrammingRecord writeFailed = done;
    writeFailed.result = TransactionResult::failed(TransactionReason::WriteFailed);
    ProgrammingRecord resetFailed = done;
    resetFailed.result = TransactionResult::failed(TransactionReason::ResetFailed);
    const Case cases[] = {
        {"killed during the writes", {{"QKAPABA123", writing}}, true},
        {"a block write failed", {{"QKAPABA123", writing}, {"QKAPABA123", writeFailed}}, true},
        {"written whole", {{"QKAPABA123", writing}, {"QKAPABA123", done}}, false},
        {"written whole, not reset", {{"QKAPABA123", writing}, {"QKAPABA123", resetFailed}}, false},
        {"programmed again since",
         {{"QKAPABA123", writing},
          {"QKAPABA124", done},
          {"QKAPABA123", writing},
          {"QKAPABA123", done}},
         false},
        {"another pager's", {{"QKAPABA124", writing}}, false},
        {"no row", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::PagerSetup setup;
        setup.serialNumber = "QKAPABA123";
        LoggedSession f(setup);
        // Each row is a copy, so setting its serial number leaves the shared records unchanged.
        for (auto [serial, row] : c.rows) {
            row.serialNumber = serial;
            ASSERT_TRUE(appendToProgrammingLog(f.log, row).ok);
        }
        ASSERT_TRUE(f.session.readPager().ok());
        std::vector<std::string> shown{linkmsg::kCodeplugRead};
        // The warning follows the read message and quotes the time and port of the interrupted
        // row.
        if (c.warned)
            shown.push_back(
                "The last programming of pager QKAPABA123 (2026-12-12 16:05:09, COM3) was "
                "interrupted before it ended.\nThe pager may hold parts of two codeplugs: "
                "program it again.");
        EXPECT_EQ(f.io.texts(), shown);
    }
}

}  // namespace
}  // namespace halvernp
