#include <QCommandLineParser>
#include <QFileInfo>

#include "cli/assignments.h"
#include "cli/cli_io.h"
#include "cli/commands.h"
#include "codeplug/dataprocess.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"

namespace halvernp::cli {

bool loadFile(DataProcess& dp, const std::string& path) {
    std::string error;
    const auto text = readCodeplugText(path, error);
    if (!text) {
        dp.message("Cannot read the codeplug file \"" + path + "\":\n" + error);
        return false;
    }
    return loadCodeplugFile(dp, *text).ok();
}

bool saveFile(DataProcess& dp, const std::string& path, bool overwrite) {
    const bool exists = QFileInfo::exists(QString::fromStdString(path));
    if (exists && !overwrite) {
        dp.message(path + " already exists.");
        return false;
    }
    stampForSave(dp);
    const auto text = formatCodeplugFile(dp);
    if (!text)
        return false;
    if (exists) {
        const FileResult backup = backupFile(path);
        if (!backup.ok) {
            // The old file must not be lost: without its backup nothing is replaced.
            dp.message("Cannot keep the old file as \"" + path + ".bak\":\n" + backup.error);
            return false;
        }
    }
    const FileResult written = writeFileAtomically(path, *text);
    if (!written.ok) {
        dp.message("Cannot write the codeplug file \"" + path + "\":\n" + written.error);
        return false;
    }
    return true;
}

int runSave(const QStringList& args) {
    static const QString kUsage =
        "Usage: halvernp-cli save [--from IN.dat] -o OUT.dat [--force] [NAME=VALUE ...]\n"
        "Saves the start-up codeplug, or IN loaded as Load Codeplug loads it, to OUT,\n"
        "after setting each NAME (a control of the option pages) to VALUE in turn.";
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

    Session session;
    std::optional<std::string> from;
    if (parser.isSet("from"))
        from = parser.value("from").toStdString();
    if (!session.open(from))
        return kExitFailure;
    const AssignmentResult applied = applyAssignments(session, *assignments);
    if (applied.exitCode == kExitUsage)
        return usageError(applied.usageError, kUsage);
    if (!saveFile(session.dp, parser.value("output").toStdString(), parser.isSet("force")))
        return kExitFailure;
    return applied.exitCode;
}

}  // namespace halvernp::cli
