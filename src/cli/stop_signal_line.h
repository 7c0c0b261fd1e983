#pragma once

#include <atomic>
#include <cstddef>

namespace halvernp::cli {

// What the platforms' stop handlers share: the flag a request sets, and the
// line it is answered with, made before the handler is set and only read by
// it.

// Sets the flag stopSignal() reads; safe in a signal handler.
void requestStopFlag();

struct AcknowledgementLine {
    char text[128] = {};
    std::size_t size = 0;  // 0: no answer
};

// The acknowledgement on a line of its own: started with a carriage return
// on a terminal (over a gauge being drawn there), ended with lineEnd. No
// answer when there is no acknowledgement or the line does not fit.
void composeAcknowledgement(AcknowledgementLine& line, const char* acknowledgement, bool terminal,
                            const char* lineEnd);

}  // namespace halvernp::cli
