/*
 * Builds the static description of both option pages: one FieldSpec row per control that has an
 * Enter handler, address page first. It also holds the command button rows, the mouse-down rows
 * and the frequency prompt table, each with a name lookup. fieldTable builds the rows once, on
 * first use, and never changes them afterwards, so pointers from fieldSpec stay valid. The code
 * fields come from a column table expanded over code numbers, and the standard page's alert groups
 * and battery fields come from loops over small tables, so their ids follow fixed arithmetic.
 */
#include <array>
#include <string>
#include <vector>

#include "codeplug/address_rules.h"
#include "codeplug/alert_rules.h"
#include "codeplug/battery.h"
#include "codeplug/control_names.h"
#include "codeplug/field_editing.h"
#include "codeplug/field_table.h"
#include "codeplug/fieldmap.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

constexpr const char* kOutOfRangeIndicatorText =
    "The pager will beep, vibrate and/or LED flash when an out of range condition exists per the "
    "Out of Range alert settings";

// The index is the radio item's index; both the Enter handler and the baud rate click read it.
const std::vector<std::string> kBaudRateTexts = {
    "Set 512 baud rate, the baud rate of the pocsag transmitting system should also be 512.",
    "Set 1200 baud rate, the baud rate of the pocsag transmitting system should also be 1200.",
    "Set 2400 baud rate, the baud rate of the pocsag transmitting system should also be 2400.",
};
// Texts for direction items 0 and 1.
const std::vector<std::string> kStepDirectionTexts = {
    "Set CapCode Auto Increment, the auto an increment of the address.",
    "Set CapCode Auto Decrement, the auto an decrement of the address.",
};

struct PromptRow {
    int bandGroup;
    int subBand;  // -1: any
    bool needsHighSide;
    const char* text;
};
// The first matching row wins, so order matters. For band group 1, sub-band 2 with highSide true,
// the rows for group 0 and sub-band 1 are skipped and the 152.0000 row matches. Sub-band 9 with
// highSide true falls through to the catch-all high-side row.
constexpr PromptRow kFrequencyPrompts[] = {
    {0, -1, false, "Enter the Frequency of the pager receiver (Numeric - 929.0000 ~ 932.0000)"},
    {1, 1, false, "Enter the Frequency of the pager receiver (Numeric - 143.0000 ~ 152.9999)"},
    {1, 2, false, "Enter the Frequency of the pager receiver (Numeric - 152.0000 ~ 163.9999)"},
    {1, 3, false, "Enter the Frequency of the pager receiver (Numeric - 163.0000 ~ 174.0000)"},
    {1, 7, false, "Enter the Frequency of the pager receiver (Numeric - 137.0000 ~ 142.9999)"},
    {1, -1, true, "Enter the Frequency of the pager receiver (Numeric - 137.0000 ~ 142.9999)"},
    {2, 4, false, "Enter the Frequency of the pager receiver (Numeric - 450.0000 ~ 459.9999)"},
    {2, 5, false, "Enter the Frequency of the pager receiver (Numeric - 460.0000 ~ 470.0000)"},
};

// --- the field table -------------------------------------------------------

FieldSpec field(std::string name, OptionPage page, int id, std::string status) {
    // The status list always has exactly one text, possibly empty.
    FieldSpec f;
    f.name = std::move(name);
    f.page = page;
    f.id = id;
    f.status = {std::move(status)};
    return f;
}

FieldSpec byItem(std::string name, OptionPage page, int id, std::vector<std::string> texts) {
    // The empty single text from field() is replaced by the per-item list.
    FieldSpec f = field(std::move(name), page, id, {});
    f.statusSource = StatusSource::ByItem;
    f.status = std::move(texts);
    return f;
}

FieldSpec edit(std::string name, OptionPage page, int id, std::string status, KeySet keys,
               FieldRule rule = FieldRule::None, int arg = 0) {
    FieldSpec f = field(std::move(name), page, id, std::move(status));
    f.keys = keys;
    f.rule = rule;
    f.arg = arg;
    return f;
}

