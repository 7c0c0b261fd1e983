#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

#include <atomic>
#include <optional>

#include "cli_runner.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"
#include "link/clock.h"
#include "link/trace_port.h"
#include "pty_pager.h"
#include "pull_points.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "start_up_codeplug.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;
using test::readAll;
using test::runCli;
using test::startUpCodeplugText;
using test::writeAll;

// The working image after loading a codeplug file with every check of Load
// Codeplug; empty messages when it loaded.
struct Loaded {
    test::RecordingIO io;
    DataProcess dp{io};
    bool ok = false;

    explicit Loaded(const QString& path) {
        initialiseWorkingImage(dp);
        std::string error;
        const auto text = readCodeplugText(path.toStdString(), error);
        ok = text && loadCodeplugFile(dp, *text).ok();
    }
    std::uint32_t capcode(int code) const { return dp.working.be24(fm::addressWord(code)) >> 3; }
};

// halvernp-cli simulate as a child process, stopped with SIGTERM.
class Simulator {
  public:
    Simulator(const QStringList& options, const QString& workDir) {
        process_.setWorkingDirectory(workDir);
        process_.start(QStringLiteral(HALVERNP_CLI_PATH), QStringList{"simulate"} + options);
        while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
        }
        if (process_.canReadLine())
            path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    ~Simulator() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // The pseudo-terminal's device, from the first line of the output.
    const QString& path() const { return path_; }

    // SIGTERM; the exit status, -1 when it did not end by itself.
    int stop() {
        process_.terminate();
        if (!process_.waitForFinished(5000) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }
    std::string errors() { return process_.readAllStandardError().toStdString(); }

  private:
    QProcess process_;
    QString path_;
};

// --- read and program against the simulator, end to end ---------------------

TEST(CliLink, ReadThenProgramTheSimulatedPagerAndPrepareTheNextOne) {
    QTemporaryDir dir;
    Simulator sim({"--dump", "pager.dat"}, dir.path());
    ASSERT_TRUE(sim.path().startsWith("/dev/")) << sim.errors();

    const QString backups = dir.filePath("data/halvernp/backups");
    const auto env = test::dataHomeIn(dir.filePath("data"));
    const auto read =
        runCli({"read", "--port", sim.path(), "-o", "a.dat", "--json", "--trace", "read.log"},
               dir.path(), 60000, env);
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const QByteArray readFile = readAll(dir.filePath("a.dat"));
    ASSERT_EQ(readFile.size(), 5680);
    // The codeplug as read is kept in the backups folder, named by the
    // pager's serial number and the time.
    const QStringList kept = QDir(backups).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].startsWith("0000000000-20")) << kept[0].toStdString();
    EXPECT_EQ(read.err, "Codeplug  has  been  Read!\nThe codeplug read is kept in " +
                            QDir(backups).filePath(kept[0]).toStdString() + "\n");
    EXPECT_EQ(readAll(QDir(backups).filePath(kept[0])).size(), 5680);
    // The pages as show --json prints them: code A of the simulated pager.
    const QJsonObject pages = QJsonDocument::fromJson(QByteArray::fromStdString(read.out)).object();
    EXPECT_EQ(pages.value("edtCodeA").toString(), "1234560") << read.out;

    // The trace holds the open, the identification going out and the answers.
    const QString trace = readAll(dir.filePath("read.log"));
    EXPECT_TRUE(trace.contains("open " + sim.path() + " 1200 8N1: ok"))
        << trace.left(400).toStdString();
    EXPECT_TRUE(trace.contains(" > 53  S\n")) << trace.left(400).toStdString();
    EXPECT_TRUE(trace.contains(" < 06\n")) << trace.left(400).toStdString();
    EXPECT_TRUE(trace.trimmed().endsWith(" close")) << trace.right(200).toStdString();

    const auto program = runCli({"program", "--port", sim.path(), "a.dat", "edtCodeA=1234568",
                                 "--step", "inc", "--step-values", "1,0,0,0,0,0", "-o", "a.dat"},
                                dir.path());
    ASSERT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(program.err, "Codeplug  Programmed  Successfully!\n");

    // A read told to keep no backup keeps none.
    const auto unkept =
        runCli({"read", "--port", sim.path(), "--no-backup"}, dir.path(), 60000, env);
    ASSERT_EQ(unkept.exitCode, 0) << unkept.err;
    EXPECT_EQ(unkept.err, "Codeplug  has  been  Read!\n");
    EXPECT_EQ(QDir(backups).entryList(QDir::Files), kept);

    ASSERT_EQ(sim.stop(), 0) << sim.errors();
    const Loaded pager(dir.filePath("pager.dat"));
    ASSERT_TRUE(pager.ok) << testing::PrintToString(pager.io.texts());
    EXPECT_EQ(pager.capcode(1), 1234568u);
    EXPECT_EQ(pager.dp.working.text(fm::kVersionText, fm::kVersionTextLength), "010210");

    // The file now holds the next pager's codeplug; the read one is kept.
    EXPECT_EQ(readAll(dir.filePath("a.dat.bak")), readFile);
    const Loaded next(dir.filePath("a.dat"));
    ASSERT_TRUE(next.ok) << testing::PrintToString(next.io.texts());
    EXPECT_EQ(next.capcode(1), 1234569u);
    EXPECT_EQ(next.capcode(2), pager.capcode(2));
}

