/*
 * Drives the Set editor of one code without a window. The constructor hooks the editor page's
 * click handler, and open fills the controls from the code's record. enter writes the status line,
 * keyPress and enterKey filter and commit typed edits, and exit and close run the focused edit's
 * rule. click stores box and list changes through the set-control rows. dp.currentSet, set by
 * open, picks the record every handler reads and writes, so they all act on the code last opened.
 */
#include "codeplug/set_editing.h"

#include <array>

#include "codeplug/address_rules.h"
#include "codeplug/alert_rules.h"
#include "codeplug/control_names.h"
#include "codeplug/controls.h"
#include "codeplug/conversions.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/text.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

constexpr char kEnterKey = 13;
constexpr char kBackspace = 8;
constexpr char kSetPrefix[] = "set";
// The LED cadences have sixteen steps; the flash time counts them.
constexpr int kLedCadenceSteps = 16;

constexpr const char* kCadenceRange = " (Numeric, 0,000,000,000,000,000-1,111,111,111,111,111)";

// The four edits of the post-alert LED flash: focus id, status text around
// the code letter, key filter, rule and whether the flash time follows them.
struct SetField {
    const char* name;
    int id;
    const char* prompt;
    const char* range;
    bool binary;  // "0" and "1"; otherwise digits
    bool (*rule)(DataProcess&, int);
    int alert;
    bool recomputesFlashTime;
};

// The ids are the focus ids close looks up. Time and Repeat feed the flash time, so they recompute
// it after their rule, and the two cadences accept only 0 and 1.
const SetField kSetFields[] = {
    {ctl::edtSetTime, 1, "Enter the pager Time for Set ", " (Numeric, 1-99)", false,
     commitTimeField, alert::kSet, true},
    {ctl::edtSetLED1Cadence, 2, "Enter the pager LED1 Cadence for Set ", kCadenceRange, true,
     commitCadenceField, alert::kSetLed1, false},
    {ctl::edtSetLED2Cadence, 3, "Enter the pager LED2 Cadence for Set ", kCadenceRange, true,
     commitCadenceField, alert::kSetLed2, false},
    {ctl::edtSetRepeat, 4, "Enter the pager Repeat count for Set ", " (Numeric, 0-99)", false,
     commitRepeatField, alert::kSet, true},
};

const SetField* setField(std::string_view name) {
    for (const SetField& f : kSetFields)
        if (name == f.name)
            return &f;
    return nullptr;
}

const SetField* setFieldById(int id) {
    for (const SetField& f : kSetFields)
        if (id == f.id)
            return &f;
    return nullptr;
}

// Status texts of the rows' boxes and of the buttons; some end in the code
// letter.
struct FixedStatus {
    const char* control;
    bool wholeRow;  // every row's control of that name
    const char* text;
    bool endsInLetter;
};
// The Help button's empty text clears the status line when it takes the focus.
constexpr FixedStatus kFixedStatus[] = {
    {ctl::chkExtendID, true, "Enable the Extend ID function on the pager", false},
    {ctl::btnExit, false, "Exit the Set ", true},
    {ctl::btnHelp, false, "", false},
};

// Names of the stored function codes that the list does not offer.
struct UnlistedFunction {
    int code;
    std::string_view name;
};
constexpr UnlistedFunction kUnlistedFunctions[] = {
    {13, "Voice ON"}, {14, "Voice OFF"}, {15, "Change Capcode"}};

// The row 0-15 of a control named prefix + the row's digit, or -1.
int rowOf(std::string_view control, std::string_view prefix) {
    // The name must be the prefix plus exactly one upper-case hex digit: "chkExtendIDA" gives row
    // 10, while "chkExtendIDa" and "chkExtendID10" give -1.
    if (control.size() != prefix.size() + 1 || !control.starts_with(prefix))
        return -1;
    for (int row = 0; row < kExtendIdRows; ++row)
        if (control.back() == extendIdDigit(row))
            return row;
    return -1;
}

const FixedStatus* fixedStatus(std::string_view control) {
    for (const FixedStatus& fixed : kFixedStatus)
        if (fixed.wholeRow ? rowOf(control, fixed.control) >= 0 : control == fixed.control)
            return &fixed;
    return nullptr;
}

std::string rowControl(const char* prefix, int row) {
    return prefix + std::string(1, extendIdDigit(row));
}

const std::vector<std::string>& listItems(std::string_view list) {
    // A static empty list lets an unknown control still return a reference.
    static const std::vector<std::string> kNone;
    const ControlSpec* spec = controlSpec(list, kSetEditorPage);
    return spec ? spec->items : kNone;
}

// The item a list shows, empty when it shows none.
std::string shownItem(const ControlModel& c, std::string_view list) {
    const std::vector<std::string>& items = listItems(list);
    const int index = c.index(list);
    return index >= 0 && static_cast<std::size_t>(index) < items.size()
               ? items[static_cast<std::size_t>(index)]
               : std::string();
}

// "PROMPT to NAME", or the prompt alone when there is nothing to name.
std::string settingText(std::string prompt, std::string_view name) {
    if (!name.empty()) {
        prompt += " to ";
        prompt += name;
    }
    return prompt;
}

}  // namespace

