/*
 * Implements the option pages' field handlers on a DataProcess, driven by control name from the
 * window or the command line. Each handler looks up the control's FieldSpec row in the static
 * table and acts on what the row says: it sets focus ids and the status line, filters keys, or
 * runs the field's rule through runRule. runRule dispatches on FieldRule to the commit functions,
 * which change the DataProcess. The result goes back as an ExitOutcome or a CommitResult. The
 * handlers share the edit flags, focusRequest and page-ready flags in DataProcess, and the focus
 * ids decide which field commitPendingEdit commits. Construction routes the control model's clicks
 * into click(), and destruction removes that route.
 */
#include "codeplug/field_editing.h"

#include <cstdint>

#include "codeplug/address_codec.h"
#include "codeplug/address_rules.h"
#include "codeplug/alert_rules.h"
#include "codeplug/battery.h"
#include "codeplug/control_names.h"
#include "codeplug/control_rows.h"
#include "codeplug/dataprocess.h"
#include "codeplug/field_table.h"
#include "codeplug/fieldmap.h"
#include "codeplug/frequency.h"
#include "codeplug/serial_number.h"
#include "codeplug/standard_codec.h"
#include "codeplug/synth.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

// Enter arrives as carriage return (13) and Backspace as 8, the ASCII control codes the key
// handlers compare the typed character with.
constexpr char kEnterKey = 13;
constexpr char kBackspace = 8;

// Runs the rule of a field; false when it replaced or refused the value.
bool runRuleOf(DataProcess& dp, FieldRule rule, int arg) {
    // The cases whose commit function returns nothing always report acceptance here. A refusal
    // they make can reach the caller only through the edit flag that runRule reads afterwards,
    // where flagOf has one for that rule.
    switch (rule) {
        case FieldRule::None:
            return true;
        case FieldRule::SerialNumber:
            checkSerialNumber(dp);
            return true;
        case FieldRule::Frequency:
            return commitFrequency(dp);
        case FieldRule::Code:
            return commitAddressCode(dp, arg);
        case FieldRule::Time:
            return commitTimeField(dp, arg);
        case FieldRule::Cadence:
            return commitCadenceField(dp, arg);
        case FieldRule::Repeat:
            return commitRepeatField(dp, arg);
        case FieldRule::Step:
            commitStepValue(dp, arg);
            return true;
        case FieldRule::Battery:
            commitBatteryThreshold(dp, arg);
            return true;
        case FieldRule::BeepFrequency:
            commitBeepFrequency(dp);
            return true;
        case FieldRule::OutOfRangeTimer:
            commitOutOfRangeTimer(dp);
            return true;
        case FieldRule::StandbyLed:
            commitStandbyLed(dp, arg);
            return true;
    }
    // Reached only for a value outside the enum, which is treated as accepted.
    return true;
}

// Whether the Exit handler gives the focus back to a field whose rule
// replaced or refused its value (the frequency rule asks for it itself).
bool refocusesOnExit(FieldRule rule) {
    return rule != FieldRule::SerialNumber && rule != FieldRule::Frequency &&
           rule != FieldRule::Step;
}

// flagOf may give no flag for a rule and argument; then nothing is cleared.
void clearFlagOf(DataProcess& dp, const FieldSpec& field) {
    if (bool* flag = dp.edit.flagOf(field.rule, field.arg))
        *flag = false;
}

bool recomputesAlertTime(FieldRule rule) {
    return rule == FieldRule::Time || rule == FieldRule::Repeat;
}

// Letters are the ASCII ranges of both cases. A KeySet value outside the switch falls through to
// false, so such a filter refuses every key.
bool inKeySet(KeySet keys, char ch) {
    const bool digit = ch >= '0' && ch <= '9';
    const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    switch (keys) {
        case KeySet::Any:
            return true;
        case KeySet::Digits:
            return digit;
        case KeySet::DigitsAndDot:
            return digit || ch == '.';
        case KeySet::Binary:
            return ch == '0' || ch == '1';
        case KeySet::ZeroToEight:
            return ch >= '0' && ch <= '8';
        case KeySet::DigitsAndLetters:
            return digit || letter;
        case KeySet::DigitsLettersSpace:
            return digit || letter || ch == ' ';
        case KeySet::DigitsDashSpace:
            return digit || ch == '-' || ch == ' ';
    }
    return false;
}

}  // namespace

// --- FieldEditing ----------------------------------------------------------

