#include <QCommandLineParser>

#include "cli/cli_io.h"
#include "cli/commands.h"

namespace halvernp::cli {

int runSave(const QStringList& args) {
    static const QString kUsage = verbUsage("save");
    QCommandLineParser parser;
    parser.addOption({"from", "Codeplug file to start from.", "IN.dat"});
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

    CliSession cli;
    std::optional<std::string> from;
    if (parser.isSet("from"))
        from = pathArgument(parser.value("from"));
    if (!cli.open(from))
        return kExitFailure;
    const int applied = applyAssignmentArgs(cli.session, *assignments, error);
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
    return applied;
}

}  // namespace halvernp::cli
