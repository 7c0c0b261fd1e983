#include <windows.h>

#include "cli/stop_signal_line.h"
#include "cli/stop_signals.h"

namespace halvernp::cli {

namespace {

AcknowledgementLine acknowledgementLine;

// Ctrl+C and Ctrl+Break ask for the stop. Closing the console window (or
// logging off) ends the process as soon as this handler returns, so it holds
// the process for the few seconds Windows grants: a run that reaches its
// stop meanwhile ends on its own.
BOOL WINAPI requestStop(DWORD event) {
    requestStopFlag();
    if (acknowledgementLine.size > 0) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), acknowledgementLine.text,
                  static_cast<DWORD>(acknowledgementLine.size), &written, nullptr);
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(4500);
    return TRUE;
}

}  // namespace

bool catchStopSignals(const char* acknowledgement) {
    // On the console it starts over a gauge being drawn.
    composeAcknowledgement(acknowledgementLine, acknowledgement,
                           GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR, "\r\n");
    return SetConsoleCtrlHandler(requestStop, TRUE) != 0;
}

}  // namespace halvernp::cli