FieldEditing::FieldEditing(DataProcess& dp) : dp_(dp) {
    // The lambda captures this, which is why the destructor must remove the handler before the
    // object goes away. Otherwise the control model would call into a destroyed object.
    dp_.controls.setClickHandler([this](const std::string& control) { click(control); });
}

FieldEditing::~FieldEditing() {
    dp_.controls.setClickHandler(nullptr);
}

// With -1 in a focus id, commitPendingEdit finds no row, because every table row has an id of 0 or
// more. It then proceeds without running a rule.
void FieldEditing::clearFocusIds() {
    addressId_ = -1;
    standardId_ = -1;
    commandId_ = -1;
}

// Any page other than Address uses the standard page's flag.
bool FieldEditing::pageReady(OptionPage page) const {
    return page == OptionPage::Address ? dp_.addressPageReady : dp_.standardPageReady;
}

void FieldEditing::showActivePage() {
    // Cleared first so that, when frequencyPrompt has no text for the band, the line is empty
    // rather than keeping the previous page's text.
    statusLine_.clear();
    applyRateTable(dp_.working, rateTableFor(dp_.synth.pllType), dp_.bandGroup);
    if (activePage_ == OptionPage::Standard) {
        clearFocusIds();
        // The flag stays down during the fill because setting check boxes and radio groups runs
        // click() through the control model. Guarded click rows, key filters and Exit handlers
        // must ignore those changes.
        dp_.standardPageReady = false;
        fillStandardPage(dp_);
        dp_.standardPageReady = true;
        // The page's first field gets the focus request, and its Enter handler runs so the focus
        // id and the status line follow it.
        dp_.edit.focusRequest = ctl::chkOutofRangeIndicator;
        enter(ctl::chkOutofRangeIndicator);
    } else {
        // addressId_ is not cleared here because enter(edtFrequency) overwrites it with the
        // frequency field's id, 2.
        standardId_ = -1;
        commandId_ = -1;
        dp_.addressPageReady = false;
        fillAddressPage(dp_);
        dp_.addressPageReady = true;
        dp_.edit.focusRequest = ctl::edtFrequency;
        enter(ctl::edtFrequency);
    }
}

void FieldEditing::showPage(OptionPage page) {
    activePage_ = page;
    showActivePage();
}

void FieldEditing::showOtherPage() {
    showPage(activePage_ == OptionPage::Address ? OptionPage::Standard : OptionPage::Address);
}

// With every focus id at -1, a command started from the tabs commits no field.
void FieldEditing::enterPageTabs() {
    clearFocusIds();
    statusLine_.clear();
}

void FieldEditing::enter(std::string_view control) {
    const FieldSpec* f = fieldSpec(control);
    // An unknown control leaves the focus ids and the status line as they were.
    if (!f)
        return;
    focusIdOf(f->page) = f->id;
    // A field taking the focus means no command button holds it.
    commandId_ = -1;
    switch (f->statusSource) {
        case StatusSource::Fixed:
            // Every row built by the table carries at least one text, an empty string when none
            // was given.
            statusLine_ = f->status.front();
            break;
        case StatusSource::ByItem: {
            // The radio group's selected item picks the text. An index of -1 or past the list
            // leaves the line unchanged.
            const int item = dp_.controls.index(f->name);
            if (item >= 0 && static_cast<std::size_t>(item) < f->status.size())
                statusLine_ = f->status[static_cast<std::size_t>(item)];
            break;
        }
        case StatusSource::FrequencyPrompt:
            // Records the edit's text as it stood when the focus arrived.
            dp_.lastFrequencyText = dp_.controls.text(f->name);
            // An injection value of 1 is passed as highSide. With no prompt for the band, the
            // status line keeps its text.
            if (const char* prompt =
                    frequencyPrompt(dp_.bandGroup, dp_.subBand, dp_.synth.injection == 1))
                statusLine_ = prompt;
            break;
        case StatusSource::Unchanged:
            break;
    }
}

bool FieldEditing::acceptsKey(std::string_view control, char ch) const {
    // Enter is never inserted; keyPress runs its action instead.
    if (ch == kEnterKey)
        return false;
    if (ch == kBackspace)
        return true;
    const FieldSpec* f = fieldSpec(control);
    // Controls outside the table get no filtering.
    if (!f)
        return true;
    // A guarded filter does nothing while its page is being filled.
    if (f->keysGuarded && !pageReady(f->page))
        return true;
    return inKeySet(f->keys, ch);
}