TEST(CliLink, AProgramRunThatEndsEarlyFailsAndWritesNoFile) {
    QTemporaryDir dir;
    writeAll(dir.filePath("a.dat"), startUpCodeplugText());
    const struct {
        const char* firmware;
        QStringList extra;
        std::string err;
    } cases[] = {
        // Firmware that takes no patch: the transaction itself says nothing.
        {"10100", {}, "The pager was not programmed.\n"},
        // An older pager without the LED function, and no --yes.
        {"10202",
         {"chkLEDFlashforever=on"},
         "This pager has not \"LED Flash stay on\" function. Does it continue programming?\n"
         "(answered No)\n"},
    };
    for (const auto& c : cases) {
        Simulator sim({"--firmware", c.firmware}, dir.path());
        ASSERT_FALSE(sim.path().isEmpty()) << sim.errors();
        const auto r =
            runCli(QStringList{"program", "--port", sim.path(), "a.dat", "-o", "b.dat"} + c.extra,
                   dir.path());
        EXPECT_EQ(r.exitCode, 1) << c.firmware;
        EXPECT_EQ(r.err, c.err) << c.firmware;
        EXPECT_FALSE(QFile::exists(dir.filePath("b.dat"))) << c.firmware;
    }
}

// --- what stops a command before the pager is touched ------------------------

