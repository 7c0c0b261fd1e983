/*
 * Builds, once per process, the fixed layout that the listing and the comparison follow: two pages
 * of lines, each line an optional group-box caption and the controls shown in it in window order.
 * `captionOf` then turns each item into the words the window puts beside that control. It picks
 * the item's named label, else the control's own caption or its group box's, from the control
 * specs. Controls and labels are named by the `ctl` constants, and by names built from those
 * constants with a code number or alert prefix appended.
 */
#include "session/codeplug_listing.h"

#include "codeplug/address_rules.h"
#include "codeplug/battery.h"
#include "codeplug/control_names.h"
#include "codeplug/controls.h"

namespace halvernp::inline session {

namespace {

// The controls the two page fills set, page by page and group by group.
std::vector<ListingSection> buildListing() {
    // The address page: serial number, then frequency with R and N (these two take their captions
    // from their labels), then format, band and LED flash on one line.
    ListingSection address{"POCSAG Address Option", {}};
    address.lines.push_back({"", {{ctl::edtSerialNumber, ""}}});
    address.lines.push_back(
        {"", {{ctl::edtFrequency, ""}, {ctl::edtR, ctl::lblR}, {ctl::edtN, ctl::lblN}}});
    address.lines.push_back({"",
                             {{ctl::rgpCodingFormatBaudRate, ""},
                              {ctl::rgpBandOption, ""},
                              {ctl::chkLEDFlashforever, ""}}});
    // One line per code, numbered from 1. Per-code controls are named by appending the number, so
    // code 2's vibrate box is `ctl::chkVIB + "2"`.
    for (int n = 1; n <= kCodeCount; ++n) {
        const CodeControls& cc = codeControls(n);
        const std::string ns = std::to_string(n);
        address.lines.push_back({"",
                                 {{cc.edit, ""},
                                  {cc.enableBox, ""},
                                  {ctl::chkDefaultAlert + ns, ""},
                                  {ctl::chkVIB + ns, ""},
                                  {ctl::chkBEEP + ns, ""},
                                  {ctl::chkVoice + ns, ""},
                                  {ctl::chkLED + ns, ""},
                                  {ctl::edtTime + ns, ""},
                                  {ctl::edtCadence + ns, ""},
                                  {ctl::edtRepeatcount + ns, ""},
                                  {ctl::lblAlerttime + ns, ""}}});
    }

    ListingSection standard{"Standard Option", {}};
    standard.lines.push_back(
        {ctl::gpbStandard, {{ctl::chkOutofRangeIndicator, ""}, {ctl::chkInvertData, ""}}});
    // Builds one alert group's eight control names from a prefix. For example, "PowerAlert" gives
    // `ctl::chk + "PowerAlertVIB"` through `ctl::lbl + "PowerAlertAlerttime"`. The repeat-count
    // name ends in "Repeatcnt" here, unlike the per-code "Repeatcount".
    auto alertRow = [](const std::string& prefix) {
        return std::vector<ListingItem>{
            {ctl::chk + prefix + "VIB", ""},       {ctl::chk + prefix + "BEEP", ""},
            {ctl::chk + prefix + "Voice", ""},     {ctl::chk + prefix + "LED", ""},
            {ctl::edt + prefix + "Time", ""},      {ctl::edt + prefix + "Cadence", ""},
            {ctl::edt + prefix + "Repeatcnt", ""}, {ctl::lbl + prefix + "Alerttime", ""}};
    };
    // The out-of-range timer comes first on its line, ahead of the same eight alert controls.
    std::vector<ListingItem> outOfRange{{ctl::edtOutofRangeTimer, ""}};
    for (ListingItem& item : alertRow("OutofRange"))
        outOfRange.push_back(std::move(item));
    standard.lines.push_back({ctl::gpbOutofRange, outOfRange});
    standard.lines.push_back({ctl::gpbPowerOnAlert, alertRow("PowerAlert")});
    standard.lines.push_back(
        {ctl::gpbPoweronStandby, {{ctl::edtPowerLEDON, ""}, {ctl::edtPowerLEDOFF, ""}}});
    // Standing on a line without a group box, the power LED box still reads the standby group
    // box's caption through captionFrom.
    standard.lines.push_back({"", {{ctl::chkPowerLED, ctl::gpbPoweronStandby}}});
    standard.lines.push_back({"", {{ctl::chkResetkey, ""}}});
    // Battery fields 0–11 are split four, four, two and two over four group boxes. Each field is
    // captioned by the label beside it, and two neighbouring fields can share one label, as 1 and
    // 2 share lblOrange.
    standard.lines.push_back({ctl::gpbDisCharging,
                              {{kBatteryFields[0], ctl::lblGreen},
                               {kBatteryFields[1], ctl::lblOrange},
                               {kBatteryFields[2], ctl::lblOrange},
                               {kBatteryFields[3], ctl::lblRed}}});
    standard.lines.push_back({ctl::gpbCharging,
                              {{kBatteryFields[4], ctl::lblGreen1},
                               {kBatteryFields[5], ctl::lblOrange1},
                               {kBatteryFields[6], ctl::lblOrange1},
                               {kBatteryFields[7], ctl::lblRed1}}});
    standard.lines.push_back(
        {ctl::gpbChargeroffRecharg,
         {{kBatteryFields[8], ctl::Label1}, {kBatteryFields[9], ctl::Label4}}});
    standard.lines.push_back(
        {ctl::gpbLowBattery,
         {{kBatteryFields[10], ctl::Label5}, {kBatteryFields[11], ctl::Label6}}});
    standard.lines.push_back({"", {{ctl::edtBEEPFrequency, ""}}});

    return {address, standard};
}

}  // namespace

// The function-local static is built on the first call, with initialisation the language makes
// thread-safe. Later calls return the same vector.
const std::vector<ListingSection>& codeplugListing() {
    static const std::vector<ListingSection> listing = buildListing();
    return listing;
}

std::string captionOf(const ListingItem& item) {
    if (!item.captionFrom.empty())
        return controlSpec(item.captionFrom)->caption;
    const ControlSpec& entry = *controlSpec(item.control);
    // A radio group always keeps its own caption. A check box keeps its own only when that caption
    // says more than "ON" or "Enabled".
    const bool ownCaption = entry.kind == ControlKind::RadioGroup ||
                            (entry.kind == ControlKind::CheckBox && entry.caption != "ON" &&
                             entry.caption != "Enabled");
    if (ownCaption || entry.group.empty())
        return entry.caption;
    // Otherwise the group box names it. For example, a check box captioned "ON" in a group box is
    // shown with the group box's caption.
    return controlSpec(entry.group)->caption;
}

}  // namespace halvernp::inline session