// One column of the six code rows. In the status text '%' stands for the
// code's letter and '#' for its ordinal word.
struct CodeColumn {
    // Builds the control name for code number n, from 1 to 6.
    std::string (*control)(int n);
    // Indexed by n-1.
    std::array<int, 6> ids;
    const char* status;
    KeySet keys;
    FieldRule rule;
    bool exitGuarded;
    CommitStop commitStop;
};

std::string numbered(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

// Each of these twelve columns yields one row per code. The enable box, check box and Set columns
// have no rule, so Enter and Exit do nothing for them.
const CodeColumn kCodeColumns[] = {
    {[](int n) { return codeControls(n).edit; },
     {4, 9, 34, 45, 56, 67},
     "Enter the pager Code % (Numeric - see HELP for valid ranges)",
     KeySet::Digits,
     FieldRule::Code,
     true,
     CommitStop::WhenDuplicate},
    {[](int n) { return codeControls(n).enableBox; },
     {15, 8, 35, 46, 57, 68},
     "Activate the # code in the pager",
     KeySet::Any,
     FieldRule::None,
     false,
     CommitStop::Never},
    {[](int n) { return numbered(ctl::chkDefaultAlert, n); },
     {16, 25, 36, 47, 58, 69},
     "Disable Default Alert in the Set% on Extend ID function visible",
     KeySet::Any,
     FieldRule::None,
     false,
     CommitStop::Never},
    {[](int n) { return numbered(ctl::chkVIB, n); },
     {17, 26, 37, 48, 59, 70},
     "Enable vibrate Alert for Code %",
     KeySet::Any,
     FieldRule::None,
     false,
     CommitStop::Never},
    {[](int n) { return numbered(ctl::chkBEEP, n); },
     {18, 27, 38, 49, 60, 71},
     "Enable beep Alert for Code %",
     KeySet::Any,
     FieldRule::None,
     false,
     CommitStop::Never},
    {[](int n) { return numbered(ctl::chkVoice, n); },
     {19, 28, 39, 50, 61, 72},
     "Enable Voice in the Set% on the Voice segment visible",
     KeySet::Any,
     FieldRule::None,
     false,
     CommitStop::Never},
    {[](int n) { return numbered(ctl::chkLED, n); },
     {20, 29, 40, 51, 62, 73},
     "Enable LED for Code %",
     KeySet::Any,
     FieldRule::None,
     false,
     CommitStop::Never},
    {[](int n) { return numbered(ctl::edtTime, n); },
     {21, 30, 41, 52, 63, 74},
     "Enter the pager Time for Code % (Numeric, 1-99)",
     KeySet::Digits,
     FieldRule::Time,
     true,
     CommitStop::Never},
    {[](int n) { return numbered(ctl::edtCadence, n); },
     {22, 31, 42, 53, 64, 75},
     "Enter the pager Cadence for Code % (Numeric, 00,000,000-11,111,111)",
     KeySet::Binary,
     FieldRule::Cadence,
     true,
     CommitStop::WhenRejectedRefocus},
    {[](int n) { return numbered(ctl::edtRepeatcount, n); },
     {23, 32, 43, 54, 65, 76},
     "Enter the pager Repeat count for Code % (Numeric, 0-99)",
     KeySet::Digits,
     FieldRule::Repeat,
     true,
     CommitStop::Never},
    {[](int n) { return numbered(ctl::btnSet, n); },
     {24, 33, 44, 55, 66, 77},
     "Press Set in the Time, LED1 Cadence, LED2 Cadence, Repeat cnt and Extend ID",
     KeySet::Any,
     FieldRule::None,
     false,
     CommitStop::Never},
    {[](int n) { return codeControls(n).stepEdit; },
     {80, 81, 82, 83, 84, 85},
     "Enter the I-D for Code % (Numeric, 0~8)",
     KeySet::ZeroToEight,
     FieldRule::Step,
     false,
     CommitStop::Never},
};

// Valid n is 1 to 6, the size of kOrdinals. For example, "Enable LED for Code %" with n=3 gives
// "Enable LED for Code C", and "#" with n=2 gives "second".
std::string codeStatus(const char* pattern, int n) {
    static constexpr const char* kOrdinals[] = {"first",  "second", "third",
                                                "fourth", "fifth",  "sixth"};
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '%')
            out.push_back(static_cast<char>('A' + n - 1));
        else if (*p == '#')
            out += kOrdinals[n - 1];
        else
            out.push_back(*p);
    }
    return out;
}

