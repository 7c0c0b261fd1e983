/*
 * Applies the rules for the six code fields. An address is checked against POCSAG illegal ranges,
 * formatted as seven digits, checked for duplicates among the enabled codes, and stored in the
 * image shifted left by three with the code's disabled bit cleared. The code fields' text is what
 * the checks read, so callers change the field before committing it. Enabling a code,
 * auto-stepping, and stepping addresses after a programming run all go through the same duplicate
 * and legality checks. Outcomes are reported through dp.message and the per-code flags in dp.edit.
 */
#include "codeplug/address_rules.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

// These serve as open ends for the lowest and highest ranges in the tables below.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Illegal addresses and the legal address a committed one is replaced by.
struct IllegalRange {
    std::int64_t low;
    std::int64_t high;
    std::int64_t nearest;
};
// The bounds are inclusive. Below 8 becomes 8, 2'007'668 becomes 2'007'663, and anything from
// 2'097'152 up becomes 2'097'151.
constexpr IllegalRange kIllegalRanges[] = {
    {kMin, 7, 8},
    {2'007'664, 2'007'671, 2'007'663},
    {2'045'056, 2'045'063, 2'045'055},
    {2'097'152, kMax, 2'097'151},
};

// Where a stepped address lands outside the legal ranges, it goes back to the
// last legal address on the side it came from (0 = no replacement).
struct StepRange {
    std::int64_t low;
    std::int64_t high;
    std::int64_t afterIncrement;
    std::int64_t afterDecrement;
};
// Example: 2'007'660 stepped up by 8 lands on 2'007'668 and goes back to 2'007'663. 2'007'675
// stepped down by 5 lands on 2'007'670 and goes to 2'007'672. A 0 keeps the landed value
// unchanged.
constexpr StepRange kStepRanges[] = {
    {kMin, 7, 0, 8},
    {2'007'664, 2'007'671, 2'007'663, 2'007'672},
    {2'045'056, 2'045'063, 2'045'055, 2'045'064},
    {2'097'152, kMax, 2'097'151, 0},
};

constexpr const char* kDuplicateMessage = "ERROR: Duplicate codes exists.";
constexpr const char* kStepDuplicateMessage =
    "ERROR: Duplicate codes exists. It will be reset to correct value.";

// This maps the 1-based code to an array index. Callers check validCode first.
std::size_t slot(int code) {
    return static_cast<std::size_t>(code - 1);
}
bool validCode(int code) {
    return code >= 1 && code <= kCodeCount;
}

// The value of a digit string, saturating far above any address; nothing
// for text that is not a digit string.
std::optional<std::int64_t> digitValue(std::string_view text) {
    constexpr std::int64_t kCap = 1'000'000'000'000'000;
    std::int64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        value = std::min(kCap, value * 10 + (ch - '0'));
    }
    return value;
}

// What a code field stands for: empty text, and text that is not a number,
// count as 0.
std::int64_t fieldValue(const std::string& text) {
    // Both "" and "12a" give 0, which is an illegal address and is ignored by the duplicate
    // checks.
    return digitValue(text).value_or(0);
}

bool codeEnabled(const DataProcess& dp, int code) {
    return dp.controls.checked(codeControls(code).enableBox);
}

// Disabled codes stay at 0 in the result, so the duplicate checks never count them.
std::array<std::int64_t, kCodeCount> enabledCodeValues(const DataProcess& dp) {
    std::array<std::int64_t, kCodeCount> values{};
    for (int n = 1; n <= kCodeCount; ++n)
        if (codeEnabled(dp, n))
            values[slot(n)] = fieldValue(dp.controls.text(codeControls(n).edit));
    return values;
}

