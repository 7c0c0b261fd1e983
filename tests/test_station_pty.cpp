#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>

#include "cli_runner.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"
#include "link/transactions.h"
#include "pty_pager.h"
#include "pull_points.h"
#include "session/programming_log.h"
#include "sim/virtual_pager.h"
#include "start_up_codeplug.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;
using test::readAll;
using test::runCli;
using test::startUpCodeplugText;
using test::writeAll;

// Code A of a codeplug file, as Load Codeplug takes it.
std::uint32_t codeAOf(const QString& path) {
    test::RecordingIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    std::string error;
    const auto text = readCodeplugText(path.toStdString(), error);
    EXPECT_TRUE(text && loadCodeplugFile(dp, *text).ok()) << error;
    return dp.working.be24(fm::addressWord(1)) >> 3;
}

sim::PagerSetup batch(int pagers, const std::string& firstSerial) {
    sim::PagerSetup setup = test::realTimePager();
    setup.batchSize = pagers;
    setup.serialNumber = firstSerial;
    return setup;
}

// One row of the programming log: its port, code A and outcome.
struct LogRow {
    std::string port;
    std::uint32_t codeA = 0;
    std::string outcome;
};

std::vector<LogRow> logRows(const QString& path) {
    std::vector<LogRow> rows;
    const QStringList lines = QString(readAll(path)).split("\r\n", Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(',');
        // Time, port, serial, firmware, version, frequency, code A, ...,
        // patch kind, outcome, reason.
        rows.push_back({cells.value(1).toStdString(), cells.value(6).toUInt(),
                        cells.value(cells.size() - 2).toStdString()});
    }
    return rows;
}

std::vector<std::uint32_t> programmedCodeA(const std::vector<LogRow>& rows) {
    std::vector<std::uint32_t> out;
    for (const LogRow& r : rows)
        if (r.outcome == "programmed")
            out.push_back(r.codeA);
    std::sort(out.begin(), out.end());
    return out;
}

// halvernp-cli program --batch on several ports, stepping codes A, B and F by
// one from the start-up codeplug kept in run.dat, -o run.dat.
QStringList stationArgs(const std::vector<QString>& ports, const QStringList& more) {
    QStringList args{"program",     "run.dat", "--batch", "--step", "inc",    "--step-values",
                     "1,1,0,0,0,1", "-o",      "run.dat", "--log",  "log.csv"};
    for (const QString& port : ports)
        args << "--port" << port;
    return args + more;
}

QString pathOf(const test::PtyPager& pty) {
    return QString::fromStdString(pty.path());
}