void addAddressPage(std::vector<FieldSpec>& t) {
    constexpr OptionPage P = OptionPage::Address;
    t.push_back(edit(ctl::edtSerialNumber, P, 0, "Pager Serial Number (Read Only)",
                     KeySet::DigitsAndLetters, FieldRule::SerialNumber));
    // t.back() adjusts the row just pushed.
    t.back().commitStop = CommitStop::WhenRejected;
    // The status text is left empty; the Enter handler fills it from the frequency prompt table.
    t.push_back(edit(ctl::edtFrequency, P, 2, {}, KeySet::DigitsAndDot, FieldRule::Frequency));
    t.back().statusSource = StatusSource::FrequencyPrompt;
    t.push_back(byItem(ctl::rgpType, P, 13,
                       {"F1 Help | Set code type for Code B to individual",
                        "F1 Help | Set code type for Code B to group"}));
    t.push_back(byItem(ctl::rgpCodingFormatBaudRate, P, 14, kBaudRateTexts));
    t.push_back(
        field(ctl::chkAutoIncrementorDecrement, P, 78, "Activate the Auto Increment/Decrement"));
    t.push_back(byItem(ctl::rgpCapCodeAutoIncrementDecrement, P, 79, kStepDirectionTexts));
    t.push_back(field(ctl::chkLEDFlashforever, P, 86, "Enable LED Flash stay on"));

    for (const CodeColumn& column : kCodeColumns) {
        for (int n = 1; n <= kCodeCount; ++n) {
            FieldSpec f = edit(column.control(n), P, column.ids[static_cast<std::size_t>(n - 1)],
                               codeStatus(column.status, n), column.keys, column.rule, n);
            f.exitGuarded = column.exitGuarded;
            f.commitStop = column.commitStop;
            // Only code A's key filter waits for the page fill.
            f.keysGuarded = column.rule == FieldRule::Code && n == 1;
            t.push_back(std::move(f));
        }
    }
}