std::vector<CodeControls> buildCodeControls() {
    static constexpr const char* kLetters[] = {"A", "B", "C", "D", "E", "F"};
    std::vector<CodeControls> table;
    for (int n = 1; n <= kCodeCount; ++n) {
        const std::string ns = std::to_string(n);
        CodeControls c;
        c.edit = std::string(ctl::edtCode) + kLetters[n - 1];
        // Code 2's enable box has its own name. The others follow the chkCapCode pattern.
        c.enableBox = n == 2 ? ctl::chkSecondAddress : ctl::chkCapCode + ns;
        c.stepEdit = ctl::edtIncDec + ns;
        c.row = {c.edit,
                 ctl::chkDefaultAlert + ns,
                 ctl::chkVIB + ns,
                 ctl::chkBEEP + ns,
                 ctl::chkLED + ns,
                 ctl::edtTime + ns,
                 ctl::edtCadence + ns,
                 ctl::edtRepeatcount + ns,
                 ctl::btnSet + ns,
                 ctl::lblAlerttime + ns};
        table.push_back(std::move(c));
    }
    return table;
}

void storeAddress(DataProcess& dp, int code, std::int64_t address) {
    // The shift puts address 8 into the word as 64. Clearing the disabled bit marks the code as
    // enabled in the image.
    dp.working.setBe24(fm::addressWord(code), static_cast<std::uint32_t>(address << 3));
    dp.working.setBits(fm::codeDisabledByte(code), fm::codeDisabledMask(code), false);
}

}  // namespace

bool isLegalAddress(std::int64_t address) {
    return std::none_of(
        std::begin(kIllegalRanges), std::end(kIllegalRanges),
        [&](const IllegalRange& r) { return address >= r.low && address <= r.high; });
}

std::string addressText(std::int64_t address) {
    char buffer[32];
    // Short addresses get leading zeros, so 8 becomes "0000008". Values longer than seven digits
    // print in full.
    std::snprintf(buffer, sizeof buffer, "%07lld", static_cast<long long>(address));
    return buffer;
}

const CodeControls& codeControls(int code) {
    static const std::vector<CodeControls> table = buildCodeControls();
    // An out-of-range code is clamped onto the nearest row rather than rejected.
    return table[static_cast<std::size_t>(std::clamp(code, 1, kCodeCount) - 1)];
}

bool commitAddressCode(DataProcess& dp, int code) {
    if (!validCode(code))
        return false;
    const CodeControls& cc = codeControls(code);
    ControlModel& c = dp.controls;

    const std::string text = c.text(cc.edit);
    std::int64_t value = fieldValue(text);
    // The typed text is rewritten without leading zeros ("00123" becomes "123") before the
    // duplicate check, because that check re-reads the fields. An empty field stays empty but
    // counts as 0.
    if (!text.empty())
        c.setText(cc.edit, std::to_string(value));

    // A duplicate returns false and leaves the image untouched. An illegal address is replaced
    // without any duplicate check.
    if (isLegalAddress(value)) {
        if (isDuplicateCode(dp, code))
            return false;
        c.setText(cc.edit, addressText(value));
    } else {
        dp.message("Address " + std::to_string(code) +
                   " is an illegal POCSAG address! The nearest default will be used.");
        dp.edit.codeIllegal[slot(code)] = true;
        // The ranges do not overlap, so at most one of them replaces the value.
        for (const IllegalRange& r : kIllegalRanges)
            if (value >= r.low && value <= r.high)
                value = r.nearest;
        c.setText(cc.edit, addressText(value));
    }
    storeAddress(dp, code, value);
    return true;
}

bool isDuplicateCode(DataProcess& dp, int code) {
    if (!validCode(code))
        return false;
    const auto values = enabledCodeValues(dp);
    const std::int64_t own = values[slot(code)];
    bool duplicate = false;
    for (int n = 1; n <= kCodeCount; ++n)
        if (n != code && own != 0 && values[slot(n)] == own)
            duplicate = true;
    dp.edit.codeDuplicate[slot(code)] = duplicate;
    if (duplicate) {
        dp.message(kDuplicateMessage);
        dp.edit.focusRequest = codeControls(code).edit;
    }
    return duplicate;
}

