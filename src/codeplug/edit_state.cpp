/*
 * Maps each field rule to the error flag it raises, clamping out-of-range codes and thresholds to
 * the first flag.
 */
#include "codeplug/edit_state.h"

namespace halvernp::inline codeplug {

namespace {

template <std::size_t N>
bool* flagIn(std::array<bool, N>& flags, int n) {
    // An n outside 1..N falls back to index 0: for the six code flags, n = 0 or n = 7 both give
    // the flag of code A.
    return &flags[n >= 1 && static_cast<std::size_t>(n) <= N ? static_cast<std::size_t>(n - 1) : 0];
}

}  // namespace

bool& EditState::duplicate(int code) {
    return *flagIn(codeDuplicate, code);
}

// Rules with no flag of their own, that is None, Time, Cadence, Repeat and Step, yield nullptr, so
// callers must check the result before writing through it.
bool* EditState::flagOf(FieldRule rule, int arg) {
    switch (rule) {
        case FieldRule::SerialNumber:
            return &serialNumberError;
        case FieldRule::Frequency:
            return &frequencyReset;
        case FieldRule::Code:
            return flagIn(codeIllegal, arg);
        case FieldRule::Battery:
            return flagIn(batteryError, arg);
        case FieldRule::BeepFrequency:
            return &beepFrequencyError;
        case FieldRule::OutOfRangeTimer:
            return &outOfRangeTimerError;
        case FieldRule::StandbyLed:
            return flagIn(standbyLedError, arg);
        case FieldRule::None:
        case FieldRule::Time:
        case FieldRule::Cadence:
        case FieldRule::Repeat:
        case FieldRule::Step:
            return nullptr;
    }
    return nullptr;
}

}  // namespace halvernp::inline codeplug
