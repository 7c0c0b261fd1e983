/*
 * Installs a Qt message handler that drops debug, info and warning messages and writes every other
 * message as one line, in the local 8-bit encoding, to standard error.
 */
#include "session/qt_messages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace halvernp::inline session {

namespace {

void onQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    // Flushed at once, so the line is out before a fatal message ends the program.
    std::fflush(stderr);
}

}  // namespace

void keepQtWarningsOffTheTerminal() {
    qInstallMessageHandler(onQtMessage);
}

}  // namespace halvernp::inline session
