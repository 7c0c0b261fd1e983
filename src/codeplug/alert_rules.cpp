#include "codeplug/alert_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "codeplug/control_names.h"
#include "codeplug/conversions.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

constexpr const char* kTimeMessage99 =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.";
constexpr const char* kTimeMessage250 =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 250.";
constexpr const char* kRepeatMessage =
    "*** Invalid Repeat count ***\n\nRepeat count is out of range!\nVaild range is 0 to 99.";
constexpr const char* kCadence8Message =
    "Cadence must be a 8 digits binary NO.\nIt will be reset to 01010101";
constexpr const char* kPowerCadenceMessage = "Cadence must be a 8 digits binary NO.";
constexpr const char* kCadence16Message =
    "Cadence must be a 16 digits binary NO.\nIt will be reset to 0101010101010101";
constexpr const char* kCadenceCaption = "Wrong cadence pattern";
constexpr const char* kOutOfRangeTimerMessage =
    "         *** Invalid Out of Range Timer ***\nOut of Range Timer  is out of range!\n"
    "       The vaild range is 10 to 600.";
constexpr const char* kBeepMessage =
    "         *** Invalid BEEP Frequency ***\nBEEP Frequency  is out of range!\n"
    "       The vaild range is 1000 to 4000.";
constexpr const char* kStayOn = "   Stay on";

// Where a field's value is stored: in the alert record of the rule's alert
// (the per-code record for codes and sets), or at a fixed image offset.
enum class Base { Record, Absolute };

struct TimeRow {
    int alert;
    const char* field;
    Base base;
    fm::Offset offset;
    int max;
    int bias;  // stored value = time - bias
    const char* message;
};

constexpr TimeRow kTimeRows[] = {
    {alert::kSet, ctl::edtSetTime, Base::Record, fm::record::kSetTime, 99, 1, kTimeMessage99},
    {1, "edtTime1", Base::Record, fm::record::kTime, 99, 1, kTimeMessage99},
    {2, "edtTime2", Base::Record, fm::record::kTime, 99, 1, kTimeMessage99},
    {3, "edtTime3", Base::Record, fm::record::kTime, 99, 1, kTimeMessage99},
    {4, "edtTime4", Base::Record, fm::record::kTime, 99, 1, kTimeMessage99},
    {5, "edtTime5", Base::Record, fm::record::kTime, 99, 1, kTimeMessage99},
    {6, "edtTime6", Base::Record, fm::record::kTime, 99, 1, kTimeMessage99},
    {alert::kOutOfRange, "edtOutofRangeTime", Base::Record, fm::record::kTime, 99, 1,
     kTimeMessage99},
    {alert::kPowerOn, "edtPowerAlertTime", Base::Record, fm::record::kTime, 99, 1, kTimeMessage99},
    {alert::kStandbyPower, ctl::edtPowerTime, Base::Absolute, fm::kPowerTime, 250, 0,
     kTimeMessage250},
};

struct RepeatRow {
    int alert;
    const char* field;
    fm::Offset offset;  // in the alert record
};

constexpr RepeatRow kRepeatRows[] = {
    {alert::kSet, ctl::edtSetRepeat, fm::record::kSetRepeat},
    {1, "edtRepeatcount1", fm::record::kRepeat},
    {2, "edtRepeatcount2", fm::record::kRepeat},
    {3, "edtRepeatcount3", fm::record::kRepeat},
    {4, "edtRepeatcount4", fm::record::kRepeat},
    {5, "edtRepeatcount5", fm::record::kRepeat},
    {6, "edtRepeatcount6", fm::record::kRepeat},
    {alert::kOutOfRange, "edtOutofRangeRepeatcnt", fm::record::kRepeat},
    {alert::kPowerOn, "edtPowerAlertRepeatcnt", fm::record::kRepeat},
};

struct CadenceRow {
    int alert;
    const char* field;
    Base base;
    fm::Offset offset;
    std::size_t digits;  // 8 (one byte) or 16 (two bytes, first byte first)
    const char* message;
    const char* resetText;  // nullptr: a short entry is reported and left as it is
};