TEST(CliLink, UsageErrorsWriteNothing) {
    QTemporaryDir dir;
    writeAll(dir.filePath("a.dat"), startUpCodeplugText());
    const QByteArray before = readAll(dir.filePath("a.dat"));
    const QString missing = dir.filePath("no-such-device");
    const std::vector<QStringList> cases = {
        {"read"},
        {"read", "--port", "XYZ"},
        {"read", "--port", missing, "--retries", "-1"},
        {"read", "--port", missing, "extra.dat"},
        {"program", "--port", missing},
        {"program", "--port", missing, "edtCodeA=1234568"},
        {"program", "--port", missing, "a.dat", "noassignment", "-o", "a.dat"},
        {"program", "--port", missing, "a.dat", "edtNoSuchField=1", "-o", "a.dat"},
        {"program", "--port", missing, "a.dat", "--step", "inc"},
        {"program", "--port", missing, "a.dat", "--step", "up", "--step-values", "1,1,1,1,1,1"},
        {"program", "--port", missing, "a.dat", "--step", "inc", "--step-values", "1,9,0,0,0,0"},
        {"program", "--port", missing, "a.dat", "--step", "dec", "--step-values", "1,1"},
        {"program", "--port", missing, "a.dat", "--count", "3"},
        {"program", "--port", missing, "a.dat", "--batch", "--count", "0"},
        {"simulate", "--batch", "0"},
        {"simulate", "--pll-type", "4"},
        {"simulate", "--band-byte", "0x100"},
        {"simulate", "--pager-id", "0x0F"},
        {"simulate", "--serial", "ABCDEFGHIJK"},
        {"simulate", "--firmware", "ten"},
        {"simulate", "extra"},
    };
    for (const QStringList& args : cases) {
        const auto r = runCli(args, dir.path());
        const std::string what = args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << what << "\n" << r.err;
        EXPECT_NE(r.err.find("Usage: halvernp-cli"), std::string::npos) << what << "\n" << r.err;
        // The port was never opened.
        EXPECT_EQ(r.err.find("is used by another application"), std::string::npos) << what;
    }
    EXPECT_EQ(readAll(dir.filePath("a.dat")), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.dat"});
}

TEST(CliLink, APortThatCannotBeOpenedFailsWithTheMessageAndAHint) {
    QTemporaryDir dir;
    writeAll(dir.filePath("a.dat"), startUpCodeplugText());
    const QString missing = dir.filePath("no-such-device");
    const std::string busy =
        "\"" + missing.toStdString() + "\" is used by another application now!\n";
    const std::string protocolError =
        "*** Protocol Error ***\n\nNo line-echo detected!  Check\nhard-contact port is properly "
        "setup\nand connected.\n";
    const std::string hint = "There is no device " + missing.toStdString() + ".\n";

    const auto read =
        runCli({"read", "--port", missing, "-o", "b.dat", "--retries", "2"}, dir.path());
    EXPECT_EQ(read.exitCode, 1);
    // Retry repeats the identification on the port as it is; then Cancel.
    EXPECT_EQ(read.err, busy + protocolError + "(answered Retry)\n" + protocolError +
                            "(answered Retry)\n" + protocolError + "(answered Cancel)\n" + hint);

    const auto program = runCli({"program", "--port", missing, "a.dat", "-o", "b.dat"}, dir.path());
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(program.err, busy + protocolError + "(answered Cancel)\n" + hint);
    EXPECT_FALSE(QFile::exists(dir.filePath("b.dat")));

    // A batch does not wait for pagers on a port it cannot open.
    const auto batch =
        runCli({"program", "--port", missing, "a.dat", "--batch", "-o", "b.dat"}, dir.path());
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_EQ(batch.err, busy + hint);
    EXPECT_TRUE(batch.out.empty()) << batch.out;
    EXPECT_FALSE(QFile::exists(dir.filePath("b.dat")));

    // A batch that steps the addresses and keeps them nowhere is warned of
    // at the start.
    const auto unkept = runCli({"program", "--port", missing, "a.dat", "--batch", "--step", "inc",
                                "--step-values", "1,1,0,0,0,1"},
                               dir.path());
    EXPECT_EQ(unkept.exitCode, 1);
    EXPECT_EQ(unkept.err,
              "Warning: without -o the stepped addresses are not kept: the next run starts again "
              "from the addresses in a.dat.\n" +
                  busy + hint);
}

TEST(CliLink, ADuplicateAddressStopsProgramBeforeThePortIsOpened) {
    QTemporaryDir dir;
    writeAll(dir.filePath("a.dat"), startUpCodeplugText());
    const auto r = runCli({"program", "--port", dir.filePath("no-such-device"), "a.dat",
                           "edtCodeB=1234560", "-o", "b.dat"},
                          dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Duplicate codes"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("is used by another application"), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(dir.filePath("b.dat")));
}

// --- the simulator's settings and its dump -----------------------------------

TEST(CliLink, TheSimulatorServesAGivenEepromAsItIsAndDumpsIt) {
    QTemporaryDir dir;
    // A FLEX pager with a block A checksum that does not hold: Load Codeplug
    // would refuse it, the simulator takes it.
    CodeplugImage eeprom = sim::VirtualPager::defaultEeprom();
    eeprom[fm::kPagerId] = 0xF0;
    eeprom[fm::kPagerIdComplement] = 0x0F;
    eeprom[0x0FE] ^= 0xFF;
    writeAll(dir.filePath("in.dat"), codeplugText(eeprom));
    writeAll(dir.filePath("out.dat"), "old contents");

    Simulator sim(
        {"--eeprom", "in.dat", "--serial", "AB12", "--stamp", "010206", "--dump", "out.dat"},
        dir.path());
    ASSERT_FALSE(sim.path().isEmpty()) << sim.errors();
    ASSERT_EQ(sim.stop(), 0) << sim.errors();

    CodeplugImage expected = eeprom;
    expected.setText(fm::kSerialNumber, std::string("AB12\0\0\0\0\0\0", 10));
    expected.setText(fm::kVersionText, "010206");
    EXPECT_EQ(readAll(dir.filePath("out.dat")).toStdString(), codeplugText(expected));
    EXPECT_EQ(readAll(dir.filePath("out.dat.bak")), "old contents");

    // Records that do not make a whole EEPROM are refused before anything runs.
    std::string broken = codeplugText(eeprom);
    broken[broken.find("S113") + 40] ^= 1;  // a checksum digit of the first record
    writeAll(dir.filePath("broken.dat"), broken);
    std::string shortFile = codeplugText(eeprom);
    shortFile.erase(shortFile.find("S1130010"), 44);
    writeAll(dir.filePath("short.dat"), shortFile);
    const struct {
        const char* file;
        const char* reason;
    } refused[] = {{"broken.dat", "line 2: the record's checksum is wrong"},
                   {"short.dat", "no record gives the byte at 0x010"}};
    for (const auto& c : refused) {
        const auto r = runCli({"simulate", "--eeprom", c.file}, dir.path());
        EXPECT_EQ(r.exitCode, 1) << c.file;
        EXPECT_TRUE(r.out.empty()) << c.file;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

// --- production runs -----------------------------------------------------------

TEST(CliLink, ABatchOfSimulatedPagersIsProgrammedUpToItsCount) {
    QTemporaryDir dir;
    writeAll(dir.filePath("run.dat"), startUpCodeplugText());
    Simulator sim({"--batch", "2", "--serial", "QKAPABA123", "--dump", "pager.dat"}, dir.path());
    ASSERT_TRUE(sim.path().startsWith("/dev/")) << sim.errors();

    const auto r =
        runCli({"program", "--port", sim.path(), "run.dat", "--batch", "--count", "1", "--step",
                "inc", "--step-values", "1,1,0,0,0,1", "-o", "run.dat", "--log", "log.csv"},
               dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "pager 1: QKAPABA123, firmware 010204, A 1234560, B 1234561, C off, D off, E off, "
              "F 1234565: programmed\n1 programmed, 0 failed.\n");
    // The header, the row as the writes began and the outcome's.
    EXPECT_EQ(QString(readAll(dir.filePath("log.csv"))).count("\r\n"), 3);
    ASSERT_EQ(sim.stop(), 0) << sim.errors();
    EXPECT_NE(sim.errors().find("Pager 1 (QKAPABA123) is taken off the line.\n"),
              std::string::npos);

    // Each pager of the batch is dumped in a file of its own.
    const Loaded first(dir.filePath("pager-1.dat"));
    ASSERT_TRUE(first.ok) << testing::PrintToString(first.io.texts());
    EXPECT_EQ(first.capcode(1), 1234560u);
    EXPECT_EQ(first.dp.working.text(fm::kSerialNumber, fm::kSerialNumberLength), "QKAPABA123");
    EXPECT_EQ(Loaded(dir.filePath("run.dat")).capcode(1), 1234561u);
}

// The lock file QSerialPort keeps for a device while it has it open.
QString lockFileOf(const std::string& device) {
    QString name = QString::fromStdString(device).mid(QStringLiteral("/dev/").size());
    return QStringLiteral("/var/lock/LCK..") + name.replace('/', '_');
}

// A pseudo-terminal pager sent the signal some bytes into a block, after
// the bytes the host sends before Program Pager (a batch run's probe).
struct SignalledRun {
    QTemporaryDir dir;
    std::atomic<qint64> pid{0};
    std::atomic<bool> signalled{false};
    std::optional<test::PtyPager> pty;
    QProcess cli;
    std::string err;

    SignalledRun(int signal, std::size_t before, const QStringList& options,
                 std::uint16_t block = 0x000, std::size_t intoBlock = 100) {
        writeAll(dir.filePath("run.dat"), startUpCodeplugText());
        const test::PullPoint inBlock{
            "block write",      sim::Command::Write,     block, intoBlock, 0,
            Outcome::Succeeded, TransactionReason::None, ""};
        const std::size_t signalAt = before + test::hostBytesBefore(inBlock, &programPager);
        sim::PagerSetup setup = test::realTimePager();
        setup.batchSize = 2;
        setup.serialNumber = "QKAPABA123";
        pty.emplace(setup, [&, signal](sim::PtyServer& server) {
            server.onHostBytes(signalAt, [&, signal] {
                signalled = ::kill(static_cast<pid_t>(pid.load()), signal) == 0;
            });
        });
        if (!pty->started)
            return;
        cli.setWorkingDirectory(dir.path());
        cli.start(QStringLiteral(HALVERNP_CLI_PATH),
                  QStringList{"program", "--port", QString::fromStdString(pty->path()), "run.dat",
                              "--step", "inc", "--step-values", "1,1,0,0,0,1", "-o", "run.dat",
                              "--log", "log.csv"} +
                      options);
        if (!cli.waitForStarted())
            return;
        pid = cli.processId();
        cli.waitForFinished(90000);
        err = cli.readAllStandardError().toStdString();
    }

    // The pager was written whole and reset, told at once that the run stops,
    // its rows are in the log, the next pager's codeplug was kept, and the
    // port was let go.
    void expectWrittenWholeAndLogged() {
        pty->finish();
        ASSERT_TRUE(signalled.load());
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), 0) << err;
        // A line of its own, at once: before the pager was written.
        const QStringList lines = QString::fromStdString(err).split('\n');
        const auto ack = lines.indexOf("Stopping after this pager is written...");
        EXPECT_GE(ack, 0) << err;
        EXPECT_GT(lines.indexOf("Codeplug  Programmed  Successfully!"), ack) << err;

        // The next pager was never looked at.
        ASSERT_EQ(pty->pager.pagersTakenOff().size(), 1u);
        const CodeplugImage& eeprom = pty->pager.pagersTakenOff()[0];
        CodeplugImage sealed = eeprom;
        sim::VirtualPager::makeChecksumsValid(sealed);
        EXPECT_TRUE(sealed == eeprom);
        EXPECT_EQ(eeprom.text(fm::kVersionText, fm::kVersionTextLength), "010210");
        EXPECT_EQ(eeprom.be24(fm::addressWord(1)) >> 3, 1234560u);
        EXPECT_EQ(pty->pager.exchanges().back().command, sim::Command::Reset);
        EXPECT_EQ(pty->pager.pagerNumber(), 1);

        const QStringList rows =
            QString(readAll(dir.filePath("log.csv"))).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_TRUE(rows[1].endsWith(",being written,")) << rows[1].toStdString();
        EXPECT_TRUE(rows[2].contains(",QKAPABA123,010204,010210,")) << rows[2].toStdString();
        EXPECT_TRUE(rows[2].endsWith(",programmed,")) << rows[2].toStdString();
        EXPECT_EQ(Loaded(dir.filePath("run.dat")).capcode(1), 1234561u);
        EXPECT_FALSE(QFile::exists(lockFileOf(pty->path())));
    }
};

TEST(CliLink, ASignalDuringTheWritesOfOneProgramLetsThePagerBeWrittenWholeAndLogged) {
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        SignalledRun run(signal, 0, {});
        ASSERT_TRUE(run.pty->started) << run.pty->server.error();
        run.expectWrittenWholeAndLogged();
        EXPECT_EQ(run.cli.readAllStandardOutput().toStdString(), "");
    }
}

TEST(CliLink, ASignalDuringTheWritesOfABatchLetsThePagerBeWrittenWholeAndLogged) {
    // SIGHUP: the terminal the run was started from has closed.
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        SignalledRun run(signal, 4, {"--batch"});
        ASSERT_TRUE(run.pty->started) << run.pty->server.error();
        run.expectWrittenWholeAndLogged();
        EXPECT_EQ(run.cli.readAllStandardOutput().toStdString(),
                  "pager 1: QKAPABA123, firmware 010204, A 1234560, B 1234561, C off, D off, E "
                  "off, F 1234565: programmed\nThe run was stopped.\n1 programmed, 0 failed.\n");
    }
}

