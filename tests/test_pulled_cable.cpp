#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "cli_runner.h"
#include "files/codeplug_file.h"
#include "link/clock.h"
#include "link/system_serial_port.h"
#include "link/transactions.h"
#include "link_fixture.h"
#include "pty_pager.h"
#include "pull_points.h"
#include "session/session.h"
#include "test_support.h"

namespace halvernp {
namespace {

using Clock = std::chrono::steady_clock;
using sim::Command;
using test::hostBytesBefore;
using test::PullPoint;

long long msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The session of a technician whose cable is a link to a pseudo-terminal's
// device: the link stays, the device behind it comes and goes.
struct CableSession {
    QTemporaryDir dir;
    // Named after the folder: QSerialPort locks a port by its name.
    QString cable = dir.filePath(QFileInfo(dir.path()).fileName() + "-cable");
    test::RecordingIO io;
    SystemClock clock;
    SystemSerialPort serial;
    Session session{io};  // gone before the port it is attached to

    CableSession() {
        test::ensureApplication();
        session.setBackupsDirectory({});
        // A log of its own: the pagers it cuts off are no other test's.
        session.setProgrammingLogPath(dir.filePath("log.csv").toStdString());
        const std::string path = cable.toStdString();
        session.attachPort(PortChoice{0, path, path}, serial, clock, PortOpening::ByTransaction);
    }
    void plugInto(const test::PtyPager& pty) {
        QFile::remove(cable);
        ASSERT_TRUE(QFile::link(QString::fromStdString(pty.path()), cable));
    }
};

// Runs the command with the cable pulled at the point, checks how it ended
// and how soon after the pull, then plugs another pager in behind the same
// name and reads it in the same session.
void pullDuring(CableSession& s, const PullPoint& point,
                TransactionResult (*transaction)(IOProcess&),
                TransactionResult (Session::*command)()) {
    SCOPED_TRACE(point.name);
    s.io.clear();
    s.io.script = {Answer::Cancel};
    std::optional<Clock::time_point> pulled;
    TransactionResult result;
    Clock::time_point ended;
    {
        test::PtyPager pty(test::realTimePager(), hostBytesBefore(point, transaction),
                           point.laterMs);
        ASSERT_TRUE(pty.started) << pty.server.error();
        s.plugInto(pty);
        result = (s.session.*command)();
        ended = Clock::now();
        pty.finish();
        pulled = pty.server.hungUpAt();
    }
    ASSERT_TRUE(pulled) << "the transaction ended before the cable was pulled";
    EXPECT_EQ(result.outcome, point.outcome);
    EXPECT_EQ(result.reason, point.reason);
    EXPECT_EQ(s.io.texts(), std::vector<std::string>{point.message});
    // A vanished device is noticed at once, at the latest when a byte it
    // owed has had its time.
    EXPECT_LT(msBetween(*pulled, ended), kByteWaitMs);

    s.io.clear();
    test::PtyPager back(sim::PagerSetup{});
    ASSERT_TRUE(back.started) << back.server.error();
    s.plugInto(back);
    EXPECT_TRUE(s.session.readPager().ok()) << testing::PrintToString(s.io.texts());
}

TEST(PulledCable, ARead) {
    using R = TransactionReason;
    const PullPoint points[] = {
        {"identification", Command::Identify, std::nullopt, 2, 0, Outcome::Cancelled, R::NoAnswer,
         linkmsg::kProtocolError},
        {"band byte request", Command::Read, fieldmap::kBandByte, 2, 0, Outcome::Failed,
         R::ReadFailed, linkmsg::kReadingFail},
        {"block A reply", Command::Read, std::uint16_t{0x000}, 5, 500, Outcome::Failed,
         R::ReadFailed, linkmsg::kReadingFail},
    };
    CableSession s;
    for (const PullPoint& p : points)
        pullDuring(s, p, &readPager, &Session::readPager);
}

TEST(PulledCable, AProgramRun) {
    using R = TransactionReason;
    const PullPoint points[] = {
        {"block A frame", Command::Write, std::uint16_t{0x000}, 100, 0, Outcome::Failed,
         R::WriteFailed, linkmsg::kProgramingFail},
        {"block A completion", Command::Write, std::uint16_t{0x000}, 263, 300, Outcome::Failed,
         R::WriteFailed, linkmsg::kProgramingFail},
        {"reset", Command::Reset, std::nullopt, 3, 0, Outcome::Failed, R::ResetFailed,
         linkmsg::kProgrammingFail},
    };
    CableSession s;
    // A codeplug with a serial number the pager can take.
    s.session.data().working.setText(fieldmap::kSerialNumber, "QKAPABA123");
    for (const PullPoint& p : points)
        pullDuring(s, p, &programPager, &Session::programPager);
}

TEST(PulledCable, TheSerialPortClosesWhenItsDeviceHangsUp) {
    test::ensureApplication();
    test::PtyPager pty(test::realTimePager(), 1);
    ASSERT_TRUE(pty.started) << pty.server.error();
    SystemSerialPort serial;
    ASSERT_TRUE(serial.open(pty.path(), kPagerLine).ok());
    ASSERT_TRUE(serial.writeByte('S'));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(300));  // the server hears it and hangs up
    pty.finish();
    ASSERT_TRUE(pty.server.hungUpAt());

