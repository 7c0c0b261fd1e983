#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvernp::inline codeplug {

class DataProcess;

// Alerts as the rules number them. 1 to 6 are codes A to F.
namespace alert {
inline constexpr int kSet = 0;  // the Set of the code open in the Set editor
inline constexpr int kCodeA = 1;
inline constexpr int kCodeF = 6;
inline constexpr int kOutOfRange = 7;
inline constexpr int kPowerOn = 8;
inline constexpr int kStandbyPower = 9;  // the hidden power time and power cadence
inline constexpr int kSetLed1 = 10;      // 16-step LED cadences of the Set editor
inline constexpr int kSetLed2 = 11;
}  // namespace alert

// Standby Power LED fields, as the handlers number them.
inline constexpr int kStandbyLedOn = 1;
inline constexpr int kStandbyLedOff = 2;

// Edit fields hold digits only (their key filters drop everything else). A
// text that is not a plain decimal number (pasted, or set by a script) is
// treated as below the field's range: it is replaced by the lower bound with
// the field's message.

// Time field of an alert (kSet, codes, kOutOfRange, kPowerOn, kStandbyPower):
// validates, stores and, when it had to replace the value, shows the message
// and writes the replacement into the field. Returns false when replaced. An
// alert without a time field stores nothing and returns true.
bool commitTimeField(DataProcess& dp, int alert);
// Repeat count field of kSet, a code, kOutOfRange or kPowerOn.
bool commitRepeatField(DataProcess& dp, int alert);
// Cadence field of a code, kOutOfRange, kPowerOn, kStandbyPower, kSetLed1 or
// kSetLed2. Returns false when the field held too few binary digits.
bool commitCadenceField(DataProcess& dp, int alert);

// These raise their error flag in DataProcess when they replaced the value.
void commitOutOfRangeTimer(DataProcess& dp);
void commitStandbyLed(DataProcess& dp, int which);  // kStandbyLedOn or kStandbyLedOff
void commitBeepFrequency(DataProcess& dp);

// One Standby Power LED field: its range and default in tenths of a second,
// where its tick word lives, and the default word for each LED tick scale.
struct StandbyLedField {
    const char* field;
    std::size_t offset;
    int min;
    int max;
    int defaultTenths;
    std::uint16_t defaultWordSlow;  // 4092 ticks per second (scale flag 0)
    std::uint16_t defaultWordFast;  // 128 ticks per second (scale flag 1)
    const char* message;
};
// kStandbyLedOn or kStandbyLedOff; anything else gives the ON field.
const StandbyLedField& standbyLedField(int which);

// The alert duration of time x cadenceLength steps of 5 ms, repeated, as the
// "Alert time" labels show it: "    4.00 Sec." for time 25, repeat 4, 8 steps.
std::string alertDurationText(int time, int repeat, int cadenceLength);

// What the program itself may put into an alert's controls, beside what can
// be typed there: a Time field shows a stored byte plus one (up to "256"), a
// Repeat cnt field the byte ("255"), an "Alert time" or "Flash time" label
// the widest duration of each padding (and "Stay on"). Empty for any other
// control. A control is sized to show each of them whole.
std::vector<std::string> programTexts(std::string_view control);
// Recomputes the "Alert time" label of an alert (kSet, 1-6, kOutOfRange,
// kPowerOn) from its time and repeat fields. The Set label reads
// "   Stay on" while "LED Flash stay on" is checked.
void showAlertDuration(DataProcess& dp, int alert, int cadenceLength);

}  // namespace halvernp::inline codeplug
