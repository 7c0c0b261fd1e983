#include "session/assignments.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "codeplug/control_names.h"
#include "codeplug/controls.h"
#include "codeplug/pages.h"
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

// The reason an assignment can never run, or nothing when it can.
std::optional<std::string> malformed(const Session& s, const Assignment& a) {
    const ControlSpec* entry = controlSpec(a.name);
    if (!entry)
        return "unknown option " + a.name;
    if (!settable(*entry))
        return a.name + " is not an option that can be set";
    const std::string where = a.name + "=" + a.value + ": ";
    switch (entry->kind) {
        case ControlKind::Edit:
            for (char ch : a.value) {
                const auto code = static_cast<unsigned char>(ch);
                if (code < 0x20 || code == 0x7F || !s.editing().acceptsKey(a.name, ch))
                    return where + "the field does not take the character \"" + std::string(1, ch) +
                           "\"";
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

// Applies one checked assignment; true when its value did not stand as typed.
bool apply(Session& s, const Assignment& a, const ControlSpec& entry,
           const std::function<void(const std::string&)>& stored) {
    ControlModel& c = s.data().controls;
    s.editing().enter(a.name);
    switch (entry.kind) {
        case ControlKind::Edit: {
            c.setText(a.name, a.value);
            if (s.editing().exit(a.name).rejected)
                return true;  // the rule said why
            // A value the rule took but could only store rounded (a BEEP
            // divider, a timer in 5-second steps) did not stand as typed either.
            const std::string& shown = c.text(a.name);
            if (canonical(shown) == canonical(a.value))
                return false;
            if (stored)
                stored(a.name + "=" + a.value + " is stored as " + shown);
            return true;
        }
        case ControlKind::CheckBox: {
            const bool on = a.value == "on";
            if (c.checked(a.name) == on)
                return false;
            c.setChecked(a.name, on);
            return s.editing().lastClickRefused();
        }
        case ControlKind::RadioGroup: {
            const int index = *itemIndex(a.value, entry.items.size());
            if (c.index(a.name) == index)
                return false;
            c.setIndex(a.name, index);
            return s.editing().lastClickRefused();
        }
        default:
            return false;
    }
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

    bool replaced = false;
    for (const Assignment& a : assignments) {
        const ControlSpec& entry = *controlSpec(a.name);
        showPageOf(session, a.name);
        const bool alwaysSettable =
            std::find(std::begin(kSettableWhileDisabled), std::end(kSettableWhileDisabled),
                      a.name) != std::end(kSettableWhileDisabled);
        if (!session.data().controls.enabled(a.name) && !alwaysSettable)
            return {AssignmentStatus::Unusable,
                    a.name + " is disabled at this point, as in the window"};
        replaced = apply(session, a, entry, stored) || replaced;
    }
    return {replaced ? AssignmentStatus::Replaced : AssignmentStatus::AsTyped, {}};
}

}  // namespace halvernp
