#include <QCoreApplication>
#include <QStringList>

#include "cli/cli_io.h"
#include "cli/commands.h"
#include "files/local_path.h"
#include "session/qt_messages.h"

namespace {

// Text asked for on the command line goes to standard output.
int printOut(const QString& text) {
    const QByteArray bytes = (text + "\n").toUtf8();
    halvernp::cli::printOutput({bytes.constData(), static_cast<std::size_t>(bytes.size())});
    return halvernp::cli::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    halvernp::keepQtWarningsOffTheTerminal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("halvernp-cli");
    QCoreApplication::setApplicationVersion(HALVERNP_VERSION);
    // File names are bytes: every argument keeps them, also where they are
    // not UTF-8 (QCoreApplication::arguments() would replace them).
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(halvernp::pathText(argv[i]));
    const QString usage = halvernp::cli::programUsage();
    if (args.isEmpty())
        return halvernp::cli::usageError("no verb given", usage);
    const QString verb = args.takeFirst();
    if (verb == "--help" || verb == "-h" || verb == "help")
        return printOut(usage);
    if (verb == "--version" || verb == "-v")
        return printOut("halvernp-cli " + QCoreApplication::applicationVersion());
    for (const halvernp::cli::Verb& v : halvernp::cli::verbs()) {
        if (verb != v.name)
            continue;
        if (halvernp::cli::asksForHelp(args))
            return printOut(QString::fromUtf8(v.usage));
        return v.run(args);
    }
    return halvernp::cli::usageError("unknown verb " + verb, usage);
}
