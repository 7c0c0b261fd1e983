#include "cli/cli_io.h"

#include <QCoreApplication>
#include <cstdio>

#include "cli/stop_signals.h"
#include "link/port_names.h"
#include "link/settings_file.h"

namespace halvernp::cli {

void printError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void printOutput(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

Answer CliIO::show(const Message& message) {
    if (beforeShow)
        beforeShow(message);
    printError(message.text);
    ++messagesShown;
    switch (message.buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::RetryCancel:
            // Asked to stop, nothing more is tried: nothing was written yet.
            if (retriesLeft > 0 && !stopSignal().load()) {
                --retriesLeft;
                printError("(answered Retry)");
                return Answer::Retry;
            }
            printError("(answered Cancel)");
            return Answer::Cancel;
        case Buttons::YesNo:
            printError(answerYes ? "(answered Yes)" : "(answered No)");
            return answerYes ? Answer::Yes : Answer::No;
    }
    return Answer::Ok;
}

bool CliSession::open(const std::optional<std::string>& from) {
    return !from || session.loadFile(*from).ok();
}

std::optional<std::vector<Assignment>> parseAssignments(const QStringList& args, QString& error) {
    std::vector<Assignment> out;
    for (const QString& arg : args) {
        const auto assignment = parseAssignment(arg.toStdString());
        if (!assignment) {
            error = "expected NAME=VALUE, got " + arg;
            return std::nullopt;
        }
        out.push_back(*assignment);
    }
    return out;
}

int applyAssignmentArgs(Session& session, const std::vector<Assignment>& assignments,
                        QString& usage) {
    const AssignmentResult result = applyAssignments(session, assignments, printError);
    switch (result.status) {
        case AssignmentStatus::AsTyped:
            return kExitOk;
        case AssignmentStatus::Replaced:
            return kExitReplaced;
        case AssignmentStatus::Unusable:
            break;
    }
    usage = QString::fromStdString(result.error);
    return kExitUsage;
}

int usageError(const QString& message, const QString& usage) {
    if (!message.isEmpty())
        printError(("halvernp-cli: " + message).toStdString());
    printError(usage.toStdString());
    return kExitUsage;
}

std::string portOverridesFile() {
    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    return portOverridesPath(settingsDirectory(programDir));
}

}  // namespace halvernp::cli
