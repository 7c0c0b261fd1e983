// What the platforms' stop handlers share.
#include <cstring>

#include "cli/stop_signal_line.h"
#include "cli/stop_signals.h"

namespace halvernp::cli {

namespace {

// The flag a signal handler sets and the run reads. The static_assert requires it to be lock free,
// as a flag written inside a signal handler must be.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

const std::atomic<bool>& stopSignal() {
    return stopRequested;
}

void requestStopFlag() {
    stopRequested = true;
}

void composeAcknowledgement(AcknowledgementLine& line, const char* acknowledgement, bool terminal,
                            const char* lineEnd) {
    // The size is reset first, so every early return leaves the line meaning "no answer".
    line.size = 0;
    if (acknowledgement == nullptr)
        return;
    const char* start = terminal ? "\r" : "";
    const std::size_t size =
        std::strlen(start) + std::strlen(acknowledgement) + std::strlen(lineEnd);
    // The >= keeps one byte for the terminating null that strcpy and strcat write. For example,
    // "\r" plus 125 characters plus "\n" makes 127, which fits in 128.
    if (size >= sizeof line.text)
        return;
    std::strcpy(line.text, start);
    std::strcat(line.text, acknowledgement);
    std::strcat(line.text, lineEnd);
    line.size = size;
}

}  // namespace halvernp::cli