TEST(CliLink, ASignalBeforeAnythingWasWrittenTriesNoMore) {
    // A pager that never answers, and Retry asked for five times.
    QTemporaryDir dir;
    writeAll(dir.filePath("run.dat"), startUpCodeplugText());
    test::PtyPager pty(test::realTimePager(), [](sim::PtyServer&) {});
    pty.pager.addFault(sim::FaultRule(sim::Fault::NoReply, sim::Command::Identify).repeated(-1));
    ASSERT_TRUE(pty.started) << pty.server.error();
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(HALVERNP_CLI_PATH),
              {"program", "--port", QString::fromStdString(pty.path()), "run.dat", "--retries", "5",
               "--log", "log.csv"});
    ASSERT_TRUE(cli.waitForStarted());
    QThread::msleep(1000);
    ASSERT_EQ(::kill(static_cast<pid_t>(cli.processId()), SIGINT), 0);
    // The identification under way has its time, and no other follows.
    ASSERT_TRUE(cli.waitForFinished(15000));
    const std::string err = cli.readAllStandardError().toStdString();
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_EQ(err, "Stopping after this pager is written...\n" +
                       std::string(linkmsg::kProtocolError) + "\n(answered Cancel)\n");
}

TEST(CliLink, AProgramKilledDuringTheWritesLeavesItsTraceAndTheNextReadWarnsOfIt) {
    // Block B's frame is 5 header bytes, 255 data bytes and 2 checksum bytes.
    const std::pair<const char*, std::size_t> kills[] = {
        // The pager still waits for the rest of the block.
        {"in the middle of block B", 100},
        // The pager answers the block after the host has gone: its answer is
        // still on its way when the next run starts.
        {"once block B was sent", 262},
    };
    for (const auto& [name, intoBlock] : kills) {
        SCOPED_TRACE(name);
        SignalledRun run(SIGKILL, 0, {}, 0x100, intoBlock);
        ASSERT_TRUE(run.pty->started) << run.pty->server.error();
        ASSERT_TRUE(run.signalled.load());
        EXPECT_EQ(run.cli.exitStatus(), QProcess::CrashExit);
        const QStringList rows =
            QString(readAll(run.dir.filePath("log.csv"))).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), 2);
        const std::string port = run.pty->path();
        EXPECT_TRUE(rows[1].contains(QString::fromStdString(port + ",QKAPABA123,010204,010210,")))
            << rows[1].toStdString();
        EXPECT_TRUE(rows[1].endsWith(",5,being written,")) << rows[1].toStdString();

        const auto read = runCli({"read", "--port", QString::fromStdString(port), "--log",
                                  "log.csv", "--no-backup", "-o", "read.dat"},
                                 run.dir.path());
        EXPECT_EQ(read.exitCode, 0) << read.err;
        EXPECT_NE(read.err.find("The last programming of pager QKAPABA123 ("), std::string::npos)
            << read.err;
        EXPECT_NE(read.err.find(", " + port +
                                ") was interrupted before it ended.\nThe pager may hold parts "
                                "of two codeplugs: program it again.\n"),
                  std::string::npos)
            << read.err;
        // The read worked at the first try (--retries 0 answers a
        // protocol-error box with Cancel): its first identification went
        // into what the pager was still busy with, and it repeated it.
        EXPECT_EQ(read.err.find(linkmsg::kProtocolError), std::string::npos) << read.err;
    }
}

