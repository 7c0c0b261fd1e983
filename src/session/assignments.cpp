#include "session/assignments.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include <QString>

#include "codeplug/address_rules.h"
#include "codeplug/control_names.h"
#include "codeplug/controls.h"
#include "codeplug/pages.h"
#include "codeplug/set_editing.h"
#include "session/session.h"

namespace halvernp {

namespace {

// The factory writes the serial number, which the window shows read-only.
constexpr const char* kSettableWhileDisabled[] = {ctl::edtSerialNumber};

std::optional<int> itemIndex(const std::string& value, std::size_t items) {
    int index = -1;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, index);
    if (value.empty() || ec != std::errc() || ptr != end || index < 0 ||
        static_cast<std::size_t>(index) >= items)
        return std::nullopt;
    return index;
}

bool settable(const ControlSpec& entry) {
    switch (entry.kind) {
        case ControlKind::Edit: {
            const FieldSpec* field = fieldSpec(entry.name);
            return field && field->rule != FieldRule::None;
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioGroup: {
            const ClickSpec* click = clickSpec(entry.name);
            return click && click->effect != ClickEffect::Nothing;
        }
        default:
            return false;
    }
}

// The control an assignment names: a control of the option pages by its own
// name, or one of a code's Set editor as "setB.NAME".
struct Target {
    const ControlSpec* entry = nullptr;
    std::string control;
    int setCode = 0;  // 1-6: the Set editor of that code
};

Target targetOf(const std::string& name) {
    if (const auto key = parseSetControlKey(name))
        return {controlSpec(key->control, kSetEditorPage), key->control, key->code};
    return {controlSpec(name), name, 0};
}

// The reason a control can never be set, or nothing when it can.
std::optional<std::string> unsettable(const Target& t, const std::string& name) {
    if (!t.entry)
        return "unknown option " + name;
    if (t.setCode == 0 && t.entry->page == kSetEditorPage)
        return name + " is a control of the Set editor: name it " + setControlKey(1, name) +
               " to " + setControlKey(kCodeCount, name);
    if (t.setCode != 0 ? !isSetEditorOption(t.control) : !settable(*t.entry))
        return name + " is not an option that can be set";
    return std::nullopt;
}

// A character as the technician typed it, in quotes; one that shows
// nothing (a control character) by its code.
std::string characterName(char32_t code) {
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
        return "U+" + QString::number(static_cast<uint>(code), 16)
                          .rightJustified(4, u'0')
                          .toUpper()
                          .toStdString();
    return "\"" + QString::fromUcs4(&code, 1).toStdString() + "\"";
}

bool acceptsKey(const Session& s, const Target& t, char ch) {
    return t.setCode != 0 ? SetEditing::acceptsKey(t.control, ch)
                          : s.editing().acceptsKey(t.control, ch);
}

// The reason an assignment can never run, or nothing when it can.
std::optional<std::string> malformed(const Session& s, const Assignment& a) {
    const Target t = targetOf(a.name);
    if (auto reason = unsettable(t, a.name))
        return reason;
    const ControlSpec* entry = t.entry;
    const std::string where = a.name + "=" + a.value + ": ";
    switch (entry->kind) {
        case ControlKind::Edit:
            for (const char32_t code : QString::fromStdString(a.value).toUcs4()) {
                const char ch = static_cast<char>(code);
                if (code >= 0x20 && code < 0x7F && acceptsKey(s, t, ch))
                    continue;
                return where + "the field does not take the character " + characterName(code);
            }
            if (entry->maxLength > 0 && a.value.size() > static_cast<std::size_t>(entry->maxLength))
                return where + "the field holds at most " + std::to_string(entry->maxLength) +
                       " characters";
            return std::nullopt;
        case ControlKind::CheckBox:
            if (a.value != "on" && a.value != "off")
                return where + "a check box takes on or off";
            return std::nullopt;
        case ControlKind::RadioGroup:
        case ControlKind::DropDownList:
            if (!itemIndex(a.value, entry->items.size()))
                return where + "the item index must be 0 to " +
                       std::to_string(static_cast<long>(entry->items.size()) - 1);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// The same value in the typed and the shown form: the same decimal number
// however it is padded ("8" and "0000008", "1.3" and "1.30", "" and "0"), or
// the same text in any letter case.
std::string canonical(const std::string& text) {
    const std::size_t dot = text.find('.');
    const bool decimal = text.find_first_not_of("0123456789.") == std::string::npos &&
                         (dot == std::string::npos || text.find('.', dot + 1) == std::string::npos);
    if (!decimal) {
        std::string upper = text;
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 'a' + 'A');
        return upper;
    }
    std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
}

// Shows the page a control is on, as a technician switches tabs to reach it.
void showPageOf(Session& s, const std::string& name) {
    const FieldSpec* field = fieldSpec(name);
    const ClickSpec* click = clickSpec(name);
    const OptionPage page = field ? field->page : click->page;
    if (s.editing().activePage() != page)
        s.editing().showPage(page);
}

// Applies one checked assignment through the handlers of its window (the
// option pages or a Set editor); true when its value did not stand as typed.
template <typename Editing>
bool apply(Editing& e, ControlModel& c, const Assignment& a, const Target& t,
           const std::function<void(const std::string&)>& stored) {
    const std::string& name = t.control;
    e.enter(name);
    switch (t.entry->kind) {
        case ControlKind::Edit: {
            c.setText(name, a.value);
            if (e.exit(name).rejected)
                return true;  // the rule said why
            // A value the rule took but could only store rounded (a BEEP
            // divider, a timer in 5-second steps) did not stand as typed either.
            const std::string& shown = c.text(name);
            if (canonical(shown) == canonical(a.value))
                return false;
            if (stored)
                stored(a.name + "=" + a.value + " is stored as " + shown);
            return true;
        }
        case ControlKind::CheckBox: {
            const bool on = a.value == "on";
            if (c.checked(name) == on)
                return false;
            c.setChecked(name, on);
            if constexpr (requires { e.lastClickRefused(); })
                return e.lastClickRefused();
            return false;
        }
        case ControlKind::RadioGroup: {
            const int index = *itemIndex(a.value, t.entry->items.size());
            if (c.index(name) == index)
                return false;
            c.setIndex(name, index);
            if constexpr (requires { e.lastClickRefused(); })
                return e.lastClickRefused();
            return false;
        }
        case ControlKind::DropDownList:
            // Picking an item runs its handler even when the list shows it.
            c.pick(name, *itemIndex(a.value, t.entry->items.size()));
            return false;
        default:
            return false;
    }
}

// Why a control cannot be set when its turn comes, or nothing.
std::optional<std::string> unreachable(const ControlModel& c, const std::string& control,
                                       const std::string& name) {
    const bool alwaysSettable =
        std::find(std::begin(kSettableWhileDisabled), std::end(kSettableWhileDisabled), control) !=
        std::end(kSettableWhileDisabled);
    if (!c.enabled(control) && !alwaysSettable)
        return name + " is disabled at this point, as in the window";
    return std::nullopt;
}

struct Applied {
    bool replaced = false;
    std::optional<std::string> error;
};

// A control of the option pages: its page is shown and it is set.
Applied applyOnPage(Session& s, const Assignment& a, const Target& t,
                    const std::function<void(const std::string&)>& stored) {
    showPageOf(s, t.control);
    if (auto error = unreachable(s.data().controls, t.control, a.name))
        return {false, error};
    return {apply(s.editing(), s.data().controls, a, t, stored), std::nullopt};
}

// A control of a Set editor, as the technician sets it: the code's Set
// button on the address page opens the editor, the value is typed or picked,
// and the editor is closed, which commits the edit last entered.
Applied applyInSet(Session& s, SetEditing& set, const Assignment& a, const Target& t,
                   const std::function<void(const std::string&)>& stored) {
    ControlModel& c = s.data().controls;
    const std::string button = ctl::btnSet + std::to_string(t.setCode);
    if (s.editing().activePage() != OptionPage::Address)
        s.editing().showPage(OptionPage::Address);
    if (auto error = unreachable(c, button, a.name + ": " + button))
        return {false, error};
    s.editing().enter(button);
    set.open(t.setCode);
    std::optional<std::string> error;
    if (!set.shown(t.control))
        error =
            a.name + ": " + set.caption() + " does not show " + t.control + ", as in the window";
    else
        error = unreachable(c, t.control, a.name);
    bool replaced = false;
    if (!error) {
        // The editor opens with the focus in the Time field; going to
        // another control leaves it, which runs its rule.
        if (t.control != ctl::edtSetTime)
            replaced = set.exit(ctl::edtSetTime).rejected;
        replaced = apply(set, c, a, t, stored) || replaced;
    }
    return {set.close().rejected || replaced, error};
}

}  // namespace

std::optional<Assignment> parseAssignment(const std::string& text) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return std::nullopt;
    return Assignment{text.substr(0, eq), text.substr(eq + 1)};
}

AssignmentResult applyAssignments(Session& session, const std::vector<Assignment>& assignments,
                                  const std::function<void(const std::string&)>& stored) {
    for (const Assignment& a : assignments)
        if (auto reason = malformed(session, a))
            return {AssignmentStatus::Unusable, *reason};

    SetEditing set(session.data());
    bool replaced = false;
    for (const Assignment& a : assignments) {
        const Target t = targetOf(a.name);
        const Applied applied = t.setCode != 0 ? applyInSet(session, set, a, t, stored)
                                               : applyOnPage(session, a, t, stored);
        if (applied.error)
            return {AssignmentStatus::Unusable, *applied.error};
        replaced = applied.replaced || replaced;
    }
    return {replaced ? AssignmentStatus::Replaced : AssignmentStatus::AsTyped, {}};
}

}  // namespace halvernp
