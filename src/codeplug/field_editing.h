#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug/control_rows.h"
#include "codeplug/edit_state.h"
#include "codeplug/field_handlers.h"

namespace halvernp::inline codeplug {

class DataProcess;

// The characters a key filter lets into an edit. Backspace always passes; the
// Enter key is never inserted.
enum class KeySet {
    Any,                 // the edit has no key filter
    Digits,              // "0"-"9"
    DigitsAndDot,        // "0"-"9", "."
    Binary,              // "0", "1"
    ZeroToEight,         // "0"-"8"
    DigitsAndLetters,    // "0"-"9", "A"-"Z", "a"-"z"
    DigitsLettersSpace,  // the same and " "
    DigitsDashSpace,     // "0"-"9", "-", " "
};

// Whether a failed rule stops the command that committed the pending edit.
enum class CommitStop {
    Never,
    WhenRejected,         // serial number
    WhenRejectedRefocus,  // alert cadences: the focus goes to the cadence edit
    WhenDuplicate,        // codes: the address equals another enabled code's
};

// Where the status line text of a control's Enter handler comes from.
enum class StatusSource { Fixed, ByItem, FrequencyPrompt, Unchanged };

// One control of the option pages that has an Enter handler: its focus id,
// its status text and, for edits, its key filter and rule.
struct FieldSpec {
    std::string name;
    OptionPage page = OptionPage::Address;
    int id = -1;
    StatusSource statusSource = StatusSource::Fixed;
    std::vector<std::string> status;  // Fixed: one text; ByItem: one per radio item
    KeySet keys = KeySet::Any;
    bool keysGuarded = false;  // the key filter (Enter key included) waits for the page fill
    FieldRule rule = FieldRule::None;
    int arg = 0;
    bool exitGuarded = false;  // the Exit handler waits for the page fill
    CommitStop commitStop = CommitStop::Never;
};

// Every control with an Enter handler, address page first.
const std::vector<FieldSpec>& fieldTable();
// The control's row, or nullptr.
const FieldSpec* fieldSpec(std::string_view name);

// The frequency prompt for a band: nullptr when the band has none (the status
// line is left as it is). `highSide` tells whether the sub-band bits read 6
// (high-side injection) when the address page was last filled.
const char* frequencyPrompt(int bandGroup, int subBand, bool highSide);

enum class CommitResult { Proceed, Abandon };

// The field handlers of both option pages without the window: focus ids, the
// status line, key filters, the Enter key, leaving a field, the click
// handlers and the commit of the pending edit. The window forwards its events
// here; the command line drives the same handlers as a technician would.
//
// Creating it installs the click handlers in the control model, so that a
// change of a check box or radio group by a codec or by the user runs them.
class FieldEditing : public FieldHandlers {
  public:
    explicit FieldEditing(DataProcess& dp);
    ~FieldEditing() override;
    FieldEditing(const FieldEditing&) = delete;
    FieldEditing& operator=(const FieldEditing&) = delete;

    // Focus ids: which field of each page last took the focus, and which
    // command button (1 F3 Read, 2 F4 Program, 3 F7 Save, 4 F8 Load,
    // 5 F10 Exit); -1 when none.
    int addressFocusId() const { return addressId_; }
    int standardFocusId() const { return standardId_; }
    int commandFocusId() const { return commandId_; }
    void clearFocusIds();

    // The status line lblHelp1.
    const std::string& statusLine() const override { return statusLine_; }
    void setStatusLine(std::string text) { statusLine_ = std::move(text); }

    OptionPage activePage() const { return activePage_; }
    // Refreshes the active page from the working image and resets the focus
    // state: the data-rate table, the page fill with its ready flag down, the
    // focus in the page's first field.
    void showActivePage();
    // Makes a page active and shows it (page tabs, Ctrl+A, Ctrl+S).
    void showPage(OptionPage page);
    // PgUp and PgDn: with two pages both show the other one.
    void showOtherPage();
    // The page tabs take the focus.
    void enterPageTabs() override;

    // A control takes the focus.
    void enter(std::string_view control) override;
    // Whether a typed character goes into the edit.
    bool acceptsKey(std::string_view control, char ch) const override;
    // A typed character: runs the Enter-key action for the Enter key and
    // returns whether the character is inserted.
    bool keyPress(std::string_view control, char ch) override;
    // The Enter key in an edit: its rule, without moving the focus.
    void enterKey(std::string_view control);
    // The control loses the focus: runs the edit's rule.
    ExitOutcome exit(std::string_view control) override;
    // A mouse button goes down on an edit.
    void mouseDown(std::string_view control, bool leftButton) override;

    // Commits the edit named by the focus id of the active page before a tool
    // bar or menu command runs; Abandon stops the command.
    CommitResult commitPendingEdit();
    // How many times the pending edit was committed (whether a field was
    // pending or not): a command commits it once at the most.
    std::uint64_t commits() const { return commits_; }

    // Focus handlers of the F-key buttons, and what F4 Program and F7 Save
    // leave behind after their command.
    void enterCommandButton(std::string_view button) override;
    void exitCommandButton(std::string_view button) override;
    void commandButtonClicked(std::string_view button);

    // True when the last click handler refused part of the change: a code
    // switched on while its address duplicates another enabled code keeps its
    // disabled flag.
    bool lastClickRefused() const override { return lastClickRefused_; }

  private:
    void click(const std::string& control);
    bool pageReady(OptionPage page) const;
    int& focusIdOf(OptionPage page) {
        return page == OptionPage::Address ? addressId_ : standardId_;
    }
    bool runRule(const FieldSpec& field);
    void afterRule(const FieldSpec& field);

    DataProcess& dp_;
    OptionPage activePage_ = OptionPage::Address;
    int addressId_ = -1;
    int standardId_ = -1;
    int commandId_ = -1;
    std::string statusLine_;
    bool lastClickRefused_ = false;
    std::uint64_t commits_ = 0;
};

}  // namespace halvernp::inline codeplug
