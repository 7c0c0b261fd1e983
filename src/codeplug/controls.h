#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halvernp::inline codeplug {

enum class ControlKind {
    Edit,
    CheckBox,
    RadioGroup,
    Label,
    Button,
    GroupBox,
    MenuItem,
    ToolButton,
    Gauge,
    DropDownList,  // a list the technician picks one item from (the items of its row)
    Memo,          // a multi-line text
};

// The page number of the Set editor's controls.
inline constexpr int kSetEditorPage = 2;

// One control of the main window or the Set editor as data: its name (also its objectName in
// the window), kind, caption, radio items, character limit and the state it
// has once the window is created.
struct ControlSpec {
    std::string name;
    ControlKind kind;
    std::string caption;
    std::vector<std::string> items;
    int maxLength = 0;
    std::string text;
    bool enabled = true;
    bool visible = true;
    int page = -1;      // 0 address page, 1 standard page, 2 Set editor, -1 window
    std::string group;  // enclosing group box, if any
    int index = -1;     // radio group item selected at start-up
    bool checked = false;
    bool upperCase = false;
    bool readOnly = false;
    // An edit that shows each character as this one (the pager password); 0
    // for one that shows its text.
    char mask = 0;
};

// The table of every control of the two option pages, of the status surface
// and of the Set editor, in tab order within each page.
const std::vector<ControlSpec>& controlTable();
// The row of a control, or nullptr when the table has none of that name. A
// name that the main window and the Set editor both use (the editor's fixed
// labels Label1 to Label8) gives the main window's row; the model holds the
// state of that row only.
const ControlSpec* controlSpec(std::string_view name);
// The row of a control on one page (2: the Set editor), or nullptr.
const ControlSpec* controlSpec(std::string_view name, int page);

struct ControlState {
    ControlKind kind = ControlKind::Edit;
    std::string text;
    bool checked = false;
    int index = -1;
    bool enabled = true;
    bool visible = true;
    int page = -1;  // the page of the control's row
};

// The values of the window's controls without the window: the codecs fill it,
// the rules read and rewrite it, the window mirrors it and the command line
// prints it. As in the window toolkit, a change of a check box or a radio
// group by the program fires that control's click handler.
class ControlModel {
  public:
    ControlModel();

    bool has(std::string_view name) const { return states_.find(name) != states_.end(); }
    const ControlState& state(std::string_view name) const;

    const std::string& text(std::string_view name) const { return state(name).text; }
    bool checked(std::string_view name) const { return state(name).checked; }
    int index(std::string_view name) const { return state(name).index; }
    bool enabled(std::string_view name) const { return state(name).enabled; }
    bool visible(std::string_view name) const { return state(name).visible; }

    void setText(std::string_view name, std::string text);
    // The technician typed into an edit: its new text. Counted, so that a
    // change not yet in the image is known before it is lost.
    void typeText(std::string_view name, std::string text) {
        ++typedEdits_;
        setText(name, std::move(text));
    }
    std::uint64_t typedEdits() const { return typedEdits_; }
    void setChecked(std::string_view name, bool checked);  // fires the click handler on a change
    void setIndex(std::string_view name, int index);       // fires the click handler on a change
    // The technician picks an item of a list: the list shows it and its click
    // handler runs, also when the item was shown already.
    void pick(std::string_view name, int index);
    void setEnabled(std::string_view name, bool enabled);
    void setVisible(std::string_view name, bool visible);

    // Called with the control's name after every change of its state.
    void setObserver(std::function<void(const std::string&)> observer) {
        observer_ = std::move(observer);
    }
    const std::function<void(const std::string&)>& observer() const { return observer_; }
    // Further observers beside that one (a dialog's widgets); the number
    // returned removes it again.
    int addObserver(std::function<void(const std::string&)> observer);
    void removeObserver(int id);
    // Called with the control's name when a check box, radio group or list
    // changes; the handler of a page, when it has one, takes the changes of
    // that page's controls instead.
    void setClickHandler(std::function<void(const std::string&)> handler) {
        clickHandler_ = std::move(handler);
    }
    void setClickHandler(int page, std::function<void(const std::string&)> handler);
    std::function<void(const std::string&)> clickHandler(int page) const;

    // Names asked for that the table does not hold; a test keeps it empty.
    const std::set<std::string>& unknownNames() const { return unknownNames_; }
    std::vector<std::string> names() const;

  private:
    ControlState& mutableState(std::string_view name);
    void changed(const std::string& name);
    void clicked(const std::string& name, int page);

    // Looked up by name on every change of every field: hashed, and found by a
    // string_view without building a string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept {
            return std::hash<std::string_view>{}(name);
        }
    };
    using States = std::unordered_map<std::string, ControlState, NameHash, std::equal_to<>>;
    static const States& initialStates();

    States states_;
    std::uint64_t typedEdits_ = 0;
    mutable std::set<std::string> unknownNames_;
    std::function<void(const std::string&)> observer_;
    std::function<void(const std::string&)> clickHandler_;
    std::map<int, std::function<void(const std::string&)>> pageClickHandlers_;
    std::map<int, std::function<void(const std::string&)>> moreObservers_;
    int nextObserverId_ = 1;
};

}  // namespace halvernp::inline codeplug
