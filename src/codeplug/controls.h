#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halvernp {

enum class ControlKind {
    Edit,
    CheckBox,
    RadioGroup,
    Label,
    Button,
    GroupBox,
    MenuItem,
    ToolButton,
    Gauge
};

// One control of the main window as data: its name (also its objectName in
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
};

// The table of every control of the two option pages and of the status
// surface, in tab order within each page.
const std::vector<ControlSpec>& controlTable();
// The row of a control, or nullptr when the table has none of that name.
const ControlSpec* controlSpec(std::string_view name);

struct ControlState {
    ControlKind kind = ControlKind::Edit;
    std::string text;
    bool checked = false;
    int index = -1;
    bool enabled = true;
    bool visible = true;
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
    void setChecked(std::string_view name, bool checked);  // fires the click handler on a change
    void setIndex(std::string_view name, int index);       // fires the click handler on a change
    void setEnabled(std::string_view name, bool enabled);
    void setVisible(std::string_view name, bool visible);

    // Called with the control's name after every change of its state.
    void setObserver(std::function<void(const std::string&)> observer) {
        observer_ = std::move(observer);
    }
    const std::function<void(const std::string&)>& observer() const { return observer_; }
    // Called with the control's name when a check box or radio group changes.
    void setClickHandler(std::function<void(const std::string&)> handler) {
        clickHandler_ = std::move(handler);
    }

    // Names asked for that the table does not hold; a test keeps it empty.
    const std::set<std::string>& unknownNames() const { return unknownNames_; }
    std::vector<std::string> names() const;

  private:
    ControlState& mutableState(std::string_view name);
    void changed(const std::string& name);

    std::map<std::string, ControlState, std::less<>> states_;
    mutable std::set<std::string> unknownNames_;
    std::function<void(const std::string&)> observer_;
    std::function<void(const std::string&)> clickHandler_;
};

}  // namespace halvernp