// Listed codes are named by the items of row 0's list, whichever row asks. Code 4 gives position 3
// and that item, code 14 has no position and gives "Voice OFF", and code 16 gives an empty name.
std::string_view extendIdFunctionName(int code) {
    const int position = extendIdPositionOf(code);
    if (position >= 0)
        return listItems(
            rowControl(ctl::cboExtendIDfunction, 0))[static_cast<std::size_t>(position)];
    for (const UnlistedFunction& f : kUnlistedFunctions)
        if (f.code == code)
            return f.name;
    return {};
}

char codeLetter(int code) {
    return code >= 1 && code <= kCodeCount ? static_cast<char>('A' + code - 1) : '?';
}

std::string setControlKey(int code, std::string_view control) {
    return kSetPrefix + std::string(1, codeLetter(code)) + "." + std::string(control);
}

std::optional<SetControlKey> parseSetControlKey(std::string_view key) {
    const std::string_view prefix = kSetPrefix;
    // At least one character must follow "setX.". For example, "setC.edtSetTime" parses to code 3
    // and "edtSetTime", while a lower-case letter gives a code above kCodeCount and so nothing.
    if (key.size() < prefix.size() + 3 || !key.starts_with(prefix) || key[prefix.size() + 1] != '.')
        return std::nullopt;
    const int code = key[prefix.size()] - 'A' + 1;
    if (code < 1 || code > kCodeCount)
        return std::nullopt;
    return SetControlKey{code, std::string(key.substr(prefix.size() + 2))};
}

const std::vector<std::string>& setEditorOptions() {
    static const std::vector<std::string> options = [] {
        std::vector<std::string> out;
        for (const SetField& f : kSetFields)
            out.emplace_back(f.name);
        for (const SetControlRow& r : setControlRows())
            out.push_back(r.name);
        return out;
    }();
    return options;
}

bool isSetEditorOption(std::string_view control) {
    for (const std::string& option : setEditorOptions())
        if (option == control)
            return true;
    return false;
}

// --- SetEditing --------------------------------------------------------------

SetEditing::SetEditing(DataProcess& dp)
    : dp_(dp), previousClickHandler_(dp.controls.clickHandler(kSetEditorPage)) {
    // The handler captures this. The destructor puts back the handler saved in the member
    // initializer, so nested editors restore in reverse order of creation.
    dp_.controls.setClickHandler(kSetEditorPage,
                                 [this](const std::string& control) { click(control); });
}

SetEditing::~SetEditing() {
    dp_.controls.setClickHandler(kSetEditorPage, std::move(previousClickHandler_));
}

int SetEditing::currentSet() const {
    return dp_.currentSet;
}

std::string SetEditing::caption() const {
    return std::string("Set ") + codeLetter(dp_.currentSet);
}

const std::string& SetEditing::statusLine() const {
    return dp_.controls.text(ctl::lblSetHelp);
}

void SetEditing::setStatus(std::string text) {
    dp_.controls.setText(ctl::lblSetHelp, std::move(text));
}

std::size_t SetEditing::recordByte(std::size_t offset) const {
    return fm::codeRecord(dp_.currentSet) + offset;
}

bool SetEditing::shown(std::string_view control) const {
    // Walks from the control up through its group boxes and fails on the first hidden one; an
    // unknown control skips the loop, and the final lookup returns false.
    for (const ControlSpec* spec = controlSpec(control, kSetEditorPage); spec;
         spec = spec->group.empty() ? nullptr : controlSpec(spec->group, kSetEditorPage))
        if (!dp_.controls.visible(spec->name))
            return false;
    return controlSpec(control, kSetEditorPage) != nullptr;
}

void SetEditing::open(int code) {
    // An out-of-range code changes nothing, not even the current set.
    if (code < 1 || code > kCodeCount)
        return;
    ControlModel& c = dp_.controls;
    const std::string n = std::to_string(code);
    dp_.currentSet = code;
    ready_ = false;
    // The extended-ID group shows only while the code's chkDefaultAlert box is clear, and the
    // voice segment group only while its chkVoice box is checked.
    c.setVisible(ctl::gpbExtendID, !c.checked(ctl::chkDefaultAlert + n));
    c.setVisible(ctl::gpbSetVoiceSegment, c.checked(ctl::chkVoice + n));
    // With ready_ down, click ignores the box and list changes the fill makes, so the image is not
    // rewritten with its own values.
    fill();
    ready_ = true;
    // As the window comes up: the function edits stay hidden, the repeat
    // field follows "LED Flash stay on", the Time field takes the focus.
    for (int row = 0; row < kExtendIdRows; ++row)
        c.setVisible(rowControl(ctl::edtExtendIDfunction, row), false);
    c.setEnabled(ctl::edtSetRepeat, dp_.setRepeatEnabled);
    // Sets focusId_ to 1, so a close straight after open commits the Time field.
    enter(ctl::edtSetTime);
}

