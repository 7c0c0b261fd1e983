#include <windows.h>

#include <cstring>

#include "cli/stop_signals.h"

namespace halvernp::cli {

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Set before the handler is: a line of its own.
char acknowledgementLine[128];
DWORD acknowledgementSize = 0;

// Ctrl+C and Ctrl+Break ask for the stop. Closing the console window (or
// logging off) ends the process as soon as this handler returns, so it holds
// the process for the few seconds Windows grants: a run that reaches its
// stop meanwhile ends on its own.
BOOL WINAPI requestStop(DWORD event) {
    stopRequested = true;
    if (acknowledgementSize > 0) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), acknowledgementLine, acknowledgementSize,
                  &written, nullptr);
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(4500);
    return TRUE;
}

}  // namespace

const std::atomic<bool>& stopSignal() {
    return stopRequested;
}

bool catchStopSignals(const char* acknowledgement) {
    acknowledgementSize = 0;
    if (acknowledgement != nullptr) {
        // On the console it starts over a gauge being drawn.
        const bool console = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
        const char* start = console ? "\r" : "";
        const std::size_t size = std::strlen(start) + std::strlen(acknowledgement) + 2;
        if (size < sizeof acknowledgementLine) {
            std::strcpy(acknowledgementLine, start);
            std::strcat(acknowledgementLine, acknowledgement);
            std::strcat(acknowledgementLine, "\r\n");
            acknowledgementSize = static_cast<DWORD>(size);
        }
    }
    return SetConsoleCtrlHandler(requestStop, TRUE) != 0;
}

}  // namespace halvernp::cli
