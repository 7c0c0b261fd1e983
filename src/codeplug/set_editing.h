#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug/field_handlers.h"
#include "codeplug/set_control_rows.h"

namespace halvernp::inline codeplug {

class DataProcess;

// The name of a stored function code, empty when it has none.
std::string_view extendIdFunctionName(int code);

// The code letter "A" to "F" of code 1 to 6.
char codeLetter(int code);

// "setB.chkExtendID5": how the command line and the listing name a control of
// the Set editor of code 1-6.
std::string setControlKey(int code, std::string_view control);
struct SetControlKey {
    int code = 0;
    std::string control;
};
// The code and control of such a name; nothing for any other name.
std::optional<SetControlKey> parseSetControlKey(std::string_view key);

// The Set editor's controls that take a value, in tab order: the edits with a
// rule, then the controls of the rows (the voice segment list, the
// extended-ID boxes and lists).
const std::vector<std::string>& setEditorOptions();
bool isSetEditorOption(std::string_view control);

// Whether a typed character goes into an edit of the Set editor; the key
// filters need no editor.
bool setEditorAcceptsKey(std::string_view control, char ch);

// The Set editor without its window: one code's post-alert LED flash, voice
// segment and extended IDs, edited straight into the working image. The
// window forwards its events here as the main window does to FieldEditing;
// the command line drives the same handlers.
//
// Creating it installs the click handlers of the editor's boxes and lists in
// the control model (the previous ones come back when it goes, so instances
// over one model nest), so that a change of one by the user or by the fill
// runs them.
class SetEditing : public FieldHandlers {
  public:
    explicit SetEditing(DataProcess& dp);
    ~SetEditing() override;
    SetEditing(const SetEditing&) = delete;
    SetEditing& operator=(const SetEditing&) = delete;

    // A Set button: the code's set becomes current, the groups follow the
    // code's D-Alert and Voice boxes, the controls are filled from the code's
    // record (the ready flag down, so the fill stores nothing), and, as the
    // window shows, the focus goes to the Time field.
    void open(int code);
    // The window closes: the edit named by the focus id is committed. A
    // rejected value is reported by its rule and asks the focus back; the
    // editor closes all the same.
    ExitOutcome close();

    int currentSet() const;
    // "Set A" to "Set F".
    std::string caption() const;
    // 1 edtSetTime, 2 edtSetLED1Cadence, 3 edtSetLED2Cadence, 4 edtSetRepeat;
    // 0 until one of them took the focus.
    int focusId() const { return focusId_; }
    // False only while the controls are filled from the image.
    bool ready() const { return ready_; }
    // The status line lblSetHelp.
    const std::string& statusLine() const override;
    // Whether a control is shown in the editor: it and its group boxes.
    bool shown(std::string_view control) const;

    // A control takes the focus.
    void enter(std::string_view control) override;
    // Whether a typed character goes into the edit.
    bool acceptsKey(std::string_view control, char ch) const override;
    // A typed character: runs the Enter-key action for the Enter key and
    // returns whether the character is inserted.
    bool keyPress(std::string_view control, char ch) override;
    // The Enter key in an edit: its rule, without moving the focus.
    void enterKey(std::string_view control);
    // The control loses the focus: runs the edit's rule; a rejected value
    // asks the focus back.
    ExitOutcome exit(std::string_view control) override;

  private:
    void click(const std::string& control);
    void fill();
    void setStatus(std::string text);
    // The status text of a list: the function or segment it shows.
    std::optional<std::string> listStatus(std::string_view list) const;
    std::size_t recordByte(std::size_t offset) const;

    DataProcess& dp_;
    std::function<void(const std::string&)> previousClickHandler_;
    bool ready_ = true;
    int focusId_ = 0;
};

}  // namespace halvernp::inline codeplug