void addStandardPage(std::vector<FieldSpec>& t) {
    constexpr OptionPage P = OptionPage::Standard;
    t.push_back(field(ctl::chkOutofRangeIndicator, P, 1, kOutOfRangeIndicatorText));
    t.push_back(field(ctl::chkInvertData, P, 3, "Enable inverting of incoming message data"));
    t.push_back(edit(ctl::edtPagerPassword, P, 8,
                     "F1 Help | Enter the pager password (Alphanumeric)",
                     KeySet::DigitsLettersSpace));
    t.push_back(byItem(ctl::rgpOutofRangeTimer, P, 9,
                       {"F1 Help | Sets Out Of Range Timer to 6 minutes",
                        "F1 Help | Sets Out Of Range Timer to 10 minutes",
                        "F1 Help | Sets Out Of Range Timer to 15 minutes"}));
    t.push_back(
        edit(ctl::edtDisplayEntry, P, 10,
             "F1 Help | Enter the pager custom display entry prompt (Numeric, Dash and Space)",
             KeySet::DigitsDashSpace));
    // With Unchanged, entering the power time keeps whatever status line was showing.
    t.push_back(
        edit(ctl::edtPowerTime, P, 12, {}, KeySet::Digits, FieldRule::Time, alert::kStandbyPower));
    t.back().statusSource = StatusSource::Unchanged;
    t.push_back(edit(ctl::edtPowerCadence, P, 13, {}, KeySet::Binary, FieldRule::Cadence,
                     alert::kStandbyPower));
    t.back().statusSource = StatusSource::Unchanged;

    static constexpr const char* kVoltageTexts[12] = {
        "Enter the pager DisCharging Green (Numeric, 1.00-1.50)",
        "Enter the pager DisCharging Orange up (Numeric, 1.00-1.50)",
        "Enter the pager DisCharging Orange down (Numeric, 1.00-1.50)",
        "Enter the pager DisCharging Red (Numeric, 1.00-1.50)",
        "Enter the pager Charging Green (Numeric, 1.00-1.50)",
        "Enter the pager Charging Orange up (Numeric, 1.00-1.50)",
        "Enter the pager Charging Orange down (Numeric, 1.00-1.50)",
        "Enter the pager Charging Red (Numeric, 1.00-1.50)",
        "Enter the pager Charger off (Numeric, 1.00-1.50)",
        "Enter the pager ReCharg (Numeric, 1.00-1.50)",
        "Enter the pager Low Battery Recovery (Numeric, 1.00-1.50)",
        "Enter the pager Low Battery Warging (Numeric, 1.00-1.50)",
    };
    // Battery ids run 13+k, so threshold 1 is id 14. Both the key filter and Exit wait for the
    // page fill.
    for (int k = 1; k <= fm::kBatteryThresholds; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        FieldSpec f = edit(kBatteryFields[i], P, 13 + k, kVoltageTexts[i], KeySet::DigitsAndDot,
                           FieldRule::Battery, k);
        f.keysGuarded = true;
        f.exitGuarded = true;
        t.push_back(std::move(f));
    }

    t.push_back(edit(ctl::edtBEEPFrequency, P, 26,
                     "Enter the pager BEEP Frequency (Numeric, 1000-4000)", KeySet::Digits,
                     FieldRule::BeepFrequency));
    t.push_back(field(ctl::chkResetkey, P, 27, "Enable Reset key for the pager"));
    t.push_back(
        edit(ctl::edtOutofRangeTimer, P, 28,
             "Enter the pager Out of Range Timer for Out of Range Indicator (Numeric, 10-600)",
             KeySet::Digits, FieldRule::OutOfRangeTimer));

    // Within a group the ids run as follows: four boxes from firstId, time at firstId+4, cadence
    // at +5 and repeat at +6. So Out of Range takes ids 29 to 35 and Power On takes 36 to 42.
    struct AlertGroup {
        const char* prefix;
        const char* repeat;
        const char* title;
        int firstId;
        int alertId;
        std::array<const char*, 4> boxTexts;
    };
    static const AlertGroup kAlertGroups[] = {
        {"OutofRange",
         "Repeatcnt",
         "Out of Range Indicator",
         29,
         alert::kOutOfRange,
         {"Enable vibrate Alert for Out of Range Indicator",
          "Enable beep Alert for Out of Range Indicator", "Enable Voice for Out of Range Indicator",
          "Enable LED for Out of Range Indicator"}},
        {"PowerAlert",
         "Repeatcnt",
         "Power On Alert",
         36,
         alert::kPowerOn,
         {"Enable vibrate Alert for Power On Alert", "Enable beep Alert for Power On Alert",
          "Enable Voice", "Enable LED for Power On Alert"}},
    };
    // The box order matches boxTexts.
    static constexpr const char* kBoxes[] = {"VIB", "BEEP", "Voice", "LED"};
    for (const AlertGroup& g : kAlertGroups) {
        const std::string prefix = g.prefix;
        const std::string title = g.title;
        for (std::size_t i = 0; i < 4; ++i)
            t.push_back(field(ctl::chk + prefix + kBoxes[i], P, g.firstId + static_cast<int>(i),
                              g.boxTexts[i]));
        const int id = g.firstId + 4;
        t.push_back(edit(ctl::edt + prefix + "Time", P, id,
                         "Enter the pager Time for " + title + " (Numeric, 1-99)", KeySet::Digits,
                         FieldRule::Time, g.alertId));
        t.push_back(
            edit(ctl::edt + prefix + "Cadence", P, id + 1,
                 "Enter the pager Cadence for " + title + " (Numeric, 00,000,000-11,111,111)",
                 KeySet::Binary, FieldRule::Cadence, g.alertId));
        t.back().commitStop = CommitStop::WhenRejectedRefocus;
        t.push_back(edit(ctl::edt + prefix + g.repeat, P, id + 2,
                         "Enter the pager Repeat count for " + title + " (Numeric, 0-99)",
                         KeySet::Digits, FieldRule::Repeat, g.alertId));
    }

    // The arguments kStandbyLedOn and kStandbyLedOff tell the StandbyLed rule which value it
    // checks.
    t.push_back(edit(ctl::edtPowerLEDON, P, 43,
                     "Enter the pager Standby Power LED ON (Numeric, 1-30)", KeySet::Digits,
                     FieldRule::StandbyLed, kStandbyLedOn));
    t.push_back(edit(ctl::edtPowerLEDOFF, P, 44,
                     "Enter the pager Standby Power LED OFF (Numeric, 1-100)", KeySet::Digits,
                     FieldRule::StandbyLed, kStandbyLedOff));
}

