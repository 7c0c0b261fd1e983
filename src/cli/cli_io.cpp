/*
 * Holds the command-line side of the program: printing to standard error and output, answering
 * message boxes with no one at the keyboard, and turning NAME=VALUE arguments, option parsing and
 * output paths into exit statuses or printed reasons. CliIO::show sends each message through say,
 * which uses the print hook when one is set, and picks its answer from retriesLeft, answerYes and
 * the stop signal. applyAssignmentArgs and applyImport both turn their result into kExitOk,
 * kExitReplaced or kExitUsage through exitStatusOf, leaving the error text in usage.
 */
#include "cli/cli_io.h"

#include <QCoreApplication>
#include <cstdio>

#include "cli/stop_signals.h"
#include "files/file_system.h"
#include "files/local_path.h"
#include "link/port_names.h"
#include "link/settings_file.h"

namespace halvernp::cli {

void printError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Unlike printError this adds no newline, so callers pass text that already ends the way they
// want.
void printOutput(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void CliIO::say(const std::string& text) const {
    if (print)
        print(text);
    else
        printError(text);
}

Answer CliIO::show(const Message& message) {
    // The hook sees every message before its text is printed, whatever its buttons.
    if (beforeShow)
        beforeShow(message);
    say(message.text);
    ++messagesShown;
    switch (message.buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::RetryCancel:
            // Asked to stop, nothing more is tried: nothing was written yet.
            if (retriesLeft > 0 && !stopSignal().load()) {
                --retriesLeft;
                say("(answered Retry)");
                return Answer::Retry;
            }
            say("(answered Cancel)");
            return Answer::Cancel;
        case Buttons::YesNo:
            say(answerYes ? "(answered Yes)" : "(answered No)");
            return answerYes ? Answer::Yes : Answer::No;
        case Buttons::YesNoCancel:
            // No command-line run asks one; it would not go on unasked.
            printError("(answered Cancel)");
            return Answer::Cancel;
    }
    return Answer::Ok;
}

bool CliSession::open(const std::optional<std::string>& from) {
    // With no file named, the session stays as it is and this counts as success.
    return !from || session.loadFile(*from).ok();
}

std::optional<std::vector<Assignment>> parseAssignments(const QStringList& args, QString& error) {
    std::vector<Assignment> out;
    for (const QString& arg : args) {
        // The first argument that is not a usable NAME=VALUE stops the parse and is named in
        // error; no arguments give an empty list.
        const auto assignment = parseAssignment(arg.toStdString());
        if (!assignment) {
            error = "expected NAME=VALUE, got " + arg;
            return std::nullopt;
        }
        out.push_back(*assignment);
    }
    return out;
}

namespace {

int exitStatusOf(const AssignmentResult& result, QString& usage) {
    switch (result.status) {
        case AssignmentStatus::AsTyped:
            return kExitOk;
        case AssignmentStatus::Replaced:
            return kExitReplaced;
        case AssignmentStatus::Unusable:
            break;
    }
    // Only Unusable reaches here; its error text becomes the usage message.
    usage = QString::fromStdString(result.error);
    return kExitUsage;
}

}  // namespace

int applyAssignmentArgs(Session& session, const std::vector<Assignment>& assignments,
                        QString& usage) {
    return exitStatusOf(applyAssignments(session, assignments, printError), usage);
}

int applyImport(Session& session, const std::vector<Assignment>& values, QString& usage) {
    return exitStatusOf(importAssignments(session, values, printError), usage);
}

int usageError(const QString& message, const QString& usage) {
    // An empty message prints only the usage text; the status is kExitUsage either way.
    if (!message.isEmpty())
        printError(("halvernp-cli: " + message).toStdString());
    printError(usage.toStdString());
    return kExitUsage;
}

bool parseArguments(QCommandLineParser& parser, const char* verb, const QStringList& args,
                    QString& error, const QStringList& repeatable) {
    // The verb stands in the program-name slot, so the parser's texts name the command being run.
    if (!parser.parse(QStringList{QStringLiteral("halvernp-cli ") + verb} + args)) {
        error = parser.errorText();
        for (const QString& arg : args) {
            // Arguments after "--" are positional, so the search for a misread file name stops
            // there.
            if (arg == "--")
                break;
            const bool fileName = arg.endsWith(".dat", Qt::CaseInsensitive) ||
                                  fileKind(localPath(arg)) != FileKind::Missing;
            // A file named like an option, such as "-old.dat", gets the hint "write ./-old.dat",
            // and only the first such argument is named.
            if (arg.startsWith('-') && fileName) {
                error += "\nTo name the file " + arg + ", write ./" + arg + ".";
                break;
            }
        }
        return false;
    }
    QStringList seen;
    // Each option is checked once, and repeatable ones are skipped: "-o given twice" for a
    // one-letter name, "--force given twice" otherwise.
    for (const QString& name : parser.optionNames()) {
        if (seen.contains(name) || repeatable.contains(name))
            continue;
        seen.append(name);
        if (parser.values(name).size() > 1) {
            error = (name.size() == 1 ? "-" : "--") + name + " given twice";
            return false;
        }
    }
    return true;
}

std::string pathArgument(const QString& text) {
    return localPath(text);
}

bool outputUsable(const std::string& path, ExistingOutput existing) {
    const OutputCheck check = checkOutput(path);
    if (!check.ok()) {
        printError(outputProblemText(path, check) + " Nothing was written.");
        return false;
    }
    // An existing file is refused only under ExistingOutput::Refuse. A new file instead needs a
    // writable folder.
    if (check.exists()) {
        if (existing == ExistingOutput::Refuse) {
            printError(path + " already exists. --force replaces it.");
            return false;
        }
        return true;
    }
    const std::string folder = folderOf(path);
    if (folderWritable(folder))
        return true;
    printError("Cannot write \"" + path + "\": the folder " + folder +
               " does not exist or is not writable.");
    return false;
}

std::string portOverridesFile() {
    // The overrides file is looked up in the settings directory derived from the folder of the
    // running program.
    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    return portOverridesPath(settingsDirectory(programDir));
}

}  // namespace halvernp::cli
