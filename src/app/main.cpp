#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QIcon>
#include <QTimer>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

#include "app/screenshots.h"
#include "app/startup_report.h"
#include "files/local_path.h"
#include "session/qt_messages.h"
#include "ui/main_window.h"

namespace {

void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("halvernp"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVERNP_VERSION));
}

// halvernp [--simulate] [FILE.dat] [--screenshot DIR]
void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Programming tool for Halvern POCSAG pagers"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {QStringLiteral("simulate"),
         QStringLiteral("Start with the simulated pager in place of the serial port.")});
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("Write a picture of each option page and of the Set editor "
                                     "of code A to DIR and quit (on the simulated pager)."),
                      QStringLiteral("DIR")});
    parser.addPositionalArgument(QStringLiteral("FILE.dat"),
                                 QStringLiteral("A codeplug file to load at start-up."));
}

// --help and --version are answered without a display.
bool asksForHelpOrVersion(int argc, char** argv) {
    static const char* const kOptions[] = {"-h", "--help", "-?", "--help-all", "-v", "--version"};
    for (int i = 1; i < argc; ++i)
        for (const char* option : kOptions)
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

#ifdef _WIN32
// On Windows the window is a program of the Windows subsystem, and Qt would
// answer --help and --version in a message box: they are written to the
// program's output instead (or, when it has none, to the console of the
// command prompt it was started from). Exit status as QCommandLineParser's.
int answerHelpOrVersion(QCommandLineParser& parser, const QCoreApplication& app) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    if (!parser.parse(app.arguments())) {
        std::fputs(qPrintable(parser.errorText() + "\n"), stderr);
        return 1;
    }
    const QString text = parser.isSet(QStringLiteral("version"))
                             ? app.applicationName() + ' ' + app.applicationVersion() + '\n'
                             : parser.helpText();
    std::fputs(qPrintable(text), stdout);
    return 0;
}
#endif

// The icon of every window: the PNGs drawn from the program's SVG.
QIcon programIcon() {
    QIcon icon;
    QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        icon.addFile(it.next());
    return icon;
}

}  // namespace

// The file named on the command line with its bytes as given: the argument
// that the parser's text came from, taken again without loss.
static QString startFileArgument(const QString& parsed, int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == parsed)
            return halvernp::pathText(argv[i]);
    return parsed;
}

int main(int argc, char** argv) {
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        nameApplication();
        QCommandLineParser parser;
        addOptions(parser);
#ifdef _WIN32
        return answerHelpOrVersion(parser, core);
#else
        parser.process(core);  // prints the text asked for and exits
        return 0;
#endif
    }

    halvernp::keepQtWarningsOffTheTerminal();
    QApplication app(argc, argv);
    nameApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral(HALVERNP_APP_ID));
    QApplication::setWindowIcon(programIcon());

    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    halvernp::ui::WindowSetup setup;
    // Pictures are of the simulated pager: no serial port is opened, so no
    // question about one waits for an answer nobody gives.
    setup.simulate =
        parser.isSet(QStringLiteral("simulate")) || parser.isSet(QStringLiteral("screenshot"));
    if (!parser.positionalArguments().isEmpty())
        setup.startFile = startFileArgument(parser.positionalArguments().front(), argc, argv);
    halvernp::ui::MainWindow window(std::move(setup));
    halvernp::app::reportShownIfAsked(window);
    window.show();

    if (parser.isSet(QStringLiteral("screenshot"))) {
        const QString dir = parser.value(QStringLiteral("screenshot"));
        QTimer::singleShot(0, &window, [&window, dir] {
            QApplication::exit(halvernp::app::writePageScreenshots(window, dir) ? 0 : 1);
        });
    }
    return QApplication::exec();
}