bool FieldEditing::keyPress(std::string_view control, char ch) {
    if (ch == kEnterKey) {
        const FieldSpec* f = fieldSpec(control);
        // The Enter action obeys the same page-fill guard as the key filter. Either way the Enter
        // key itself is not inserted.
        if (f && (!f->keysGuarded || pageReady(f->page)))
            enterKey(control);
        return false;
    }
    return acceptsKey(control, ch);
}

// Returns true when the field is rejected, that is when the rule returned false or left its flag
// set. For example, a cadence rule that refuses the value returns false, so rejected is true.
bool FieldEditing::runRule(const FieldSpec& field) {
    // Each run reports on itself: flags left from an earlier entry must not
    // stop a command once the value is good.
    bool* flag = dp_.edit.flagOf(field.rule, field.arg);
    if (flag)
        *flag = false;
    if (field.rule == FieldRule::Code)
        dp_.edit.duplicate(field.arg) = false;
    // Cleared before the rule so that callers can tell whether the rule itself asked for the
    // focus, as the frequency rule does.
    dp_.edit.focusRequest.clear();
    const bool accepted = runRuleOf(dp_, field.rule, field.arg);
    return !accepted || (flag && *flag);
}

// What the Enter key and the Exit handler do after the rule: the alert-time
// label follows the time and repeat fields, and the error flag is cleared.
void FieldEditing::afterRule(const FieldSpec& field) {
    // Refreshes the alert duration label for the alert that the field's arg names.
    if (recomputesAlertTime(field.rule))
        showAlertDuration(dp_, field.arg, 8);
    // The flag is cleared once runRule has read it, so it never carries over into the next
    // handler.
    clearFlagOf(dp_, field);
}

void FieldEditing::enterKey(std::string_view control) {
    const FieldSpec* f = fieldSpec(control);
    // Rows without a rule, such as check boxes and radio groups, have no Enter action.
    if (!f || f->rule == FieldRule::None)
        return;
    runRule(*f);
    afterRule(*f);
}

ExitOutcome FieldEditing::exit(std::string_view control) {
    const FieldSpec* f = fieldSpec(control);
    if (!f || f->rule == FieldRule::None)
        return {};
    // During a page fill a guarded Exit reports neither a rejection nor a focus return.
    if (f->exitGuarded && !pageReady(f->page))
        return {};
    const bool rejected = runRule(*f);
    afterRule(*f);
    if (rejected && refocusesOnExit(f->rule))
        dp_.edit.focusRequest = f->name;
    // focusBack holds whenever the request names this field, whether Exit set it just above or the
    // rule set it itself.
    return {rejected, dp_.edit.focusRequest == f->name};
}

void FieldEditing::mouseDown(std::string_view control, bool leftButton) {
    // Only the left button counts.
    if (!leftButton)
        return;
    const MouseDownRow* row = mouseDownRow(control);
    if (!row)
        return;
    // The row's id becomes the standard page's focus id.
    standardId_ = row->id;
    commandId_ = -1;
    if (!row->takesFailedVoltage)
        return;
    // Each set battery error among the first kVoltagesTakenByMouseDown thresholds moves the focus
    // id to that voltage and clears the error, so the highest set one wins. For example, with
    // errors at k=2 and k=5 the id ends as kFirstVoltageId+4.
    for (int k = 1; k <= kVoltagesTakenByMouseDown; ++k) {
        bool& error = dp_.edit.batteryError[static_cast<std::size_t>(k - 1)];
        if (!error)
            continue;
        standardId_ = kFirstVoltageId + k - 1;
        error = false;
    }
}

CommitResult FieldEditing::commitPendingEdit() {
    // Counted on every call, even when no field is pending.
    ++commits_;
    const int id = activePage_ == OptionPage::Address ? addressId_ : standardId_;
    const FieldSpec* f = nullptr;
    for (const FieldSpec& candidate : fieldTable())
        if (candidate.page == activePage_ && candidate.id == id)
            f = &candidate;
    if (!f || f->rule == FieldRule::None)
        return CommitResult::Proceed;

    const bool rejected = runRule(*f);
    // Unlike Exit and Enter, a commit clears the flag without refreshing the alert duration label.
    clearFlagOf(dp_, *f);
    switch (f->commitStop) {
        case CommitStop::Never:
            // The command goes ahead even when the value was rejected.
            break;
        case CommitStop::WhenRejected:
            if (rejected) {
                // The focus id is set back to the field, and the command stops.
                focusIdOf(f->page) = f->id;
                return CommitResult::Abandon;
            }
            break;
        case CommitStop::WhenRejectedRefocus:
            if (rejected) {
                // The window is asked to move the focus to the field, for example a cadence edit
                // whose value was refused.
                dp_.edit.focusRequest = f->name;
                return CommitResult::Abandon;
            }
            break;
        case CommitStop::WhenDuplicate:
            // The duplicate flag was reset by runRule, so only this run's check can stop the
            // command.
            if (dp_.edit.duplicate(f->arg))
                return CommitResult::Abandon;
            break;
    }
    return CommitResult::Proceed;
}

