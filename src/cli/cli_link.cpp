#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_batch.h"
#include "cli/cli_io.h"
#include "cli/cli_station.h"
#include "cli/commands.h"
#include "codeplug/address_rules.h"
#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "link/clock.h"
#include "link/ioprocess.h"
#include "link/port_names.h"
#include "link/system_serial_port.h"
#include "link/trace_port.h"
#include "session/session.h"

namespace halvernp::cli {

namespace {

constexpr int kMaxRetries = 1000;
constexpr int kMaxBatchCount = 100000;

// The progress gauge on standard error while it is a terminal: one line,
// redrawn as the gauge moves, "[#####     ]  45%". A message ends the line
// first, so that it starts on a line of its own.
class TerminalGauge {
  public:
    TerminalGauge() : enabled_(::isatty(::fileno(stderr)) != 0) {}
    ~TerminalGauge() { endLine(); }
    TerminalGauge(const TerminalGauge&) = delete;
    TerminalGauge& operator=(const TerminalGauge&) = delete;

    void draw(int percent) {
        // A gauge that falls back to 0 after its line has ended has nothing
        // left to show.
        if (!enabled_ || (percent == 0 && !open_))
            return;
        percent = std::clamp(percent, 0, 100);
        const auto filled = static_cast<std::size_t>((percent + 5) / 10);
        char figure[8];
        std::snprintf(figure, sizeof figure, "%3d%%", percent);
        const std::string text =
            "\r[" + std::string(filled, '#') + std::string(10 - filled, ' ') + "] " + figure;
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        open_ = true;
    }

    void endLine() {
        if (!open_)
            return;
        std::fputc('\n', stderr);
        std::fflush(stderr);
        open_ = false;
    }