    // With errno clear QSerialPort calls the end of file a read error rather
    // than a resource error: the port closes all the same.
    errno = 0;
    const Clock::time_point begun = Clock::now();
    std::uint8_t byte = 0;
    EXPECT_FALSE(serial.readByte(byte));
    EXPECT_LT(msBetween(begun, Clock::now()), 1000);
    EXPECT_FALSE(serial.isOpen());
    EXPECT_FALSE(serial.writeByte('S'));
}

// halvernp-cli on a cable pulled at the point: its exit status and message,
// how soon after the pull it ended; then a read of a pager plugged in anew.
void pullUnderCli(const PullPoint& point, TransactionResult (*transaction)(IOProcess&),
                  const QStringList& args, const std::string& printed) {
    SCOPED_TRACE(point.name);
    QTemporaryDir dir;
    test::writeAll(dir.filePath("in.dat"), codeplugText(sim::VirtualPager::defaultEeprom()));
    test::CliRun run;
    std::optional<Clock::time_point> pulled;
    Clock::time_point ended;
    {
        test::PtyPager pty(test::realTimePager(), hostBytesBefore(point, transaction),
                           point.laterMs);
        ASSERT_TRUE(pty.started) << pty.server.error();
        run = test::runCli(args + QStringList{"--port", QString::fromStdString(pty.path())},
                           dir.path(), 60000, test::dataHomeIn(dir.filePath("data")));
        ended = Clock::now();
        pty.finish();
        pulled = pty.server.hungUpAt();
    }
    ASSERT_TRUE(pulled) << "the command ended before the cable was pulled: " << run.err;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, printed);
    EXPECT_LT(msBetween(*pulled, ended), kByteWaitMs);

    test::PtyPager back(sim::PagerSetup{});
    ASSERT_TRUE(back.started) << back.server.error();
    const auto read = test::runCli(
        {"read", "--no-backup", "--port", QString::fromStdString(back.path())}, dir.path());
    EXPECT_EQ(read.exitCode, 0) << read.err;
}

TEST(PulledCable, UnderTheCommandLine) {
    using R = TransactionReason;
    const PullPoint reads[] = {
        {"read, band byte request", Command::Read, fieldmap::kBandByte, 2, 0, Outcome::Failed,
         R::ReadFailed, linkmsg::kReadingFail},
        {"read, block A reply", Command::Read, std::uint16_t{0x000}, 5, 500, Outcome::Failed,
         R::ReadFailed, linkmsg::kReadingFail},
    };
    for (const PullPoint& read : reads)
        pullUnderCli(read, &readPager, {"read", "-o", "out.dat"}, std::string(read.message) + "\n");
    const PullPoint programs[] = {
        {"program, block A completion", Command::Write, std::uint16_t{0x000}, 263, 300,
         Outcome::Failed, R::WriteFailed, linkmsg::kProgramingFail},
        {"program, reset", Command::Reset, std::nullopt, 3, 0, Outcome::Failed, R::ResetFailed,
         linkmsg::kProgrammingFail},
    };
    for (const PullPoint& program : programs)
        pullUnderCli(program, &programPager, {"program", "in.dat"},
                     std::string(program.message) + "\n");
}

