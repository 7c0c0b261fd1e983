#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

#include "ui/main_window.h"
#include "ui/screenshots.h"
#include "ui/startup_report.h"

// halvernp [--simulate] [FILE.dat] [--screenshot DIR]
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvernp"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Programming tool for Halvern POCSAG pagers"));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("simulate"),
         QStringLiteral("Start with the simulated pager in place of the serial port.")});
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("Write a picture of each option page to DIR and quit."),
                      QStringLiteral("DIR")});
    parser.addPositionalArgument(QStringLiteral("FILE.dat"),
                                 QStringLiteral("A codeplug file to load at start-up."));
    parser.process(app);

    halvernp::ui::WindowSetup setup;
    setup.simulate = parser.isSet(QStringLiteral("simulate"));
    if (!parser.positionalArguments().isEmpty())
        setup.startFile = parser.positionalArguments().front();
    halvernp::ui::MainWindow window(std::move(setup));
    halvernp::ui::reportShownIfAsked(window);
    window.show();

    if (parser.isSet(QStringLiteral("screenshot"))) {
        const QString dir = parser.value(QStringLiteral("screenshot"));
        QTimer::singleShot(0, &window, [&window, dir] {
            QApplication::exit(halvernp::ui::writePageScreenshots(window, dir) ? 0 : 1);
        });
    }
    return QApplication::exec();
}