TEST(StationPty, SeveralPortsAMissingAndALostOneShareOneSequence) {
    QTemporaryDir dir;
    writeAll(dir.filePath("run.dat"), startUpCodeplugText());
    test::PtyPager first(batch(2, "QKAPABA100"));
    // The cable of the second port is pulled in the middle of its first write.
    test::PtyPager pulled(batch(2, "QKAPABA200"), test::hostBytesIntoBlockAOfAProductionWrite());
    test::PtyPager third(batch(2, "QKAPABA300"));
    ASSERT_TRUE(first.started && pulled.started && third.started);
    const QString missing = dir.filePath("no-such-device");

    const auto r = runCli(
        stationArgs({pathOf(first), pathOf(pulled), missing, pathOf(third)}, {"--count", "4"}),
        dir.path(), 110000);
    first.finish();
    pulled.finish();
    third.finish();
    // A pager failed and a port was left out: the run says so.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(missing.toStdString() + " cannot be opened; the run goes on without it."),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.ends_with("4 programmed, 1 failed.\n")) << r.out;

    // Four programmed pagers hold four consecutive sets: the pulled pager's
    // set went to exactly one of them.
    // Each pager has a row as its writes began and one with its outcome.
    std::vector<LogRow> rows;
    std::size_t begun = 0;
    for (const LogRow& row : logRows(dir.filePath("log.csv"))) {
        if (row.outcome == kBeingWrittenWord)
            ++begun;
        else
            rows.push_back(row);
    }
    EXPECT_EQ(begun, 5u) << r.out;
    ASSERT_EQ(rows.size(), 5u) << r.out;
    EXPECT_EQ(programmedCodeA(rows),
              (std::vector<std::uint32_t>{1234560, 1234561, 1234562, 1234563}));
    std::map<std::string, int> programmedOn;
    for (const LogRow& row : rows) {
        if (row.outcome == "programmed")
            ++programmedOn[row.port];
        else
            EXPECT_EQ(row.port, pulled.path());
    }
    EXPECT_EQ(programmedOn[first.path()], 2);
    EXPECT_EQ(programmedOn[third.path()], 2);
    EXPECT_EQ(programmedOn.count(pulled.path()), 0u);
    // Each pager line names its port.
    EXPECT_NE(r.out.find(first.path() + ": pager "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(third.path() + ": pager "), std::string::npos) << r.out;
    EXPECT_EQ(codeAOf(dir.filePath("run.dat")), 1234564u);
}

// Runs a station on two pseudo-terminals and sends the signal once both
// pagers are a hundred bytes into their first write.
struct SignalledStation {
    QTemporaryDir dir;
    std::atomic<qint64> pid{0};
    std::atomic<int> arrived{0};
    std::atomic<bool> signalled{false};
    std::vector<std::unique_ptr<test::PtyPager>> ptys;
    QProcess cli;

    explicit SignalledStation(int signal) {
        writeAll(dir.filePath("run.dat"), startUpCodeplugText());
        const std::size_t at = test::hostBytesIntoBlockAOfAProductionWrite();
        for (const char* serial : {"QKAPABA100", "QKAPABA200"})
            ptys.push_back(std::make_unique<test::PtyPager>(
                batch(2, serial), [&, signal, at](sim::PtyServer& server) {
                    server.onHostBytes(at, [&, signal] {
                        if (++arrived == 2)
                            signalled = ::kill(static_cast<pid_t>(pid.load()), signal) == 0;
                    });
                }));
        cli.setWorkingDirectory(dir.path());
        cli.start(QStringLiteral(HALVERNP_CLI_PATH),
                  stationArgs({pathOf(*ptys[0]), pathOf(*ptys[1])}, {}));
        EXPECT_TRUE(cli.waitForStarted());
        pid = cli.processId();
        EXPECT_TRUE(cli.waitForFinished(90000));
        for (auto& pty : ptys)
            pty->finish();
    }
};

TEST(StationPty, CtrlCFinishesThePagersBeingWrittenOnEveryPort) {
    SignalledStation run(SIGINT);
    ASSERT_TRUE(run.signalled.load());
    EXPECT_EQ(run.cli.exitStatus(), QProcess::NormalExit);
    const std::string err = run.cli.readAllStandardError().toStdString();
    EXPECT_EQ(run.cli.exitCode(), 0) << err;
    EXPECT_NE(err.find("Stopping: every pager being written is finished first.\n"),
              std::string::npos)
        << err;
    const std::string out = run.cli.readAllStandardOutput().toStdString();
    EXPECT_TRUE(out.ends_with("The run was stopped.\n2 programmed, 0 failed.\n")) << out;
    // Both pagers were written whole and reset; no next pager was begun.
    for (const auto& pty : run.ptys) {
        ASSERT_EQ(pty->pager.pagersTakenOff().size(), 1u);
        const CodeplugImage& eeprom = pty->pager.pagersTakenOff()[0];
        CodeplugImage sealed = eeprom;
        sim::VirtualPager::makeChecksumsValid(sealed);
        EXPECT_TRUE(sealed == eeprom);
        EXPECT_EQ(pty->pager.pagerNumber(), 1);
    }
    EXPECT_EQ(programmedCodeA(logRows(run.dir.filePath("log.csv"))),
              (std::vector<std::uint32_t>{1234560, 1234561}));
    EXPECT_EQ(codeAOf(run.dir.filePath("run.dat")), 1234562u);
}

TEST(StationPty, ARunKilledMidWriteAndStartedAgainFromItsFileGivesNoSetTwice) {
    SignalledStation killed(SIGKILL);
    ASSERT_TRUE(killed.signalled.load());
    EXPECT_EQ(killed.cli.exitStatus(), QProcess::CrashExit);
    // The sets being written when the run was killed; the file already holds
    // the one after them.
    EXPECT_EQ(codeAOf(killed.dir.filePath("run.dat")), 1234562u);

    test::PtyPager first(batch(1, "QKAPABA300"));
    test::PtyPager second(batch(1, "QKAPABA400"));
    const auto again = runCli(stationArgs({pathOf(first), pathOf(second)}, {"--count", "2"}),
                              killed.dir.path(), 90000);
    first.finish();
    second.finish();
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // The log has the rows of the run started again only (the killed one was
    // stopped before its pagers were noted): none repeats a set the killed
    // run was writing.
    const std::vector<std::uint32_t> codes =
        programmedCodeA(logRows(killed.dir.filePath("log.csv")));
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{1234562, 1234563}));
}

TEST(StationPty, UsageErrorsOfSeveralPorts) {
    QTemporaryDir dir;
    writeAll(dir.filePath("run.dat"), startUpCodeplugText());
    const QString a = dir.filePath("a");
    const QString b = dir.filePath("b");
    const std::vector<QStringList> cases = {
        {"program", "run.dat", "--port", a, "--port", b},
        {"program", "run.dat", "--batch", "--port", a, "--port", a},
        {"program", "run.dat", "--batch", "--port", a, "--port", b, "--trace", "t.log"},
        {"program", "run.dat", "--batch", "--port", a, "--port", "XYZ"},
        {"simulate", "--ports", "0"},
        {"simulate", "--ports", "65"},
    };
    for (const QStringList& args : cases) {
        const auto r = runCli(args, dir.path());
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_EQ(r.err.find("is used by another application"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace halvernp