// Address rows come first, so name lookups and commit scans meet them first.
std::vector<FieldSpec> buildFieldTable() {
    std::vector<FieldSpec> t;
    addAddressPage(t);
    addStandardPage(t);
    return t;
}

// Ids 1 to 5 are the command focus ids reported by commandFocusId.
constexpr CommandButton kCommandButtons[] = {
    {"btnF3Read", 1, "Read a pager via the hard-contact interface", false, false},
    {ctl::btnF4Program, 2, "Program a pager via the hard-contact interface", false, true},
    {ctl::btnF7SaveAs, 3, "Save the current pager personality to disk", false, true},
    {"btnF8Load", 4, "Load a pager personality from disk", false, false},
    {"btnF10Exit", 5, "Exit the programmer", true, false},
};

// The power time and power cadence rows carry true in their last field; the password and display
// entry rows carry false.
constexpr MouseDownRow kMouseDownRows[] = {
    {ctl::edtPagerPassword, 8, false},
    {ctl::edtDisplayEntry, 10, false},
    {ctl::edtPowerTime, 12, true},
    {ctl::edtPowerCadence, 13, true},
};
}  // namespace

const CommandButton* commandButton(std::string_view name) {
    // A linear search; nullptr when no button has the name.
    for (const CommandButton& b : kCommandButtons)
        if (name == b.name)
            return &b;
    return nullptr;
}

const MouseDownRow* mouseDownRow(std::string_view name) {
    for (const MouseDownRow& row : kMouseDownRows)
        if (name == row.name)
            return &row;
    return nullptr;
}

const std::vector<FieldSpec>& fieldTable() {
    // Built on the first call. The C++ language guarantees that a function-local static is
    // initialised once.
    static const std::vector<FieldSpec> table = buildFieldTable();
    return table;
}

const FieldSpec* fieldSpec(std::string_view name) {
    // Returns the first row whose name matches, or nullptr.
    for (const FieldSpec& f : fieldTable())
        if (f.name == name)
            return &f;
    return nullptr;
}

const char* frequencyPrompt(int bandGroup, int subBand, bool highSide) {
    for (const PromptRow& row : kFrequencyPrompts) {
        if (row.bandGroup != bandGroup)
            continue;
        // A subBand of -1 matches any sub-band.
        if (row.subBand >= 0 && row.subBand != subBand)
            continue;
        // A high-side row matches only when highSide is true.
        if (row.needsHighSide && !highSide)
            continue;
        return row.text;
    }
    return nullptr;
}

}  // namespace halvernp::inline codeplug