void setCodeEnabled(DataProcess& dp, int code, bool on) {
    if (!validCode(code))
        return;
    const CodeControls& cc = codeControls(code);
    ControlModel& c = dp.controls;
    // This check runs before the row and the image are touched, so a refused code leaves the
    // image's disabled bit set.
    if (on && isDuplicateCode(dp, code)) {
        // The image keeps a duplicate off; the box and the row show that,
        // so that no save or program leaves it off unseen.
        on = false;
        c.setChecked(cc.enableBox, false);
        dp.edit.focusRequest.clear();  // the field closes: there is nothing to go back to
    }
    for (const std::string& name : cc.row)
        c.setEnabled(name, on);
    dp.working.setBits(fm::codeDisabledByte(code), fm::codeDisabledMask(code), !on);
    // When auto-stepping is off, the step field keeps whatever state it had.
    if (c.checked(ctl::chkAutoIncrementorDecrement))
        c.setEnabled(cc.stepEdit, on);
}

void setAutoStepping(DataProcess& dp, bool on) {
    ControlModel& c = dp.controls;
    c.setEnabled(ctl::rgpCapCodeAutoIncrementDecrement, on);
    // The step fields of disabled codes are left as they are.
    for (int n = 1; n <= kCodeCount; ++n)
        if (codeEnabled(dp, n))
            c.setEnabled(codeControls(n).stepEdit, on);
}

void commitStepValue(DataProcess& dp, int code) {
    if (!validCode(code))
        return;
    const CodeControls& cc = codeControls(code);
    ControlModel& c = dp.controls;
    if (c.text(cc.stepEdit).empty())
        c.setText(cc.stepEdit, "0");
    // The field takes one digit 0-8; anything else put there is held to that.
    const std::int64_t value = std::clamp<std::int64_t>(fieldValue(c.text(cc.stepEdit)), 0, 8);
    c.setText(cc.stepEdit, std::to_string(value));
    dp.stepValues[slot(code)] = static_cast<int>(value);
}

void stepCodesAfterProgramming(DataProcess& dp) {
    ControlModel& c = dp.controls;
    // Index 1 of the radio group means step downward. Any other index steps upward.
    const bool decrement = c.index(ctl::rgpCapCodeAutoIncrementDecrement) == 1;
    auto values = enabledCodeValues(dp);

    std::string notice;
    for (int n = 1; n <= kCodeCount; ++n) {
        if (!codeEnabled(dp, n))
            continue;
        std::int64_t& v = values[slot(n)];
        v += decrement ? -dp.stepValues[slot(n)] : dp.stepValues[slot(n)];
        // Only the first range the value falls in applies, then the loop stops. Example: 2'097'150
        // + 8 = 2'097'158 goes back to 2'097'151 and adds a line to the notice.
        for (const StepRange& r : kStepRanges) {
            if (v < r.low || v > r.high)
                continue;
            const std::int64_t replacement = decrement ? r.afterDecrement : r.afterIncrement;
            if (replacement != 0) {
                notice += "\nAddress " + std::to_string(n) + "(" + std::to_string(v) +
                          ") is an illegal POCSAG address! The nearest default(" +
                          std::to_string(replacement) + ") will be used.";
                v = replacement;
            }
            break;
        }
    }
    if (!notice.empty())
        dp.message(notice);

    // A collision among the stepped values stops the whole run, so no field or image word changes.
    if (anyDuplicateCodes(values)) {
        dp.message(kStepDuplicateMessage);
        return;
    }
    // All fields take their new address before any is committed, so that
    // each duplicate check compares new addresses only.
    for (int n = 1; n <= kCodeCount; ++n)
        if (codeEnabled(dp, n))
            c.setText(codeControls(n).edit, std::to_string(values[slot(n)]));
    // Each commit normalizes, rechecks and stores its new address, then the illegal flags of all
    // enabled codes are cleared.
    for (int n = 1; n <= kCodeCount; ++n)
        if (codeEnabled(dp, n))
            commitAddressCode(dp, n);
    for (int n = 1; n <= kCodeCount; ++n)
        if (codeEnabled(dp, n))
            dp.edit.codeIllegal[slot(n)] = false;
}

// This checks every pair. Zeros are skipped, so several empty codes never count as a collision.
bool anyDuplicateCodes(const std::array<std::int64_t, kCodeCount>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = i + 1; j < values.size(); ++j)
            if (values[i] != 0 && values[i] == values[j])
                return true;
    return false;
}

}  // namespace halvernp::inline codeplug
