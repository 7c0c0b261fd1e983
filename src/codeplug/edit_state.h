#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace halvernp::inline codeplug {

// The rule an edit runs when it is left, on the Enter key and when a command
// commits the pending edit.
enum class FieldRule {
    None,
    SerialNumber,     // checkSerialNumber
    Frequency,        // commitFrequency
    Code,             // commitAddressCode, arg = code 1-6
    Time,             // commitTimeField, arg = alert
    Cadence,          // commitCadenceField, arg = alert
    Repeat,           // commitRepeatField, arg = alert
    Step,             // commitStepValue, arg = code 1-6
    Battery,          // commitBatteryThreshold, arg = threshold 1-12
    BeepFrequency,    // commitBeepFrequency
    OutOfRangeTimer,  // commitOutOfRangeTimer
    StandbyLed,       // commitStandbyLed, arg = kStandbyLedOn or kStandbyLedOff
};

// What the field rules leave for the field handlers and the window: the
// error flag each rule raises when it replaced or refused a value (read and
// cleared by the handlers and the commit of the pending edit), and the
// control a rule moved the focus to.
struct EditState {
    bool serialNumberError = false;
    // Set whenever the frequency rule replaced or refused the typed text.
    bool frequencyReset = false;
    // Per code A-F: the rule replaced an illegal address / the address equals
    // that of another enabled code.
    std::array<bool, 6> codeIllegal{};
    std::array<bool, 6> codeDuplicate{};
    std::array<bool, 12> batteryError{};  // voltage thresholds 1-12
    bool beepFrequencyError = false;
    bool outOfRangeTimerError = false;
    std::array<bool, 2> standbyLedError{};  // ON, OFF
    // The control a rule moved the focus to; the window gives it the focus
    // and clears this.
    std::string focusRequest;

    // The flag the rule raises for its field (arg: the code, threshold or LED
    // field, 1 for one out of range), or nullptr for a rule that raises none.
    bool* flagOf(FieldRule rule, int arg);
    // The duplicate flag of code 1-6 (code A for one out of range).
    bool& duplicate(int code);
};

}  // namespace halvernp::inline codeplug
