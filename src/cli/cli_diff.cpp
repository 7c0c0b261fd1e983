#include <QCommandLineParser>
#include <QJsonDocument>

#include "cli/cli_io.h"
#include "cli/commands.h"
#include "files/file_io.h"
#include "session/codeplug_compare.h"

namespace halvernp::cli {

namespace {

// One side of the comparison: its values as show --json gives them, and the
// image when it is a codeplug file.
struct Side {
    std::vector<Assignment> values;
    std::optional<CodeplugImage> image;
};

// Reads a codeplug file or a codeplug's JSON. Nothing when it
// cannot be read or loaded (the reason printed).
std::optional<Side> readSide(const QString& path) {
    std::string reason;
    bool tooLarge = false;
    const auto text = readBoundedFile(pathArgument(path), kMaxCodeplugFileBytes, reason, tooLarge);
    if (!text) {
        printError("Cannot read \"" + path.toStdString() +
                   "\": " + (tooLarge ? std::string("It is larger than 1 MB.") : reason));
        return std::nullopt;
    }
    if (looksLikeCodeplugJson(*text)) {
        auto values = parseCodeplugJson(*text, reason);
        if (!values) {
            printError(path.toStdString() + ": " + reason);
            return std::nullopt;
        }
        return Side{std::move(*values), std::nullopt};
    }
    CliSession cli;
    if (!cli.session.loadText(*text).ok())
        return std::nullopt;
    const QByteArray json = QJsonDocument(codeplugJson(cli.session)).toJson();
    auto values = parseCodeplugJson(std::string_view(json.constData(), json.size()), reason);
    if (!values) {
        printError(path.toStdString() + ": " + reason);
        return std::nullopt;
    }
    // The bytes as the file holds them, before the pages were filled.
    return Side{std::move(*values), cli.session.data().fileImage};
}

}  // namespace

int runDiff(const QStringList& args) {
    static const QString kUsage = verbUsage("diff");
    QCommandLineParser parser;
    parser.addOption({"json", "Print the differences as one JSON object."});
    if (!parser.parse(QStringList{"halvernp-cli diff"} + args))
        return usageError(parser.errorText(), kUsage);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return usageError(
            files.size() < 2 ? "diff needs two files" : "unexpected argument " + files.at(2),
            kUsage);
    // Trouble with either file ends the comparison as a usage error does.
    const auto a = readSide(files.at(0));
    if (!a)
        return kExitUsage;
    const auto b = readSide(files.at(1));
    if (!b)
        return kExitUsage;
    const Comparison c = compareCodeplugs(a->values, b->values, a->image ? &*a->image : nullptr,
                                          b->image ? &*b->image : nullptr);
    printOutput(parser.isSet("json") ? comparisonJson(c) : comparisonText(c));
    return c.same() ? kExitOk : kExitFailure;
}

}  // namespace halvernp::cli
