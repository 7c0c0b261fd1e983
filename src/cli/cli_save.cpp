#include <QCommandLineParser>

#include "cli/cli_io.h"
#include "cli/commands.h"
#include "files/file_io.h"

namespace halvernp::cli {

namespace {

// The text of a codeplug's JSON file, read with the bound of a codeplug
// file; nothing when it cannot be read (the reason printed).
std::optional<std::string> readJsonFile(const QString& path) {
    std::string reason;
    bool tooLarge = false;
    auto text = readBoundedFile(pathArgument(path), kMaxCodeplugFileBytes, reason, tooLarge);
    if (!text)
        printError("Cannot read the JSON file \"" + path.toStdString() +
                   "\": " + (tooLarge ? std::string("It is larger than 1 MB.") : reason));
    return text;
}

}  // namespace

int runSave(const QStringList& args) {
    static const QString kUsage = verbUsage("save");
    QCommandLineParser parser;
    parser.addOption({"from", "Codeplug file to start from.", "IN.dat"});
    parser.addOption({"from-json", "Options to set, as show --json writes them.", "IN.json"});
    parser.addOption({{"o", "output"}, "File to write.", "OUT.dat"});
    parser.addOption({"force", "Replace OUT if it exists, keeping the old file as OUT.bak."});
    QString error;
    if (!parseArguments(parser, "save", args, error))
        return usageError(error, kUsage);
    if (!parser.isSet("output"))
        return usageError("save needs -o OUT.dat", kUsage);
    const auto assignments = parseAssignments(parser.positionalArguments(), error);
    if (!assignments)
        return usageError(error, kUsage);
    std::vector<Assignment> imported;
    if (parser.isSet("from-json")) {
        const auto text = readJsonFile(parser.value("from-json"));
        if (!text)
            return kExitFailure;
        std::string reason;
        auto values = parseCodeplugJson(*text, reason);
        if (!values)
            return usageError(parser.value("from-json") + ": " + QString::fromStdString(reason),
                              kUsage);
        imported = std::move(*values);
    }

    CliSession cli;
    std::optional<std::string> from;
    if (parser.isSet("from"))
        from = pathArgument(parser.value("from"));
    if (!cli.open(from))
        return kExitFailure;
    // The JSON first, then the assignments of the command line in turn.
    int applied = kExitOk;
    if (parser.isSet("from-json"))
        applied = applyImport(cli.session, imported, error);
    if (applied != kExitUsage) {
        const int more = applyAssignmentArgs(cli.session, *assignments, error);
        applied = more == kExitOk ? applied : more;
    }
    if (applied == kExitUsage)
        return usageError(error, kUsage);
    // As Save Codeplug does: the field being edited is committed first, and a
    // value its rule cannot let pass stops the command.
    const OverwritePolicy policy =
        parser.isSet("force") ? OverwritePolicy::Replace : OverwritePolicy::Refuse;
    const std::string out = pathArgument(parser.value("output"));
    const SaveResult saved = cli.session.saveFile(out, policy);
    if (saved.reason == SaveReason::Exists)
        printError("--force replaces it and keeps the old file as " + out + ".bak.");
    if (!saved.ok())
        return kExitFailure;
    // Labels and computed values are checked against the codeplug saved.
    const std::vector<std::string> disagreements = shownDisagreements(cli.session, imported);
    for (const std::string& line : disagreements)
        printError(line);
    return disagreements.empty() ? applied : kExitReplaced;
}

}  // namespace halvernp::cli
