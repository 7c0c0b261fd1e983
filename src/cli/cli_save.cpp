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
    if (!parser.parse(QStringList{"halvernp-cli save"} + args))
        return usageError(parser.errorText(), kUsage);
    if (!parser.isSet("output"))
        return usageError("save needs -o OUT.dat", kUsage);
    QString error;
    const auto assignments = parseAssignments(parser.positionalArguments(), error);
    if (!assignments)
        return usageError(error, kUsage);

    CliSession cli;
    std::optional<std::string> from;
    if (parser.isSet("from"))
        from = parser.value("from").toStdString();
    if (!cli.open(from))
        return kExitFailure;
    const int applied = applyAssignmentArgs(cli.session, *assignments, error);
    if (applied == kExitUsage)
        return usageError(error, kUsage);
    // As Save Codeplug does: the field being edited is committed first, and a
    // value its rule cannot let pass stops the command.
    const OverwritePolicy policy =
        parser.isSet("force") ? OverwritePolicy::Replace : OverwritePolicy::Refuse;
    if (!cli.session.saveFile(parser.value("output").toStdString(), policy).ok())
        return kExitFailure;
    return applied;
}

}  // namespace halvernp::cli