  private:
    bool enabled_;
    bool open_ = false;
};

void addLinkOptions(QCommandLineParser& parser) {
    parser.addOption({"port", "COMn, or the path of the serial device.", "PORT"});
    parser.addOption(
        {"retries", "Answer the protocol-error box with Retry up to N times.", "N", "0"});
    parser.addOption({"trace", "Log every byte on the line to FILE.", "FILE"});
    parser.addOption({"force", "Replace an existing trace FILE."});
}

// The port, retries and trace file of the command line, or the reason they
// cannot be used.
std::optional<LinkOptions> linkOptions(const QCommandLineParser& parser, QString& error) {
    if (!parser.isSet("port")) {
        error = "--port PORT is needed";
        return std::nullopt;
    }
    LinkOptions options;
    const PortOverrides overrides = PortOverrides::load(portOverridesFile());
    const auto port = resolvePort(pathArgument(parser.value("port")), overrides);
    if (!port) {
        error = "--port takes COM1 to COM256 or a device path, not " + parser.value("port");
        return std::nullopt;
    }
    options.port = *port;
    bool ok = false;
    options.retries = parser.value("retries").toInt(&ok);
    if (!ok || options.retries < 0 || options.retries > kMaxRetries) {
        error = "--retries takes a number from 0 to " + QString::number(kMaxRetries);
        return std::nullopt;
    }
    options.tracePath = parser.value("trace");
    options.replaceTrace = parser.isSet("force");
    return options;
}

// The files the command will write, told before the pager is touched
// rather than after: -o (an existing file is kept as .bak), the trace file
// (an existing one only with --force) and the programming log (appended).
bool outputsUsable(const QCommandLineParser& parser, const LinkOptions& options) {
    if (parser.isSet("output") &&
        !outputUsable(pathArgument(parser.value("output")), ExistingOutput::Replace))
        return false;
    if (!options.tracePath.isEmpty() &&
        !outputUsable(pathArgument(options.tracePath),
                      options.replaceTrace ? ExistingOutput::Replace : ExistingOutput::Refuse))
        return false;
    return !parser.isSet("log") ||
           outputUsable(pathArgument(parser.value("log")), ExistingOutput::Replace);
}

// Runs one transaction on the port as the window's tool bar runs it. Nothing
// when the trace file cannot be written (nothing was run then).
std::optional<TransactionResult> runOnPort(CliSession& cli, const LinkOptions& options,
                                           Transaction transaction) {
    TransactionResult result;
    const bool ran = onPort(cli, options, PortOpening::ByTransaction, [&] {
        result = cli.session.runTransaction(transaction, CommandSource::ToolBar);
    });
    if (!ran)
        return std::nullopt;
    return result;
}

// The exit status of a transaction's outcome. An ending without a word
// (Program Pager says nothing for a pager whose firmware takes no patch, for
// example) still gets a line, so that a script hears of it.
int exitStatusOf(const TransactionResult& result, int messagesBefore, const CliIO& io,
                 const char* silentFailure) {
    if (result.ok())
        return kExitOk;
    if (io.messagesShown == messagesBefore && result.reason != TransactionReason::PendingEdit)
        printError(silentFailure);
    return kExitFailure;
}

// The step settings of automatic increment or decrement.
struct Stepping {
    bool decrement = false;
    std::array<int, kCodeCount> values{};
};

std::optional<Stepping> stepping(const QCommandLineParser& parser, QString& error) {
    const bool direction = parser.isSet("step");
    const bool values = parser.isSet("step-values");
    if (!direction && !values)
        return Stepping{};
    if (!direction || !values) {
        error = "--step and --step-values go together";
        return std::nullopt;
    }
    Stepping s;
    const QString way = parser.value("step");
    if (way != "inc" && way != "dec") {
        error = "--step takes inc or dec";
        return std::nullopt;
    }
    s.decrement = way == "dec";
    const QStringList parts = parser.value("step-values").split(',');
    if (parts.size() != kCodeCount) {
        error = "--step-values takes six steps, one for each of the codes A to F: A,B,C,D,E,F";
        return std::nullopt;
    }
    for (int n = 0; n < kCodeCount; ++n) {
        const QString& part = parts.at(n);
        if (part.size() != 1 || part.at(0) < '0' || part.at(0) > '8') {
            error = "--step-values: each step is 0 to 8, not \"" + part + "\"";
            return std::nullopt;
        }
        s.values[static_cast<std::size_t>(n)] = part.at(0).unicode() - '0';
    }
    return s;
}

// Ticks automatic increment or decrement, chooses the direction and types the
// step of every code that is switched on, as a technician does on the address
// page. The step of a code that is off is not used (the window closes its
// field).
int applyStepping(Session& session, const Stepping& s, QString& usage) {
    const int ticked =
        applyAssignmentArgs(session,
                            {{ctl::chkAutoIncrementorDecrement, "on"},
                             {ctl::rgpCapCodeAutoIncrementDecrement, s.decrement ? "1" : "0"}},
                            usage);
    if (ticked == kExitUsage)
        return ticked;
    std::vector<Assignment> steps;
    for (int n = 1; n <= kCodeCount; ++n) {
        const std::string& edit = codeControls(n).stepEdit;
        if (session.data().controls.enabled(edit))
            steps.push_back({edit, std::to_string(s.values[static_cast<std::size_t>(n - 1)])});
    }
    const int typed = applyAssignmentArgs(session, steps, usage);
    return typed != kExitOk ? typed : ticked;
}

// --batch and --count, with -o as the file the next pager's codeplug is
// kept in.
std::optional<ProductionSettings> productionSettings(const QCommandLineParser& parser,
                                                     QString& error) {
    ProductionSettings settings;
    settings.savePath = pathArgument(parser.value("output"));
    if (!parser.isSet("count"))
        return settings;
    bool ok = false;
    const int count = parser.value("count").toInt(&ok);
    if (!parser.isSet("batch") || !ok || count < 1 || count > kMaxBatchCount) {
        error = "--count goes with --batch and takes a number from 1 to " +
                QString::number(kMaxBatchCount);
        return std::nullopt;
    }
    settings.count = count;
    return settings;
}

}  // namespace

bool onPort(CliSession& cli, const LinkOptions& options, PortOpening opening,
            const std::function<void()>& work) {
    std::ofstream traceFile;
    const std::string tracePath = pathArgument(options.tracePath);
    if (!options.tracePath.isEmpty()) {
        if (!outputUsable(tracePath,
                          options.replaceTrace ? ExistingOutput::Replace : ExistingOutput::Refuse))
            return false;
        traceFile.open(tracePath, std::ios::out | std::ios::trunc);
        if (!traceFile) {
            printError("Cannot write the trace file \"" + tracePath + "\".");
            return false;
        }
    }

    SystemClock clock;
    SystemSerialPort serial;
    std::optional<TracePort> trace;
    BytePort* port = &serial;
    if (traceFile.is_open()) {
        trace.emplace(serial, clock, traceFile);
        port = &*trace;
    }

    TerminalGauge gauge;
    DataProcess& dp = cli.session.data();
    cli.io.beforeShow = [&](const Message&) { gauge.endLine(); };
    dp.controls.setObserver([&](const std::string& name) {
        if (name == ctl::CGauge1)
            gauge.draw(dp.status.progress());
    });

    cli.session.attachPort(options.port, *port, clock, opening);
    work();
    const std::string hint = cli.session.link()->lastOpenHint();
    cli.session.detachPort();
    gauge.endLine();
    if (!hint.empty())
        printError(hint);

    dp.controls.setObserver(nullptr);
    cli.io.beforeShow = nullptr;
    if (trace && !trace->good())
        printError("The trace file \"" + tracePath + "\" could not be written completely.");
    return true;
}

int runRead(const QStringList& args) {
    static const QString kUsage = verbUsage("read");
    QCommandLineParser parser;
    addLinkOptions(parser);
    parser.addOption({{"o", "output"}, "File to save the codeplug to.", "OUT.dat"});
    parser.addOption({"json", "Print both option pages as one JSON object."});
    parser.addOption({"no-backup", "Keep no copy of the codeplug read in the backups folder."});
    parser.addOption(
        {"log", "Look the pager up in FILE.csv instead of the programming log.", "FILE"});
    QString error;
    if (!parseArguments(parser, "read", args, error))
        return usageError(error, kUsage);
    if (!parser.positionalArguments().isEmpty())
        return usageError("unexpected argument " + parser.positionalArguments().first(), kUsage);
    const auto options = linkOptions(parser, error);
    if (!options)
        return usageError(error, kUsage);
    if (!outputsUsable(parser, *options))
        return kExitFailure;
    const std::string out = pathArgument(parser.value("output"));

    CliSession cli;
    cli.io.retriesLeft = options->retries;
    if (parser.isSet("no-backup"))
        cli.session.setBackupsDirectory({});
    if (parser.isSet("log"))
        cli.session.setProgrammingLogPath(parser.value("log").toStdString());
    const auto result = runOnPort(cli, *options, Transaction::Read);
    if (!result || exitStatusOf(*result, 0, cli.io, "The pager was not read.") != kExitOk)
        return kExitFailure;
    if (!cli.session.lastBackupPath().empty())
        printError("The codeplug read is kept in " + cli.session.lastBackupPath());

    if (parser.isSet("json")) {
        const QByteArray json =
            QJsonDocument(pagesJson(cli.session.data().controls)).toJson(QJsonDocument::Indented);
        printOutput({json.constData(), static_cast<std::size_t>(json.size())});
    }
    if (!out.empty() && !cli.session.saveFile(out, OverwritePolicy::Replace).ok())
        return kExitFailure;
    return kExitOk;
}

int runProgram(const QStringList& args) {
    static const QString kUsage = verbUsage("program");
    QCommandLineParser parser;
    addLinkOptions(parser);
    parser.addOption({{"o", "output"}, "File to save the codeplug to after the run.", "OUT.dat"});
    parser.addOption({"yes", "Answer Yes to the \"LED Flash stay on\" question."});
    parser.addOption({"step", "Step the addresses after the run: inc or dec.", "inc|dec"});
    parser.addOption({"step-values", "Steps of the codes A to F, 0 to 8 each.", "A,B,C,D,E,F"});
    parser.addOption({"batch", "Program pager after pager until stopped."});
    parser.addOption({"count", "With --batch: stop after N pagers programmed.", "N"});
    parser.addOption({"log", "Note each run in FILE.csv instead of the programming log.", "FILE"});
    QString error;
    // Each --port of a station's run is one of its ports.
    if (!parseArguments(parser, "program", args, error, {"port"}))
        return usageError(error, kUsage);
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || positional.first().contains('='))
        return usageError("program needs the codeplug file IN.dat", kUsage);
    const std::string in = pathArgument(positional.takeFirst());
    const auto options = linkOptions(parser, error);
    if (!options)
        return usageError(error, kUsage);
    const auto assignments = parseAssignments(positional, error);
    if (!assignments)
        return usageError(error, kUsage);
    const auto steps = stepping(parser, error);
    if (!steps)
        return usageError(error, kUsage);
    const auto production = productionSettings(parser, error);
    if (!production)
        return usageError(error, kUsage);
    // Several ports: a station, with a production run on each.
    std::optional<std::vector<PortChoice>> station;
    if (parser.values("port").size() > 1) {
        if (!parser.isSet("batch") || parser.isSet("trace"))
            return usageError("several --port go with --batch, and without --trace", kUsage);
        station = stationPorts(parser.values("port"), error);
        if (!station)
            return usageError(error, kUsage);
    }
    if (!outputsUsable(parser, *options))
        return kExitFailure;
    const std::string out = pathArgument(parser.value("output"));

