#include <gtest/gtest.h>

#include <string>

#include "cli/stop_signal_line.h"
#include "cli/stop_signals.h"

namespace halvernp::cli {
namespace {

// A stop request is answered with the acknowledgement on a line of its own,
// over a gauge on a terminal; a line too long for its buffer (which also
// holds the closing NUL) is no answer at all, never a cut one. One line is
// composed over and over, as each run catches the requests anew.
TEST(StopAcknowledgement, ALineOfItsOwnWholeOrNone) {
    const std::string longest(125, 'x');  // "\r" + 125 + "\n" and the NUL: 128
    const std::string tooLong(126, 'x');
    const struct {
        const char* acknowledgement;
        bool terminal;
        const char* lineEnd;
        std::string line;
    } cases[] = {
        {kStoppingAfterThisPager, true, "\n", "\rStopping after this pager is written...\n"},
        {kStoppingAfterThisPager, false, "\r\n", "Stopping after this pager is written...\r\n"},
        {longest.c_str(), true, "\n", "\r" + longest + "\n"},
        {tooLong.c_str(), true, "\n", ""},
        {longest.c_str(), false, "\r\n", longest + "\r\n"},
        {nullptr, true, "\n", ""},
    };
    AcknowledgementLine line;
    for (const auto& c : cases) {
        composeAcknowledgement(line, c.acknowledgement, c.terminal, c.lineEnd);
        EXPECT_EQ(std::string(line.text, line.size), c.line) << c.line.size();
    }
}

}  // namespace
}  // namespace halvernp::cli