constexpr CadenceRow kCadenceRows[] = {
    {1, "edtCadence1", Base::Record, fm::record::kCadence, 8, kCadence8Message, "01010101"},
    {2, "edtCadence2", Base::Record, fm::record::kCadence, 8, kCadence8Message, "01010101"},
    {3, "edtCadence3", Base::Record, fm::record::kCadence, 8, kCadence8Message, "01010101"},
    {4, "edtCadence4", Base::Record, fm::record::kCadence, 8, kCadence8Message, "01010101"},
    {5, "edtCadence5", Base::Record, fm::record::kCadence, 8, kCadence8Message, "01010101"},
    {6, "edtCadence6", Base::Record, fm::record::kCadence, 8, kCadence8Message, "01010101"},
    {alert::kOutOfRange, "edtOutofRangeCadence", Base::Record, fm::record::kCadence, 8,
     kCadence8Message, "01010101"},
    {alert::kPowerOn, "edtPowerAlertCadence", Base::Record, fm::record::kCadence, 8,
     kCadence8Message, "01010101"},
    {alert::kStandbyPower, ctl::edtPowerCadence, Base::Absolute, fm::kPowerCadence, 8,
     kPowerCadenceMessage, nullptr},
    {alert::kSetLed1, ctl::edtSetLED1Cadence, Base::Record, fm::record::kLed1Cadence, 16,
     kCadence16Message, "0101010101010101"},
    {alert::kSetLed2, ctl::edtSetLED2Cadence, Base::Record, fm::record::kLed2Cadence, 16,
     kCadence16Message, "0101010101010101"},
};

struct LabelRow {
    int alert;
    const char* time;
    const char* repeat;
    const char* label;
};

constexpr LabelRow kLabelRows[] = {
    {alert::kSet, ctl::edtSetTime, ctl::edtSetRepeat, ctl::lblSetAlerttime},
    {1, "edtTime1", "edtRepeatcount1", "lblAlerttime1"},
    {2, "edtTime2", "edtRepeatcount2", "lblAlerttime2"},
    {3, "edtTime3", "edtRepeatcount3", "lblAlerttime3"},
    {4, "edtTime4", "edtRepeatcount4", "lblAlerttime4"},
    {5, "edtTime5", "edtRepeatcount5", "lblAlerttime5"},
    {6, "edtTime6", "edtRepeatcount6", "lblAlerttime6"},
    {alert::kOutOfRange, "edtOutofRangeTime", "edtOutofRangeRepeatcnt", "lblOutofRangeAlerttime"},
    {alert::kPowerOn, "edtPowerAlertTime", "edtPowerAlertRepeatcnt", "lblPowerAlertAlerttime"},
};

const StandbyLedField kStandbyLedFields[] = {
    {ctl::edtPowerLEDON, fm::kStandbyLedOn, 1, 30, 5, 0x07FE, 0x0040,
     "         *** Invalid Standby Power LED ON ***\nStandby Power LED ON  is out of range!\n"
     "       The vaild range is 1 to 30."},
    {ctl::edtPowerLEDOFF, fm::kStandbyLedOff, 1, 100, 35, 0x37F2, 0x01C0,
     "         *** Invalid Standby Power LED OFF ***\nStandby Power LED OFF  is out of range!\n"
     "       The vaild range is 1 to 100."},
};

template <typename Row, std::size_t N>
const Row* findRow(const Row (&rows)[N], int alertId) {
    for (const Row& row : rows)
        if (row.alert == alertId)
            return &row;
    return nullptr;
}

// Start of the alert record an alert's fields live in; none for an alert
// without one (or a Set editor with no valid code open).
std::optional<fm::Offset> recordOf(const DataProcess& dp, int alertId) {
    switch (alertId) {
        case alert::kSet:
        case alert::kSetLed1:
        case alert::kSetLed2:
            if (dp.currentSet < 1 || dp.currentSet > 6)
                return std::nullopt;
            return fm::codeRecord(dp.currentSet);
        case alert::kOutOfRange:
            return fm::kOutOfRangeAlert;
        case alert::kPowerOn:
            return fm::kPowerOnAlert;
        default:
            if (alertId >= alert::kCodeA && alertId <= alert::kCodeF)
                return fm::codeRecord(alertId);
            return std::nullopt;
    }
}

std::optional<fm::Offset> placeOf(const DataProcess& dp, int alertId, Base base,
                                  fm::Offset offset) {
    if (base == Base::Absolute)
        return offset;
    const std::optional<fm::Offset> record = recordOf(dp, alertId);
    if (!record)
        return std::nullopt;
    return *record + offset;
}