void FieldEditing::enterCommandButton(std::string_view button) {
    const CommandButton* b = commandButton(button);
    if (!b)
        return;
    // With both field ids at -1, a commit while a button holds the focus runs no rule.
    addressId_ = -1;
    standardId_ = -1;
    commandId_ = b->id;
    statusLine_ = b->status;
}

void FieldEditing::exitCommandButton(std::string_view button) {
    const CommandButton* b = commandButton(button);
    // Only buttons whose row sets exitClearsStatus clear the line when they lose the focus.
    if (b && b->exitClearsStatus)
        statusLine_.clear();
}

void FieldEditing::commandButtonClicked(std::string_view button) {
    const CommandButton* b = commandButton(button);
    // For buttons that set clickLeavesFocusId, the click clears the active page's field id and
    // leaves the button's id as the command focus.
    if (!b || !b->clickLeavesFocusId)
        return;
    focusIdOf(activePage_) = -1;
    commandId_ = b->id;
}

void FieldEditing::click(const std::string& control) {
    const ControlRow* row = controlRow(control);
    // Reset first so that the flag describes only this click.
    lastClickRefused_ = false;
    if (!row || row->effect == ClickEffect::Nothing)
        return;
    // A guarded row ignores the clicks that a page fill causes.
    if (row->guarded && !pageReady(row->page))
        return;

    ControlModel& c = dp_.controls;
    CodeplugImage& img = dp_.working;
    // The control model already holds the new state when the handler runs.
    const bool checked = c.checked(control);
    const int item = c.index(control);

    switch (row->effect) {
        case ClickEffect::Nothing:
            break;
        case ClickEffect::Bit:
            encodeControlRow(dp_, *row);
            break;
        case ClickEffect::CodeEnable:
            setCodeEnabled(dp_, row->arg, checked);
            // Refused when the code was switched on but its duplicate flag is still set after
            // setCodeEnabled.
            lastClickRefused_ = checked && dp_.edit.duplicate(row->arg);
            enter(control);
            break;
        case ClickEffect::LedFlashForever:
            encodeControlRow(dp_, *row);
            // The repeat setting is enabled exactly when the LED-flash-forever box is unchecked.
            dp_.setRepeatEnabled = !checked;
            break;
        case ClickEffect::BaudRate:
            // When the encoding reports false, neither the rate table nor the status line changes.
            if (!encodeControlRow(dp_, *row))
                break;
            applyRateTable(img, RateTable::A, dp_.bandGroup);
            // The baud rate group's row in the field table gives one text per radio item.
            statusLine_ = fieldSpec(control)->status[static_cast<std::size_t>(item)];
            break;
        case ClickEffect::BandOption:
            encodeControlRow(dp_, *row);
            break;
        case ClickEffect::PllPresets: {
            // The presets for the type the option now shows; the band byte
            // stays as the derivation left it.
            const std::uint8_t band = img[fm::kBandByte];
            applyPllPresets(img, dp_.synth.bandGroup, dp_.synth.subBand);
            img[fm::kBandByte] = band;
            break;
        }
        case ClickEffect::AutoStepping:
            setAutoStepping(dp_, checked);
            break;
        case ClickEffect::StepDirection:
            // Only the two directions have texts; any other index leaves the line as it was.
            if (item == 0 || item == 1)
                statusLine_ = fieldSpec(control)->status[static_cast<std::size_t>(item)];
            break;
        case ClickEffect::OutOfRangeIndicator:
            encodeControlRow(dp_, *row);
            for (const std::string& name : row->dependents)
                c.setEnabled(name, checked);
            // Running the Enter handler again keeps the focus id and the status text on this
            // control.
            enter(control);
            break;
        case ClickEffect::InvertData:
            encodeControlRow(dp_, *row);
            enter(control);
            break;
    }
}

}  // namespace halvernp::inline codeplug
