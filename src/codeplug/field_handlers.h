#pragma once

#include <string>
#include <string_view>

namespace halvernp::inline codeplug {

// What leaving a field came to.
struct ExitOutcome {
    bool rejected = false;   // the rule replaced or refused the typed value
    bool focusBack = false;  // the focus must return to the field
};

// The handlers a window's controls report to by control name: the option
// pages' (FieldEditing) or the Set editor's (SetEditing). The window forwards
// its focus, key and mouse events here; the command line drives the same
// handlers as a technician would. A click on a check box, radio group or list
// reaches them through the control model, which runs the click handler the
// handlers installed.
class FieldHandlers {
  public:
    virtual ~FieldHandlers() = default;

    // A control takes the focus.
    virtual void enter(std::string_view control) = 0;
    // The control loses the focus: runs the edit's rule.
    virtual ExitOutcome exit(std::string_view control) = 0;
    // Whether a typed character goes into the edit.
    virtual bool acceptsKey(std::string_view control, char ch) const = 0;
    // A typed character: runs the Enter-key action for the Enter key and
    // returns whether the character is inserted.
    virtual bool keyPress(std::string_view control, char ch) = 0;
    // A mouse button goes down on an edit.
    virtual void mouseDown(std::string_view /*control*/, bool /*leftButton*/) {}
    // An F-key button takes or loses the focus.
    virtual void enterCommandButton(std::string_view /*button*/) {}
    virtual void exitCommandButton(std::string_view /*button*/) {}
    // The page tabs take the focus.
    virtual void enterPageTabs() {}
    // The window's status line.
    virtual const std::string& statusLine() const = 0;
    // True when the last click handler refused part of the change.
    virtual bool lastClickRefused() const { return false; }

  protected:
    FieldHandlers() = default;
    FieldHandlers(const FieldHandlers&) = default;
    FieldHandlers& operator=(const FieldHandlers&) = default;
};

}  // namespace halvernp::inline codeplug