// The value of a digits-only field: nullopt when it holds anything else.
// Long numbers saturate far above every range.
std::optional<long> decimalValue(const std::string& text) {
    constexpr long long kCap = 1000000000LL;
    if (text.empty())
        return std::nullopt;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = std::min(v * 10 + (c - '0'), kCap);
    }
    return static_cast<long>(v);
}

// Reads a numeric field for the rules whose empty field is first set to "0".
// Returns the value, or nullopt when the text is not a plain number.
std::optional<long> numericField(DataProcess& dp, const char* field) {
    if (dp.controls.text(field).empty())
        dp.controls.setText(field, "0");
    return decimalValue(dp.controls.text(field));
}

// Clamps v into [min, max]; a text that is no number counts as below.
// Returns true when the value had to be replaced.
bool clampInto(const std::optional<long>& v, long min, long max, long& out) {
    if (!v || *v < min) {
        out = min;
        return true;
    }
    if (*v > max) {
        out = max;
        return true;
    }
    out = *v;
    return false;
}

bool isBinary(const std::string& text, std::size_t digits) {
    if (text.size() < digits)
        return false;
    for (std::size_t i = 0; i < digits; ++i)
        if (text[i] != '0' && text[i] != '1')
            return false;
    return true;
}

}  // namespace

bool commitTimeField(DataProcess& dp, int alertId) {
    const TimeRow* row = findRow(kTimeRows, alertId);
    if (!row)
        return true;
    const std::optional<fm::Offset> place = placeOf(dp, alertId, row->base, row->offset);
    if (!place)
        return true;
    const std::string& text = dp.controls.text(row->field);
    // An empty field counts as 0, which is below the range.
    long time = 0;
    const bool replaced =
        clampInto(text.empty() ? std::optional<long>(0) : decimalValue(text), 1, row->max, time);
    if (replaced) {
        dp.message(row->message);
        dp.controls.setText(row->field, std::to_string(time));
    }
    dp.working.setByte(*place, static_cast<std::uint8_t>(time - row->bias));
    return !replaced;
}

bool commitRepeatField(DataProcess& dp, int alertId) {
    const RepeatRow* row = findRow(kRepeatRows, alertId);
    if (!row)
        return true;
    const std::optional<fm::Offset> place = placeOf(dp, alertId, Base::Record, row->offset);
    if (!place)
        return true;
    long count = 0;
    const bool replaced = clampInto(numericField(dp, row->field), 0, 99, count);
    if (replaced) {
        dp.message(kRepeatMessage);
        dp.controls.setText(row->field, std::to_string(count));
    }
    dp.working.setByte(*place, static_cast<std::uint8_t>(count));
    return !replaced;
}

bool commitCadenceField(DataProcess& dp, int alertId) {
    const CadenceRow* row = findRow(kCadenceRows, alertId);
    if (!row)
        return true;
    const std::optional<fm::Offset> place = placeOf(dp, alertId, row->base, row->offset);
    if (!place)
        return true;
    std::string text = dp.controls.text(row->field);
    const bool accepted = isBinary(text, row->digits);
    if (!accepted) {
        dp.io.show(Message{row->message, kCadenceCaption, Icon::Error, Buttons::Ok, Answer::Ok});
        if (!row->resetText)
            return false;
        text = row->resetText;
        dp.controls.setText(row->field, text);
    }
    // Step 1 is the most significant bit of the first byte; anything past
    // the last step stays in the field and is not stored.
    for (std::size_t b = 0; b < row->digits / 8; ++b) {
        std::uint8_t value = 0;
        for (std::size_t i = 0; i < 8; ++i)
            value = static_cast<std::uint8_t>(value << 1 | (text[8 * b + i] == '1' ? 1 : 0));
        dp.working.setByte(*place + b, value);
    }
    return accepted;
}

void commitOutOfRangeTimer(DataProcess& dp) {
    constexpr const char* kField = ctl::edtOutofRangeTimer;
    long seconds = 0;
    if (clampInto(numericField(dp, kField), 10, 600, seconds)) {
        dp.message(kOutOfRangeTimerMessage);
        dp.edit.outOfRangeTimerError = true;
    }
    // Stored in units of 5 seconds; the indicator bit stays as it is.
    const long units = seconds / 5;
    dp.working.setField(fm::kOutOfRangeTimer, fm::kOutOfRangeTimerMask,
                        static_cast<std::uint8_t>(units));
    dp.controls.setText(kField, std::to_string(units * 5));
    dp.outOfRangeTimerEdited = true;
    dp.working.setBits(fm::kOptionFlags, fm::kOptionTimerIn5s, true);
}

