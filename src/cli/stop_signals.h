#pragma once

#include <atomic>

namespace halvernp::cli {

// The requests to stop a command line run from outside: Ctrl+C (SIGINT),
// termination (SIGTERM) and the terminal closing (SIGHUP); on Windows Ctrl+C,
// Ctrl+Break and the console closing. Once they are
// caught, a request only sets the flag, and the run ends at the next point
// where it may: a pager write is never cut short. This is the one place that
// knows how the system delivers such requests.

// Set by a request once catchStopSignals has run.
const std::atomic<bool>& stopSignal();

// Catches the requests from now on; with an acknowledgement, each request is
// answered at once with that text on its own line of standard error (the
// text must outlive the run). False when they cannot be caught.
bool catchStopSignals(const char* acknowledgement = nullptr);

#ifdef _WIN32
inline constexpr const char* kCannotCatchSignals =
    "Cannot catch Ctrl+C, Ctrl+Break and the closing of the console.";
#else
inline constexpr const char* kCannotCatchSignals = "Cannot catch SIGINT, SIGTERM and SIGHUP.";
#endif

// The acknowledgement of a request during Program Pager.
inline constexpr const char* kStoppingAfterThisPager = "Stopping after this pager is written...";

}  // namespace halvernp::cli
