/*
 * Builds, once, a read-only table of ControlSpec rows and looks rows up by name. Each row names a
 * control of the option pages and gives its kind, caption, enclosing group box, page and starting
 * state. Each page function sets TableBuilder::page and then adds rows through the builder's
 * helpers, which stamp that page on every row they add. buildTable runs the page functions in a
 * fixed order, so rows run page 0, page 1, the page-less status controls, then the Set editor.
 * controlTable keeps the result in a function-local static that is never changed afterwards, so
 * the pointers both controlSpec overloads return stay valid for the rest of the run.
 */
#include <string>

#include "codeplug/controls.h"
#include "codeplug/row_index.h"
#include "codeplug/set_control_rows.h"

namespace halvernp::inline codeplug {
namespace {

using K = ControlKind;

// Every helper returns a reference to the row just pushed. A later push_back may reallocate specs,
// so callers set the row's fields through the reference before adding the next row, as every page
// function here does.
struct TableBuilder {
    std::vector<ControlSpec> specs;
    // Stamped onto each row when it is added, so it must be set before a page's first row. It
    // stays -1 until a page function sets it, and statusSurface sets -1 again on purpose.
    int page = -1;

    // Rows keep the order of these calls. Caption and group default to empty, so a row added
    // without a group is top level.
    ControlSpec& add(std::string name, K kind, std::string caption = {}, std::string group = {}) {
        ControlSpec s;
        s.name = std::move(name);
        s.kind = kind;
        s.caption = std::move(caption);
        s.group = std::move(group);
        s.page = page;
        specs.push_back(std::move(s));
        return specs.back();
    }
    // Takes no group, so a box nested in another box gets its group assigned afterwards on the
    // returned reference, as setEditorPage does.
    ControlSpec& box(std::string name, std::string caption) {
        return add(std::move(name), K::GroupBox, std::move(caption));
    }
    ControlSpec& edit(std::string name, int maxLength, std::string group = {}) {
        ControlSpec& s = add(std::move(name), K::Edit, {}, std::move(group));
        s.maxLength = maxLength;
        return s;
    }
    ControlSpec& check(std::string name, std::string caption, std::string group = {}) {
        return add(std::move(name), K::CheckBox, std::move(caption), std::move(group));
    }
    ControlSpec& radio(std::string name, std::string caption, std::vector<std::string> items) {
        ControlSpec& s = add(std::move(name), K::RadioGroup, std::move(caption));
        s.items = std::move(items);
        return s;
    }
    // The caption is copied rather than moved into add because the same string is then moved into
    // text. Moving it first would leave text empty.
    ControlSpec& label(std::string name, std::string caption, std::string group = {}) {
        ControlSpec& s = add(std::move(name), K::Label, caption, std::move(group));
        s.text = std::move(caption);
        return s;
    }
};

void addressPage(TableBuilder& t) {
    t.page = 0;
    t.box("gpbSerialNumber", "Serial Number");
    // The serial number edit starts disabled and upper-cases its text.
    ControlSpec& sn = t.edit("edtSerialNumber", 10, "gpbSerialNumber");
    sn.enabled = false;
    sn.upperCase = true;
    t.box("gpbFrequency", "Frequency");
    t.edit("edtFrequency", 8, "gpbFrequency");
    t.radio("rgpCodingFormatBaudRate", "Baud Rate", {"POCSAG 512", "POCSAG 1200", "POCSAG 2400"});
    t.box("gpbLEDFlashforever", "LED Flash stay on");
    t.check("chkLEDFlashforever", "Enabled", "gpbLEDFlashforever");
    t.box("gpbAutoIncrementDecrement", "Auto Increment/Decrement");
    t.check("chkAutoIncrementorDecrement", "Enabled", "gpbAutoIncrementDecrement");
    // The step radio group starts with its first item selected and disabled.
    ControlSpec& step = t.radio("rgpCapCodeAutoIncrementDecrement", "Increment/Decrement",
                                {"CapCode Auto Increment", "CapCode Auto Decrement"});
    step.index = 0;
    step.enabled = false;

    // Maps code number n (1-6) to letter kLetters[n - 1], so n = 3 gives "C".
    static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F"};
    // Adds one row of controls per code. For n = 2 this gives gpbCodeB/edtCodeB, edtIncDec2 and
    // the CapCode pair gpbSecondAddress/chkSecondAddress instead of gpbCapCode2/chkCapCode2.
    for (int n = 1; n <= 6; ++n) {
        const std::string ns = std::to_string(n);
        const std::string letter = kLetters[n - 1];
        t.box("gpbCode" + letter, "Code " + letter);
        // The default text has seven digits, matching the maximum length of 7.
        t.edit("edtCode" + letter, 7, "gpbCode" + letter).text = "0000000";
        t.box("gpbIncDec" + ns, "I-D");
        ControlSpec& incdec = t.edit("edtIncDec" + ns, 1, "gpbIncDec" + ns);
        incdec.text = "0";
        incdec.enabled = false;
        // The same name is used for the box and for the check box's group, so the two stay paired
        // even for code 2's special name.
        const std::string capBox = n == 2 ? "gpbSecondAddress" : "gpbCapCode" + ns;
        t.box(capBox, "CapCode");
        t.check(n == 2 ? "chkSecondAddress" : "chkCapCode" + ns, "Enabled", capBox);
        t.box("gpbDefaultAlert" + ns, "D-Alert");
        t.check("chkDefaultAlert" + ns, "ON", "gpbDefaultAlert" + ns);
        t.box("gpbVIB" + ns, "VIB");
        t.check("chkVIB" + ns, "ON", "gpbVIB" + ns);
        t.box("gpbBEEP" + ns, "BEEP");
        t.check("chkBEEP" + ns, "ON", "gpbBEEP" + ns);
        t.box("gpbVoice" + ns, "Voice");
        t.check("chkVoice" + ns, "ON", "gpbVoice" + ns).enabled = false;
        t.box("gpbLED" + ns, "LED");
        t.check("chkLED" + ns, "ON", "gpbLED" + ns);
        t.box("gpbTime" + ns, "Time-5ms");
        t.edit("edtTime" + ns, 2, "gpbTime" + ns);
        t.box("gpbCadence" + ns, "Cadence");
        t.edit("edtCadence" + ns, 8, "gpbCadence" + ns);
        t.box("gpbRepeatcount" + ns, "Repeat cnt");
        t.edit("edtRepeatcount" + ns, 2, "gpbRepeatcount" + ns);
        // The Set button has no group, unlike the other controls of the row.
        t.add("btnSet" + ns, K::Button, "Set");
        t.box("gpbAlerttime" + ns, "Alert time");
        t.label("lblAlerttime" + ns, "", "gpbAlerttime" + ns);
    }

    // These controls follow the six code rows and are mostly hidden or disabled.
    t.radio("rgpPhase", "Phase", {"A", "B", "C", "D"}).visible = false;
    t.box("gpbCodeA1", "").visible = false;
    // This edit has a maximum length of 0 and is both disabled and read-only.
    ControlSpec& codeA1 = t.edit("edtCodeA1", 0, "gpbCodeA1");
    codeA1.enabled = false;
    codeA1.readOnly = true;
    t.box("gpbFrame1", "Frame").visible = false;
    t.edit("edtFrame1", 3, "gpbFrame1").text = "000";
    t.box("gpbBatteryCycle1", "Battery Cycle").visible = false;
    t.edit("edtBatteryCycle1", 1, "gpbBatteryCycle1").text = "0";
    t.box("gpbCodeB1", "").visible = false;
    ControlSpec& codeB1 = t.edit("edtCodeB1", 0, "gpbCodeB1");
    codeB1.enabled = false;
    codeB1.readOnly = true;
    t.box("gpbFrame2", "Frame").visible = false;
    t.edit("edtFrame2", 3, "gpbFrame2").text = "000";
    t.box("gpbBatteryCycle2", "Battery Cycle").visible = false;
    t.edit("edtBatteryCycle2", 1, "gpbBatteryCycle2").text = "0";
    t.radio("rgpType", "Type", {"Individual", "Group"}).visible = false;
    t.box("gpbSerialNumberAuto", "Serial Number Auto").visible = false;
    t.edit("edtSerialNumberAuto", 10, "gpbSerialNumberAuto");
    // The Write SN button sits in the hidden Serial Number Auto box.
    t.add("btnWriteSN", K::Button, "Write SN", "gpbSerialNumberAuto");
    ControlSpec& pll =
        t.radio("rgpPLLICOption", "PLL IC Option",
                {"FS8107 (Old)", "SM5170 (Old)", "FS8108/07 (New 1)", "MB15E03 (New)"});
    pll.visible = false;
    pll.enabled = false;
    t.radio("rgpBandOption", "Band Option", {"Wide Band", "Narrow Band"}).enabled = false;
    // Label2 and Label3 are hidden labels with the text "0". The Set editor page also adds rows
    // named Label1 upward.
    t.label("Label2", "0").visible = false;
    t.label("Label3", "0").visible = false;
}

// All rows of the Standard options go on page 1.
void standardPage(TableBuilder& t) {
    t.page = 1;
    t.box("gpbStandard", "Standard");
    t.check("chkOutofRangeIndicator", "Out of Range Indicator", "gpbStandard");
    t.check("chkInvertData", "Invert Data", "gpbStandard");
    // Structured bindings over a list of name/caption pairs. These five check boxes join
    // gpbStandard but start hidden, while the two added before them keep their own visibility.
    for (auto [name, caption] : {std::pair{"chkMemoryCleanup", "Memory Cleanup"},
                                 {"chkBeeponBadData", "Beep on Bad Data"},
                                 {"chkCustomDisplay", "Custom Display"},
                                 {"chkDownloadPassword", "Download Password"},
                                 {"chkPRCCharacterSet", "PRC Character Set"}})
        t.check(name, caption, "gpbStandard").visible = false;

    // The two alert rows share one pattern: VIB, BEEP, Voice, LED, time,
    // cadence, repeat count and the alert-time label.
    auto alertRow = [&](const std::string& prefix, const std::string& repeatSuffix) {
        // For each part, the box caption is the part name and the box and check box names are
        // built from the prefix. With prefix "OutofRange" this gives gpbOutofRangeVIB and
        // chkOutofRangeVIB. Only the Voice check box is disabled.
        for (const char* part : {"VIB", "BEEP", "Voice", "LED"}) {
            const std::string p = part;
            t.box("gpb" + prefix + p, p);
            ControlSpec& c = t.check("chk" + prefix + p, "ON", "gpb" + prefix + p);
            if (p == "Voice")
                c.enabled = false;
        }
        t.box("gpb" + prefix + "Time", "Time-5ms");
        t.edit("edt" + prefix + "Time", 2, "gpb" + prefix + "Time");
        t.box("gpb" + prefix + "Cadence", "Cadence");
        t.edit("edt" + prefix + "Cadence", 8, "gpb" + prefix + "Cadence");
        // Both calls pass "Repeatcnt", so the names here are gpbOutofRangeRepeatcnt and the like,
        // unlike the address page's "Repeatcount".
        t.box("gpb" + prefix + repeatSuffix, "Repeat cnt");
        t.edit("edt" + prefix + repeatSuffix, 2, "gpb" + prefix + repeatSuffix);
        t.box("gpb" + prefix + "Alerttime", "Alert time");
        // The alert-time label starts with empty text inside its own box.
        t.label("lbl" + prefix + "Alerttime", "", "gpb" + prefix + "Alerttime");
    };

    // The alert row's boxes are added without a group, so nothing in the table ties them to
    // gpbOutofRange or gpbPowerOnAlert.
    t.box("gpbOutofRange", "Out of Range Alert");
    t.box("gpbOutofRangeTimer", "Out of Range Timer");
    t.edit("edtOutofRangeTimer", 3, "gpbOutofRangeTimer");
    t.label("Label7", "Sec.", "gpbOutofRangeTimer");
    alertRow("OutofRange", "Repeatcnt");

    t.box("gpbPowerOnAlert", "Power On Alert");
    alertRow("PowerAlert", "Repeatcnt");

    t.box("gpbPoweronStandby", "Standby Power LED");
    t.box("gpbPowerLEDON", "ON-0.1s");
    t.edit("edtPowerLEDON", 2, "gpbPowerLEDON");
    t.box("gpbPowerLEDOFF", "OFF-0.1s");
    t.edit("edtPowerLEDOFF", 3, "gpbPowerLEDOFF");
    // Only the box is marked hidden. The check box and edits inside it keep their own visible
    // setting.
    t.box("gpbPowerLED", "LED").visible = false;
    t.check("chkPowerLED", "ON", "gpbPowerLED");
    t.box("gpbPowerTime", "Time").visible = false;
    t.edit("edtPowerTime", 3, "gpbPowerTime");
    t.box("gpbPowerCadence", "Cadence").visible = false;
    t.edit("edtPowerCadence", 8, "gpbPowerCadence");

    t.box("gpbResetkey", "Reset key");
    t.check("chkResetkey", "Enabled", "gpbResetkey");

    t.box("gpbDisCharging", "DisCharging").visible = false;
    t.label("lblGreen", "Green", "gpbDisCharging");
    t.label("lblOrange", "Orange", "gpbDisCharging");
    t.label("lblRed", "Red", "gpbDisCharging");
    // All four threshold edits share the DisCharging box, with a maximum length of 4 each.
    for (const char* name : {"edtUp1", "edtDown1", "edtUp2", "edtDown2"})
        t.edit(name, 4, "gpbDisCharging");
    t.box("gpbCharging", "Charging").visible = false;
    t.label("lblGreen1", "Green", "gpbCharging");
    t.label("lblOrange1", "Orange", "gpbCharging");
    t.label("lblRed1", "Red", "gpbCharging");
    for (const char* name : {"edtUp3", "edtDown3", "edtUp4", "edtDown4"})
        t.edit(name, 4, "gpbCharging");
    // The Battery, Low Battery and BEEP Frequency boxes below start hidden, like the two charge
    // boxes above.
    t.box("gpbChargeroffRecharg", "Battery").visible = false;
    t.label("Label1", "Charger off", "gpbChargeroffRecharg");
    t.label("Label4", "Recharge", "gpbChargeroffRecharg");
    t.edit("edtChargeroff", 4, "gpbChargeroffRecharg");
    t.edit("edtRecharg", 4, "gpbChargeroffRecharg");
    t.box("gpbLowBattery", "Low Battery").visible = false;
    t.label("Label5", "Low Battery Recovery", "gpbLowBattery");
    t.label("Label6", "Low Battery Warning", "gpbLowBattery");
    t.edit("edtLowBatteryRecovery", 4, "gpbLowBattery");
    t.edit("edtLowBatteryWarning", 4, "gpbLowBattery");
    t.box("gpbBEEPFrequency", "BEEP Frequency").visible = false;
    t.edit("edtBEEPFrequency", 4, "gpbBEEPFrequency");
    t.label("Label8", "Hz", "gpbBEEPFrequency");
    t.radio("rgpOutofRangeTimer", "Out of Range Timer", {" 6 Minutes", "10 Minutes", "15 Minutes"})
        .visible = false;
    t.box("gpbPagerPassword", "Pager Password").visible = false;
    // The password edit shows '*' in place of each character typed.
    t.edit("edtPagerPassword", 10, "gpbPagerPassword").mask = '*';
    t.box("gpbDisplayEntry", "Display Entry").visible = false;
    t.edit("edtDisplayEntry", 12, "gpbDisplayEntry");
}

// Rows added here carry page -1, the builder's starting value.
void statusSurface(TableBuilder& t) {
    t.page = -1;
    t.add("CGauge1", K::Gauge).text = "0";
    t.label("lblCodeplugVersion", "Codeplug Version:");
    t.label("lblCodeplug_Version", "R010210");
    t.label("lblFirewareVersion", "Firmware Version:").visible = false;
    t.label("lblFireware_Version", "").visible = false;
    // The save and program commands start disabled in all three places they appear: the menu, the
    // tool bar and the buttons.
    t.add("Save1", K::MenuItem, "&Save Codeplug ").enabled = false;
    t.add("Write1", K::MenuItem, "&Program Pager").enabled = false;
    t.add("ToolButton2", K::ToolButton, "Save Codeplug").enabled = false;
    t.add("ToolButton4", K::ToolButton, "Program Pager").enabled = false;
    t.add("btnF7SaveAs", K::Button, "F7 Save").enabled = false;
    t.add("btnF4Program", K::Button, "F4 Program").enabled = false;
    // edtR and edtN have no group and start disabled, hidden and read-only.
    for (const char* name : {"edtR", "edtN"}) {
        ControlSpec& e = t.edit(name, 6);
        e.enabled = false;
        e.visible = false;
        e.readOnly = true;
    }
    t.label("lblR", "R").visible = false;
    t.label("lblN", "N").visible = false;
    t.check("chkSpur", "Spur").visible = false;
}

// The Set editor (page 2): the post-alert LED flash fields, which the alert
// rules read and rewrite for the current set, the voice segment, the sixteen
// extended IDs, the two buttons, the status line and a hidden memo.
void setEditorPage(TableBuilder& t) {
    // The page number comes from kSetEditorPage rather than a literal.
    t.page = kSetEditorPage;
    t.box("gpbLEDFlash", "Post Alert LED Flash Settings");
    // Each inner box is added top level and then given gpbLEDFlash as its group through the
    // returned reference.
    t.box("gpbSetTime", "Time-5ms").group = "gpbLEDFlash";
    t.edit("edtSetTime", 2, "gpbSetTime");
    t.box("gpbSetLED1Cadence", "LED1 Cadence").group = "gpbLEDFlash";
    t.edit("edtSetLED1Cadence", 16, "gpbSetLED1Cadence");
    t.box("gpbSetLED2Cadence", "LED2 Cadence").group = "gpbLEDFlash";
    t.edit("edtSetLED2Cadence", 16, "gpbSetLED2Cadence");
    t.box("gpbSetRepeat", "Repeat cnt").group = "gpbLEDFlash";
    t.edit("edtSetRepeat", 2, "gpbSetRepeat");
    t.box("gpbSetAlerttime", "Flash time").group = "gpbLEDFlash";
    t.label("lblSetAlerttime", "", "gpbSetAlerttime");

    t.box("gpbSetVoiceSegment", "Voice Segment");
    ControlSpec& voice = t.add("cboSetVoiceSegment", K::DropDownList, {}, "gpbSetVoiceSegment");
    // The items run "Voice Segment#1" to "Voice Segment#10".
    for (int n = 1; n <= 10; ++n)
        voice.items.push_back("Voice Segment#" + std::to_string(n));

    t.box("gpbExtendID", "Extend ID");
    // Adds one row per extended ID, keyed by the one-character string from extendIdDigit(n). The
    // labels are named Label1 upward, names also used on pages 0 and 1, so finding these rows by
    // name needs the page overload of controlSpec.
    for (int n = 0; n < kExtendIdRows; ++n) {
        const std::string id(1, extendIdDigit(n));
        t.label("Label" + std::to_string(n + 1), "?" + id, "gpbExtendID");
        t.box("gpbExtendID" + id, "Extend ID" + id).group = "gpbExtendID";
        t.check("chkExtendID" + id, "ON", "gpbExtendID" + id);
        t.box("gpbExtendIDfunction" + id, "Extend ID function").group = "gpbExtendID";
        ControlSpec& list =
            t.add("cboExtendIDfunction" + id, K::DropDownList, {}, "gpbExtendIDfunction" + id);
        // Every row gets the same twelve functions. The list starts disabled, and beside it is a
        // hidden two-character edit.
        list.items = {"Default Alert", "Alert X2",       "Alert X3",       "Alert X4",
                      "Alert X16",     "Alert X32",      "Shutdown Pager", "Range Alert",
                      "Search Alert",  "Selftest Alert", "Outrange ON",    "Outrange OFF"};
        list.enabled = false;
        t.edit("edtExtendIDfunction" + id, 2, "gpbExtendIDfunction" + id).visible = false;
    }

    t.add("btnHelp", K::Button, "F1 Help");
    t.add("btnExit", K::Button, "F10 Exit");
    // The status line label starts empty and belongs to no group.
    t.label("lblSetHelp", "");
    t.add("MemoEditor", K::Memo).visible = false;
}

// The order of these calls fixes the row order of the table.
std::vector<ControlSpec> buildTable() {
    TableBuilder t;
    addressPage(t);
    standardPage(t);
    statusSurface(t);
    setEditorPage(t);
    return std::move(t.specs);
}

}  // namespace

// Built on the first call. Every later call returns the same vector.
const std::vector<ControlSpec>& controlTable() {
    static const std::vector<ControlSpec> table = buildTable();
    return table;
}

const ControlSpec* controlSpec(std::string_view name) {
    return rowNamed<controlTable>(name);
}

// Tries the plain name lookup first. If that finds no row, it returns nullptr without scanning. If
// the row found is on another page, it scans the whole table in order for the first row with both
// the name and the page.
const ControlSpec* controlSpec(std::string_view name, int page) {
    const ControlSpec* first = controlSpec(name);
    if (!first || first->page == page)
        return first;
    for (const ControlSpec& row : controlTable())
        if (row.page == page && row.name == name)
            return &row;
    return nullptr;
}

}  // namespace halvernp::inline codeplug
