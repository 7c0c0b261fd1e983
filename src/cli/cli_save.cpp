#include <QCommandLineParser>
#include <QFileInfo>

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
    return loadCodeplugFile(dp, *text);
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
        "Usage: halvernp-cli save [--from IN.dat] -o OUT.dat [--force]\n"
        "Saves the start-up codeplug, or IN loaded as Load Codeplug loads it, to OUT.";
    QCommandLineParser parser;
    parser.addOption({"from", "Codeplug file to start from.", "IN.dat"});
    parser.addOption({{"o", "output"}, "File to write.", "OUT.dat"});
    parser.addOption({"force", "Replace OUT if it exists, keeping the old file as OUT.bak."});
    if (!parser.parse(QStringList{"halvernp-cli save"} + args))
        return usageError(parser.errorText(), kUsage);
    if (!parser.isSet("output"))
        return usageError("save needs -o OUT.dat", kUsage);
    if (!parser.positionalArguments().isEmpty())
        return usageError("unexpected argument " + parser.positionalArguments().first(), kUsage);

    CliIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    if (parser.isSet("from") && !loadFile(dp, parser.value("from").toStdString()))
        return kExitFailure;
    return saveFile(dp, parser.value("output").toStdString(), parser.isSet("force")) ? kExitOk
                                                                                     : kExitFailure;
}

}  // namespace halvernp::cli