const StandbyLedField& standbyLedField(int which) {
    return kStandbyLedFields[which == kStandbyLedOff ? 1 : 0];
}

void commitStandbyLed(DataProcess& dp, int which) {
    if (which != kStandbyLedOn && which != kStandbyLedOff)
        return;
    const StandbyLedField& led = standbyLedField(which);
    long tenths = 0;
    if (clampInto(numericField(dp, led.field), led.min, led.max, tenths)) {
        dp.message(led.message);
        dp.edit.standbyLedError[static_cast<std::size_t>(which - 1)] = true;
    }
    dp.working.setBe16(led.offset, ledTenthsToTicks(static_cast<int>(tenths), dp.ledTickScale));
    dp.controls.setText(led.field, std::to_string(tenths));
}

void commitBeepFrequency(DataProcess& dp) {
    constexpr const char* kField = ctl::edtBEEPFrequency;
    long hz = 0;
    if (clampInto(numericField(dp, kField), 1000, 4000, hz)) {
        dp.message(kBeepMessage);
        dp.edit.beepFrequencyError = true;
    }
    const std::uint8_t code = beepHzToCode(static_cast<int>(hz));
    dp.working.setByte(fm::kBeepDivider, code);
    dp.controls.setText(kField, std::to_string(beepCodeToHz(code)));
}

namespace {

// A duration in hundredths of a second as the labels show it, padded so
// that short ones line up on the right.
std::string durationText(long long d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3.2f Sec.", static_cast<double>(d) / 100.0);
    std::string text = buf;
    if (d < 1000)
        text.insert(0, "  ");
    if (d < 10000)
        text.insert(0, "  ");
    return text;
}

// The steps of a Set's LED cadence and of the other alerts' cadences.
constexpr int kSetCadenceSteps = 16;
constexpr int kAlertCadenceSteps = 8;
// The largest Time and Repeat cnt values a field shows: a stored byte plus
// one, and a stored byte.
constexpr int kLargestShownTime = 256;
constexpr int kLargestShownRepeat = 255;
// The widest durations below each step of the padding.
constexpr long long kPaddedDurations[] = {999, 9999};

}  // namespace

std::string alertDurationText(int time, int repeat, int cadenceLength) {
    // Hundredths of a second: each cadence step lasts time x 5 ms. The fields
    // hold two digits; the bounds only keep the product inside its type.
    const long long t = std::clamp(time, 0, 1000000);
    const long long r = std::clamp(repeat, 0, 1000000);
    const long long b = std::clamp(cadenceLength, 0, 64);
    return durationText(t * b * r * 5 / 10);
}

std::vector<std::string> programTexts(std::string_view control) {
    for (const LabelRow& row : kLabelRows) {
        if (control == row.time)
            return {std::to_string(kLargestShownTime)};
        if (control == row.repeat)
            return {std::to_string(kLargestShownRepeat)};
        if (control != row.label)
            continue;
        const int steps = row.alert == alert::kSet ? kSetCadenceSteps : kAlertCadenceSteps;
        std::vector<std::string> texts;
        for (long long d : kPaddedDurations)
            texts.push_back(durationText(d));
        texts.push_back(alertDurationText(kLargestShownTime, kLargestShownRepeat, steps));
        if (row.alert == alert::kSet)
            texts.push_back(kStayOn);
        return texts;
    }
    return {};
}

void showAlertDuration(DataProcess& dp, int alertId, int cadenceLength) {
    const LabelRow* row = findRow(kLabelRows, alertId);
    if (!row)
        return;
    if (alertId == alert::kSet && dp.controls.checked(ctl::chkLEDFlashforever)) {
        dp.controls.setText(row->label, kStayOn);
        return;
    }
    // The label follows whatever the fields hold; a field that is no number
    // counts as 0 here (its rule reports it).
    const int time = static_cast<int>(decimalValue(dp.controls.text(row->time)).value_or(0));
    const int repeat = static_cast<int>(decimalValue(dp.controls.text(row->repeat)).value_or(0));
    dp.controls.setText(row->label, alertDurationText(time, repeat, cadenceLength));
}

}  // namespace halvernp::inline codeplug
