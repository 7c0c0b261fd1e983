/*
 * Builds, once, the table of option-page check boxes and radio groups that have click handlers,
 * each with the image byte and bit mask it maps to. It moves values both ways between those
 * controls and the working image. decodeControlRows reads the image into one page's controls and
 * opens or closes their dependents, and encodeControlRow stores one control back. A check box is
 * one bit, possibly inverted, and a radio group stores its selected item's code within its mask.
 * Rows with a zero mask carry only a click effect and take part in neither direction.
 */
#include "codeplug/control_rows.h"

#include <bit>

#include "codeplug/address_rules.h"
#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/row_index.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

// A row on the page the window table puts its control on.
ControlRow row(std::string name, ClickEffect effect, bool guarded, int arg = 0) {
    ControlRow r;
    // A control that the table places on the standard page goes there. Any other name, including
    // one the table lacks, counts as the address page.
    const ControlSpec* spec = controlSpec(name);
    r.page = spec && spec->page == static_cast<int>(OptionPage::Standard) ? OptionPage::Standard
                                                                          : OptionPage::Address;
    r.name = std::move(name);
    r.effect = effect;
    r.guarded = guarded;
    r.arg = arg;
    return r;
}

ControlRow box(std::string name, ClickEffect effect, fm::Offset offset, std::uint8_t mask,
               int arg = 0) {
    // Rows made here are guarded, so their clicks store nothing while a page is filled. The band
    // row clears the flag again.
    ControlRow r = row(std::move(name), effect, true, arg);
    r.offset = offset;
    r.mask = mask;
    return r;
}

// Data rate code (bits 7-5 of 0x025) of each item of rgpCodingFormatBaudRate.
constexpr int kRateCodeShift = std::countr_zero(fm::kRateCodeMask);
// Shifts a rate code up to the mask's lowest bit. For bits 7-5 that shift is 5, so code 7 becomes
// 0xE0 and code 1 becomes 0x20.
constexpr std::uint8_t rateCode(int code) {
    return static_cast<std::uint8_t>(code << kRateCodeShift);
}

void addCodeRows(std::vector<ControlRow>& t) {
    struct AlertBox {
        const char* prefix;
        std::uint8_t mask;
    };
    static constexpr AlertBox kAlertBoxes[] = {
        {ctl::chkDefaultAlert, fm::alertflag::kDefaultAlert},
        {ctl::chkVIB, fm::alertflag::kVib},
        {ctl::chkBEEP, fm::alertflag::kBeep},
        {ctl::chkVoice, fm::alertflag::kVoice},
        {ctl::chkLED, fm::alertflag::kLed},
    };
    // For each code: five alert-flag boxes named by prefix plus the code number, all in that
    // code's record, then the enable box.
    for (int n = 1; n <= kCodeCount; ++n) {
        const fm::Offset flags = fm::codeRecord(n) + fm::record::kAlertFlags;
        for (const AlertBox& b : kAlertBoxes)
            t.push_back(box(b.prefix + std::to_string(n), ClickEffect::Bit, flags, b.mask, n));
        ControlRow enable = box(codeControls(n).enableBox, ClickEffect::CodeEnable,
                                fm::codeDisabledByte(n), fm::codeDisabledMask(n), n);
        // The stored bit marks the code disabled, so the box is checked while the bit is clear.
        // decodeControlRows skips these rows.
        enable.inverted = true;
        t.push_back(std::move(enable));
    }
}

void addAddressPage(std::vector<ControlRow>& t) {
    addCodeRows(t);
    t.push_back(box(ctl::chkLEDFlashforever, ClickEffect::LedFlashForever, fm::kOptionFlags,
                    fm::kOptionLedFlashForever));
    ControlRow rate = box(ctl::rgpCodingFormatBaudRate, ClickEffect::BaudRate, fm::kRateAndDisabled,
                          fm::kRateCodeMask);
    // Items 0, 1 and 2 store codes 1, 2 and 7. A stored code that matches none leaves the
    // selection as it was.
    rate.itemCodes = {rateCode(1), rateCode(2), rateCode(7)};
    t.push_back(std::move(rate));
    ControlRow band =
        box(ctl::rgpBandOption, ClickEffect::BandOption, fm::kBandByte, fm::kBandNarrow);
    // Unguarded, so its click acts even while the page is being filled.
    band.guarded = false;
    band.itemCodes = {0, fm::kBandNarrow};
    t.push_back(std::move(band));
    // These rows have no offset or mask and only carry click effects.
    t.push_back(row(ctl::rgpPLLICOption, ClickEffect::PllPresets, false));
    t.push_back(row(ctl::chkAutoIncrementorDecrement, ClickEffect::AutoStepping, false));
    t.push_back(row(ctl::rgpCapCodeAutoIncrementDecrement, ClickEffect::StepDirection, false));
}