    CliSession cli;
    if (!cli.open(in))
        return kExitFailure;
    const int applied = applyAssignmentArgs(cli.session, *assignments, error);
    if (applied == kExitUsage)
        return usageError(error, kUsage);
    bool replaced = applied == kExitReplaced;
    if (parser.isSet("step")) {
        const int stepped = applyStepping(cli.session, *steps, error);
        if (stepped == kExitUsage)
            return usageError(error, kUsage);
        replaced = replaced || stepped == kExitReplaced;
    }

    // As Program Pager from the tool bar, the session commits the field being
    // edited first; a value its rule cannot let pass stops the command.
    cli.io.retriesLeft = options->retries;
    cli.io.answerYes = parser.isSet("yes");
    if (parser.isSet("log"))
        cli.session.setProgrammingLogPath(pathArgument(parser.value("log")));
    if (parser.isSet("batch")) {
        if (parser.isSet("step") && out.empty())
            printError(
                "Warning: without -o the stepped addresses are not kept: the next run "
                "starts again from the addresses in " +
                in + ".");
        const int status =
            station ? runStation(
                          cli, {in, *assignments, *station, options->retries, parser.isSet("yes")},
                          *production)
                    : runBatch(cli, *options, *production);
        return status == kExitOk && replaced ? kExitReplaced : status;
    }
    // A request to stop (Ctrl+C, kill, the terminal closing) lets the pager
    // be written whole and its row be logged; the run ends afterwards.
    if (!catchStopSignals(kStoppingAfterThisPager)) {
        printError(kCannotCatchSignals);
        return kExitFailure;
    }
    const int messagesBefore = cli.io.messagesShown;
    const auto result = runOnPort(cli, *options, Transaction::Program);
    if (!result ||
        exitStatusOf(*result, messagesBefore, cli.io, "The pager was not programmed.") != kExitOk)
        return kExitFailure;
    if (!out.empty() && !cli.session.saveFile(out, OverwritePolicy::Replace).ok())
        return kExitFailure;
    return replaced ? kExitReplaced : kExitOk;
}

}  // namespace halvernp::cli