// Reads the process's standard error into err until it holds text; false
// when it did not come within timeoutMs.
bool waitForError(QProcess& process, std::string& err, const std::string& text, int timeoutMs) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (err.find(text) == std::string::npos) {
        if (Clock::now() >= until)
            return false;
        process.waitForReadyRead(100);
        err += process.readAllStandardError().toStdString();
    }
    return true;
}

TEST(PulledCable, DuringABatchRunIsToldAtOnceAndTheRunGoesOnOnceItIsBack) {
    test::ensureApplication();
    QTemporaryDir dir;
    const QString cable = dir.filePath(QFileInfo(dir.path()).fileName() + "-cable");
    test::writeAll(dir.filePath("in.dat"), codeplugText(sim::VirtualPager::defaultEeprom()));
    const auto plugInto = [&](const test::PtyPager& pty) {
        QFile::remove(cable);
        ASSERT_TRUE(QFile::link(QString::fromStdString(pty.path()), cable));
    };
    // The cable with no pager on it yet: nothing answers.
    sim::PagerSetup silent = test::realTimePager();
    std::optional<test::PtyPager> pty(std::in_place, silent, [](sim::PtyServer&) {});
    pty->pager.addFault(sim::FaultRule(sim::Fault::NoReply, Command::Identify).repeated(-1));
    ASSERT_TRUE(pty->started) << pty->server.error();
    plugInto(*pty);
    const std::string first = pty->path();

    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.setProcessEnvironment(test::dataHomeIn(dir.filePath("data")));
    cli.start(QStringLiteral(HALVERNP_CLI_PATH),
              {"program", "--port", cable, "in.dat", "--batch", "--count", "1"});
    std::string err;
    ASSERT_TRUE(waitForError(cli, err, "Waiting for pagers", 10000)) << err;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    // The USB adapter is pulled: its device hangs up and goes.
    const Clock::time_point pulled = Clock::now();
    pty.reset();
    QFile::remove(cable);
    const std::string gone = "The port " + cable.toStdString() + " (" + first +
                             ") is gone: the cable or its USB adapter was pulled. Waiting for it "
                             "to come back...\n";
    ASSERT_TRUE(waitForError(cli, err, gone, 10000)) << err;
    EXPECT_LT(msBetween(pulled, Clock::now()), 2500);
    // Told once, however long it stays away.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    err += cli.readAllStandardError().toStdString();
    EXPECT_EQ(err.find(gone), err.rfind(gone)) << err;

    sim::PagerSetup pager = test::realTimePager();
    pager.serialNumber = "QKAPABA123";
    pty.emplace(pager, [](sim::PtyServer&) {});
    ASSERT_TRUE(pty->started) << pty->server.error();
    plugInto(*pty);
    ASSERT_TRUE(cli.waitForFinished(90000));
    err += cli.readAllStandardError().toStdString();
    EXPECT_EQ(cli.exitCode(), 0) << err;
    EXPECT_NE(err.find(gone + "The port " + cable.toStdString() + " (" + pty->path() +
                       ") is back: the run goes on.\n"),
              std::string::npos)
        << err;
    const std::string out = cli.readAllStandardOutput().toStdString();
    EXPECT_TRUE(out.starts_with("pager 1: QKAPABA123, firmware 010204,")) << out;
    EXPECT_TRUE(out.ends_with(": programmed\n1 programmed, 0 failed.\n")) << out;
}

}  // namespace
}  // namespace halvernp
