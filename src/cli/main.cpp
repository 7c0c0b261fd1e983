#include <QCoreApplication>
#include <QStringList>

#include "cli/cli_io.h"
#include "cli/commands.h"

namespace {

const QString kUsage =
    "Usage: halvernp-cli VERB [options]\n"
    "Verbs:\n"
    "  show [IN.dat] [--json]                                      list both option pages\n"
    "  save [--from IN.dat] -o OUT.dat [--force] [NAME=VALUE ...]  set options, write a codeplug "
    "file\n"
    "  read --port PORT [-o OUT.dat] [--json]                      read a pager\n"
    "  program --port PORT IN.dat [NAME=VALUE ...] [-o OUT.dat]    program a pager\n"
    "  simulate [--dump OUT.dat]                                   serve a virtual pager";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("halvernp-cli");
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty())
        return halvernp::cli::usageError("no verb given", kUsage);
    const QString verb = args.takeFirst();
    if (verb == "show")
        return halvernp::cli::runShow(args);
    if (verb == "save")
        return halvernp::cli::runSave(args);
    if (verb == "read")
        return halvernp::cli::runRead(args);
    if (verb == "program")
        return halvernp::cli::runProgram(args);
    if (verb == "simulate")
        return halvernp::cli::runSimulate(args);
    if (verb == "--help" || verb == "-h" || verb == "help") {
        halvernp::cli::printError(kUsage.toStdString());
        return halvernp::cli::kExitOk;
    }
    return halvernp::cli::usageError("unknown verb " + verb, kUsage);
}