// --- the byte trace -----------------------------------------------------------

TEST(TracePort, LogsEveryEventWithItsTime) {
    FakeClock clock(7000);
    sim::VirtualPager pager;
    sim::VirtualPagerPort device(pager, clock);
    std::ostringstream log;
    TracePort port(device, clock, log);

    EXPECT_FALSE(port.close());
    device.failOpens(OpenError::Busy);
    EXPECT_FALSE(port.open("/dev/ttyUSB0", kPagerLine).ok());
    device.failOpens(OpenError::None);
    EXPECT_TRUE(port.open("/dev/ttyUSB0", kPagerLine).ok());
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.purge());
    std::uint8_t byte = 0;
    EXPECT_FALSE(port.readByte(byte));  // nothing asked, nothing comes: the full byte wait
    for (char c : std::string("SUjV")) {
        clock.sleepMs(25);
        EXPECT_TRUE(port.writeByte(static_cast<std::uint8_t>(c)));
    }
    ASSERT_TRUE(port.readByte(byte));
    EXPECT_EQ(byte, 0x11);  // the length of "QM417-FVRZ 010204"
    ASSERT_TRUE(port.readByte(byte));
    EXPECT_EQ(byte, 'Q');
    EXPECT_TRUE(port.close());

    EXPECT_EQ(log.str(),
              "   0.000 close: nothing was open\n"
              "   0.000 open /dev/ttyUSB0 1200 8N1: failed, the device is busy\n"
              "   0.000 open /dev/ttyUSB0 1200 8N1: ok\n"
              "   0.000 purge\n"
              "   5.200 < nothing received\n"
              "   5.225 > 53  S\n"
              "   5.250 > 55  U\n"
              "   5.275 > 6A  j\n"
              "   5.300 > 56  V\n"
              "   5.300 < 11\n"
              "   5.300 < 51  Q\n"
              "   5.300 close\n");
    EXPECT_TRUE(port.good());

    EXPECT_EQ(TracePort::lineText({9600, Parity::Even, 7, StopBits::Two}), "9600 7E2");
    EXPECT_EQ(TracePort::lineText({1200, Parity::Odd, 8, StopBits::OneAndHalf}), "1200 8O1.5");
}

TEST(TracePort, ALogThatCannotBeWrittenNeverDisturbsTheLink) {
    FakeClock clock;
    sim::VirtualPager pager;
    sim::VirtualPagerPort device(pager, clock);
    std::ostringstream log;
    log.setstate(std::ios::badbit);
    TracePort port(device, clock, log);
    EXPECT_TRUE(port.open("/dev/ttyUSB0", kPagerLine).ok());
    for (char c : std::string("SUjV"))
        EXPECT_TRUE(port.writeByte(static_cast<std::uint8_t>(c)));
    std::uint8_t byte = 0;
    EXPECT_TRUE(port.readByte(byte));
    EXPECT_EQ(byte, 0x11);
    EXPECT_FALSE(port.good());
}

}  // namespace
}  // namespace halvernp