void addStandardPage(std::vector<ControlRow>& t) {
    // decodeControlRows opens the dependents while the indicator's bit is set and closes them
    // while it is clear.
    ControlRow indicator = box(ctl::chkOutofRangeIndicator, ClickEffect::OutOfRangeIndicator,
                               fm::kOutOfRangeTimer, fm::kOutOfRangeIndicatorMask);
    // The alert's Voice box stays disabled for good.
    indicator.dependents = {ctl::edtOutofRangeTimer,  "chkOutofRangeVIB",
                            "chkOutofRangeBEEP",      "chkOutofRangeLED",
                            "edtOutofRangeTime",      "edtOutofRangeCadence",
                            "edtOutofRangeRepeatcnt", "lblOutofRangeAlerttime"};
    t.push_back(std::move(indicator));
    t.push_back(
        box(ctl::chkInvertData, ClickEffect::InvertData, fm::kInvertData, fm::kInvertDataMask));

    struct AlertRecord {
        const char* prefix;
        fm::Offset record;
    };
    static constexpr AlertRecord kAlerts[] = {{"chkOutofRange", fm::kOutOfRangeAlert},
                                              {"chkPowerAlert", fm::kPowerOnAlert}};
    struct FlagBox {
        const char* part;
        std::uint8_t mask;
    };
    static constexpr FlagBox kFlags[] = {{"VIB", fm::alertflag::kVib},
                                         {"BEEP", fm::alertflag::kBeep},
                                         {"Voice", fm::alertflag::kVoice},
                                         {"LED", fm::alertflag::kLed}};
    // Four flag boxes for each of the two alerts, named prefix plus part, such as
    // chkPowerAlertBEEP.
    for (const AlertRecord& a : kAlerts)
        for (const FlagBox& f : kFlags)
            t.push_back(box(std::string(a.prefix) + f.part, ClickEffect::Bit,
                            a.record + fm::record::kAlertFlags, f.mask));
    t.push_back(
        box(ctl::chkResetkey, ClickEffect::Bit, fm::kPowerOnAlert, fm::alertflag::kResetKey));
    t.push_back(box(ctl::chkPowerLED, ClickEffect::Bit, fm::kPowerLed, fm::kPowerLedMask));
}

std::vector<ControlRow> buildRows() {
    std::vector<ControlRow> t;
    addAddressPage(t);
    addStandardPage(t);
    return t;
}

// Returns the first item whose code equals the masked bits, or -1 when none does.
int itemOf(const ControlRow& row, std::uint8_t bits) {
    for (std::size_t i = 0; i < row.itemCodes.size(); ++i)
        if (row.itemCodes[i] == bits)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

const std::vector<ControlRow>& controlRows() {
    // Built on the first call and shared for the rest of the run.
    static const std::vector<ControlRow> rows = buildRows();
    return rows;
}

const ControlRow* controlRow(std::string_view name) {
    return rowNamed<controlRows>(name);
}

void decodeControlRows(DataProcess& dp, OptionPage page) {
    ControlModel& c = dp.controls;
    for (const ControlRow& r : controlRows()) {
        if (r.page != page || !r.inImage() || r.effect == ClickEffect::CodeEnable)
            continue;
        if (!r.itemCodes.empty()) {
            const int item =
                itemOf(r, static_cast<std::uint8_t>(dp.working.byte(r.offset) & r.mask));
            if (item >= 0)
                c.setIndex(r.name, item);
            continue;
        }
        // Checked when the bit differs from inverted, so an inverted row with its bit clear shows
        // checked. setChecked fires the click handler on a change, which is why the guard flag
        // must be down.
        const bool on = dp.working.bit(r.offset, r.mask) != r.inverted;
        c.setChecked(r.name, on);
        // Dependents follow the bit even when the box's state did not change.
        for (const std::string& name : r.dependents)
            c.setEnabled(name, on);
    }
}

bool encodeControlRow(DataProcess& dp, const ControlRow& row) {
    if (!row.inImage())
        return false;
    if (row.itemCodes.empty()) {
        // Sets the bit while the box is checked, or while it is unchecked for an inverted row.
        dp.working.setBits(row.offset, row.mask, dp.controls.checked(row.name) != row.inverted);
        return true;
    }
    const int item = dp.controls.index(row.name);
    // No selection (-1), or an index past the item codes, stores nothing.
    if (item < 0 || static_cast<std::size_t>(item) >= row.itemCodes.size())
        return false;
    dp.working.setField(row.offset, row.mask, row.itemCodes[static_cast<std::size_t>(item)]);
    return true;
}

}  // namespace halvernp::inline codeplug
