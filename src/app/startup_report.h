#pragma once

class QWidget;

namespace halvernp::app {

// For the benchmarks: when the environment variable HALVERNP_REPORT_SHOWN is
// set, the moment the window has been painted for the first time is written
// to standard output as steady-clock nanoseconds (the system's monotonic
// clock, which the process that started the program can compare with its
// own), and the program quits:
//
//     shown 8123456789012
//
// Without the variable it does nothing.
void reportShownIfAsked(QWidget& window);

}  // namespace halvernp::app