void SetEditing::fill() {
    const CodeplugImage& img = dp_.working;
    ControlModel& c = dp_.controls;
    auto cadence = [&](fm::Offset first) {
        // Each cadence spans two record bytes whose texts are joined, first byte first.
        return cadenceToText(img.byte(recordByte(first))) +
               cadenceToText(img.byte(recordByte(first + 1)));
    };
    // The record stores the time less one, so a byte of 0 shows as "1" and 98 as "99".
    c.setText(ctl::edtSetTime, std::to_string(img.byte(recordByte(fm::record::kSetTime)) + 1));
    c.setText(ctl::edtSetLED1Cadence, cadence(fm::record::kLed1Cadence));
    c.setText(ctl::edtSetLED2Cadence, cadence(fm::record::kLed2Cadence));
    c.setText(ctl::edtSetRepeat, std::to_string(img.byte(recordByte(fm::record::kSetRepeat))));
    showAlertDuration(dp_, alert::kSet, kLedCadenceSteps);
    decodeSetControlRows(dp_, dp_.currentSet);
}

ExitOutcome SetEditing::close() {
    // With focusId_ still 0 (no rule field entered yet), the editor closes with a default outcome
    // and no rule runs.
    const SetField* f = setFieldById(focusId_);
    if (!f)
        return {};
    // Cleared before the rule runs, so an accepted value leaves no focus request from an earlier
    // rejection.
    dp_.edit.focusRequest.clear();
    if (f->rule(dp_, f->alert))
        return {};
    dp_.edit.focusRequest = f->name;
    return {true, true};
}

// Rule fields also set focusId_; other controls only change the status line, and a control
// matching no case leaves the status line as it was.
void SetEditing::enter(std::string_view control) {
    const std::string letter(1, codeLetter(dp_.currentSet));
    if (const SetField* f = setField(control)) {
        focusId_ = f->id;
        setStatus(f->prompt + letter + f->range);
    } else if (const FixedStatus* fixed = fixedStatus(control)) {
        setStatus(fixed->text + (fixed->endsInLetter ? letter : std::string()));
    } else if (auto text = listStatus(control)) {
        setStatus(*text);
    }
}

std::optional<std::string> SetEditing::listStatus(std::string_view list) const {
    const std::string letter(1, codeLetter(dp_.currentSet));
    if (list == ctl::cboSetVoiceSegment)
        return settingText("Set the pager Voice Segment for Set " + letter,
                           shownItem(dp_.controls, list));
    const SetControlRow* row = setControlRow(list);
    if (!row || !row->isList())
        return std::nullopt;
    // A list that shows no function names the stored one, if it has a name.
    std::string name = shownItem(dp_.controls, list);
    // Example: with Set B open, row 5's list showing nothing over a stored byte of 0x8E masks to
    // 14, and the status reads "Set the pager Extend ID5 function for Set B to Voice OFF".
    if (name.empty())
        name = extendIdFunctionName(dp_.working.byte(recordByte(row->offset)) & row->mask);
    return settingText(
        "Set the pager Extend ID" + std::string(1, list.back()) + " function for Set " + letter,
        name);
}

// Checked in order: Enter is never inserted because keyPress handles it, and Backspace always is.
// Cadence edits take only 0 and 1, the other rule edits and the extended-ID function edits take
// digits, and any other control takes every key.
bool setEditorAcceptsKey(std::string_view control, char ch) {
    if (ch == kEnterKey)
        return false;
    if (ch == kBackspace)
        return true;
    const SetField* f = setField(control);
    if (f && f->binary)
        return ch == '0' || ch == '1';
    if (f || rowOf(control, ctl::edtExtendIDfunction) >= 0)
        return isDigit(ch);
    return true;
}

bool SetEditing::acceptsKey(std::string_view control, char ch) const {
    return setEditorAcceptsKey(control, ch);
}

bool SetEditing::keyPress(std::string_view control, char ch) {
    if (ch == kEnterKey) {
        enterKey(control);
        return false;
    }
    return acceptsKey(control, ch);
}

void SetEditing::enterKey(std::string_view control) {
    const SetField* f = setField(control);
    if (!f)
        return;
    // The rule's result is dropped here: the focus stays where it is, and the same rule runs again
    // in exit.
    f->rule(dp_, f->alert);
    if (f->recomputesFlashTime)
        showAlertDuration(dp_, alert::kSet, kLedCadenceSteps);
}

ExitOutcome SetEditing::exit(std::string_view control) {
    const SetField* f = setField(control);
    if (!f)
        return {};
    dp_.edit.focusRequest.clear();
    const bool accepted = f->rule(dp_, f->alert);
    // The flash time is recomputed even when the rule rejects the value.
    if (f->recomputesFlashTime)
        showAlertDuration(dp_, alert::kSet, kLedCadenceSteps);
    if (accepted)
        return {};
    dp_.edit.focusRequest = f->name;
    return {true, true};
}

void SetEditing::click(const std::string& control) {
    // The fill sets the boxes and lists; only the technician's changes count.
    if (!ready_)
        return;
    const SetControlRow* row = setControlRow(control);
    // A list that stored its item shows it in the status line.
    if (row && encodeSetControlRow(dp_, dp_.currentSet, *row) && row->isList())
        enter(control);
}

}  // namespace halvernp::inline codeplug
