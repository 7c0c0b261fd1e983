#include "session/assignments.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <map>

#include <QString>

#include "codeplug/address_rules.h"
#include "codeplug/control_names.h"
#include "codeplug/controls.h"
#include "codeplug/field_handlers.h"
#include "codeplug/pages.h"
#include "codeplug/set_editing.h"
#include "session/session.h"

namespace halvernp::inline session {

namespace {

// The factory writes the serial number, which the window shows read-only.
constexpr const char* kSettableWhileDisabled[] = {ctl::edtSerialNumber};

// Whether a list of control names holds the name.
template <class Names>
bool names(const Names& list, const std::string& name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

std::optional<int> itemIndex(const std::string& value, std::size_t items) {
    int index = -1;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, index);
    if (value.empty() || ec != std::errc() || ptr != end || index < 0 ||
        static_cast<std::size_t>(index) >= items)
        return std::nullopt;
    return index;
}

// The control an assignment names: a control of the option pages by its own
// name, or one of a code's Set editor as "setB.NAME". Looked up once: the
// control's row in the window, and for the option pages the row of its rule
// (an edit) or of its click (a check box or radio group).
struct Target {
    const ControlSpec* entry = nullptr;
    std::string control;
    int setCode = 0;                    // 1-6: the Set editor of that code
    const FieldSpec* field = nullptr;   // an option page's edit with its rule
    const ControlRow* click = nullptr;  // an option page's check box or radio group

    // An option page's control that the technician sets: an edit with a rule,
    // or a check box or radio group with a click handler.
    bool settable() const {
        return (field && entry->kind == ControlKind::Edit && field->rule != FieldRule::None) ||
               (click && click->effect != ClickEffect::Nothing);
    }
    OptionPage page() const { return field ? field->page : click->page; }
};

Target targetOf(const std::string& name) {
    if (const auto key = parseSetControlKey(name))
        return {controlSpec(key->control, kSetEditorPage), key->control, key->code};
    return {controlSpec(name), name, 0, fieldSpec(name), controlRow(name)};
}

// The reason a control can never be set, or nothing when it can.
std::optional<std::string> unsettable(const Target& t, const std::string& name) {
    if (!t.entry)
        return "unknown option " + name;
    if (t.setCode == 0 && t.entry->page == kSetEditorPage)
        return name + " is a control of the Set editor: name it " + setControlKey(1, name) +
               " to " + setControlKey(kCodeCount, name);
    if (t.setCode != 0 ? !isSetEditorOption(t.control) : !t.settable())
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
    return t.setCode != 0 ? setEditorAcceptsKey(t.control, ch)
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
void showPageOf(Session& s, const Target& t) {
    if (s.editing().activePage() != t.page())
        s.editing().showPage(t.page());
}

// Applies one checked assignment through the handlers of its window (the
// option pages or a Set editor); true when its value did not stand as typed.
bool apply(FieldHandlers& e, ControlModel& c, const Assignment& a, const Target& t,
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
            return e.lastClickRefused();
        }
        case ControlKind::RadioGroup: {
            const int index = *itemIndex(a.value, t.entry->items.size());
            if (c.index(name) == index)
                return false;
            c.setIndex(name, index);
            return e.lastClickRefused();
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
    if (!c.enabled(control) && !names(kSettableWhileDisabled, control))
        return name + " is disabled at this point, as in the window";
    return std::nullopt;
}

struct Applied {
    bool replaced = false;
    std::optional<std::string> error;
    // The field keeps the focus with a value it cannot store: the technician
    // can go no further in the window.
    bool held = false;
};

// A control of the option pages: its page is shown and it is set.
Applied applyOnPage(Session& s, const Assignment& a, const Target& t,
                    const std::function<void(const std::string&)>& stored) {
    showPageOf(s, t);
    if (auto error = unreachable(s.data().controls, t.control, a.name))
        return {false, error};
    const bool replaced = apply(s.editing(), s.data().controls, a, t, stored);
    // An address that duplicates another enabled code's is not stored, and the
    // window keeps the focus in its field until it is changed. (The rule
    // clears the flag before it runs.)
    const bool held = t.field && t.field->rule == FieldRule::Code &&
                      s.data().edit.codeDuplicate[static_cast<std::size_t>(t.field->arg - 1)];
    return {replaced, std::nullopt, held};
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

namespace {

// One assignment through the handlers of its window.
Applied applyOne(Session& s, SetEditing& set, const Assignment& a,
                 const std::function<void(const std::string&)>& stored) {
    const Target t = targetOf(a.name);
    return t.setCode != 0 ? applyInSet(s, set, a, t, stored) : applyOnPage(s, a, t, stored);
}

}  // namespace

AssignmentResult applyAssignments(Session& session, const std::vector<Assignment>& assignments,
                                  const std::function<void(const std::string&)>& stored) {
    for (const Assignment& a : assignments)
        if (auto reason = malformed(session, a))
            return {AssignmentStatus::Unusable, *reason};

    SetEditing set(session.data());
    bool replaced = false;
    for (const Assignment& a : assignments) {
        const Applied applied = applyOne(session, set, a, stored);
        if (applied.error)
            return {AssignmentStatus::Unusable, *applied.error};
        replaced = applied.replaced || replaced;
        if (applied.held)
            break;
    }
    return {replaced ? AssignmentStatus::Replaced : AssignmentStatus::AsTyped, {}};
}

namespace {

// A control's state as an assignment names it: "on" or "off", the item
// index, the text.
std::string valueOf(const ControlState& state) {
    switch (state.kind) {
        case ControlKind::CheckBox:
            return state.checked ? "on" : "off";
        case ControlKind::RadioGroup:
        case ControlKind::DropDownList:
            return std::to_string(state.index);
        default:
            return state.text;
    }
}

// What the codeplug shows in a control now: the page's control as last
// filled, or a Set editor's control as the editor shows it when opened (the
// editor is opened on its own, so that no rule runs).
std::string shownValue(Session& s, const Target& t) {
    if (t.setCode == 0)
        return valueOf(s.data().controls.state(t.control));
    SetEditing look(s.data());
    look.open(t.setCode);
    return valueOf(s.data().controls.state(t.control));
}

// The value stands as it is: the same text as an edit takes it (padding
// aside), the same state otherwise.
bool sameValue(const Target& t, const std::string& shown, const std::string& value) {
    return t.entry->kind == ControlKind::Edit ? canonical(shown) == canonical(value)
                                              : shown == value;
}

// The window's order: the controls of the address page, of the standard page
// and then of the Set editors of codes A to F, each in its tab order.
std::size_t windowOrder(const Target& t) {
    const std::vector<ControlSpec>& table = controlTable();
    const auto row = static_cast<std::size_t>(t.entry - table.data());
    return row + table.size() * static_cast<std::size_t>(t.setCode);
}

// A control that closes others: while it does not hold `open`, the controls
// it governs cannot be set.
struct Gate {
    std::string name;
    bool open;
    std::function<bool(const Target&)> governs;
};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::vector<Gate> gates() {
    std::vector<Gate> out;
    out.push_back({ctl::chkLEDFlashforever, false, [](const Target& t) {
                       return t.setCode != 0 && t.control == ctl::edtSetRepeat;
                   }});
    for (int code = 1; code <= kCodeCount; ++code) {
        const CodeControls& cc = codeControls(code);
        out.push_back({cc.enableBox, true, [code, &cc](const Target& t) {
                           return t.setCode == code || (t.setCode == 0 && names(cc.row, t.control));
                       }});
        out.push_back({ctl::chkDefaultAlert + std::to_string(code), false, [code](const Target& t) {
                           return t.setCode == code &&
                                  (startsWith(t.control, ctl::chkExtendID) ||
                                   startsWith(t.control, ctl::cboExtendIDfunction));
                       }});
    }
    const ControlRow& indicator = *controlRow(ctl::chkOutofRangeIndicator);
    out.push_back({indicator.name, true, [&indicator](const Target& t) {
                       return t.setCode == 0 && names(indicator.dependents, t.control);
                   }});
    for (int code = 1; code <= kCodeCount; ++code)
        for (const SetControlRow& row : setControlRows())
            if (!row.dependents.empty())
                out.push_back({setControlKey(code, row.name), true, [code, &row](const Target& t) {
                                   return t.setCode == code && names(row.dependents, t.control);
                               }});
    std::stable_sort(out.begin(), out.end(), [](const Gate& a, const Gate& b) {
        return windowOrder(targetOf(a.name)) < windowOrder(targetOf(b.name));
    });
    return out;
}

std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    return text.substr(0, kBom.size()) == kBom ? text.substr(kBom.size()) : text;
}

// One value of the import with what the codeplug showed before it.
struct Planned {
    Assignment value;
    Target target;
    bool differs = false;
};

}  // namespace

AssignmentResult importAssignments(Session& session, const std::vector<Assignment>& values,
                                   const std::function<void(const std::string&)>& stored) {
    // Every control of both pages is to be compared as the window shows it.
    bool standardPage = false;
    std::vector<Planned> plan;
    for (const Assignment& a : values) {
        const Target t = targetOf(a.name);
        if (!t.entry)
            return {AssignmentStatus::Unusable, "unknown option " + a.name};
        if (unsettable(t, a.name))
            continue;
        standardPage = standardPage || (t.setCode == 0 && t.entry->page == 1);
        plan.push_back({a, t, false});
    }
    FieldEditing& e = session.editing();
    if (standardPage && e.activePage() == OptionPage::Address) {
        e.showPage(OptionPage::Standard);
        e.showPage(OptionPage::Address);
    }
    std::stable_sort(plan.begin(), plan.end(), [](const Planned& a, const Planned& b) {
        return windowOrder(a.target) < windowOrder(b.target);
    });
    for (Planned& p : plan) {
        p.differs = !sameValue(p.target, shownValue(session, p.target), p.value.value);
        if (!p.differs)
            continue;
        if (auto reason = malformed(session, p.value))
            return {AssignmentStatus::Unusable, *reason};
    }

    // A closing control must open when anything it governs must change or
    // open in turn: the innermost are decided first.
    const std::vector<Gate> all = gates();
    std::vector<bool> mustOpen(all.size(), false);
    std::map<std::string, std::string> finalOf;
    for (std::size_t g = all.size(); g-- > 0;) {
        const Target gt = targetOf(all[g].name);
        const std::string now = shownValue(session, gt);
        finalOf[all[g].name] = now;
        bool touched = false;
        for (const Planned& p : plan) {
            if (p.value.name == all[g].name)
                finalOf[all[g].name] = p.value.value;
            touched = touched || (p.differs && all[g].governs(p.target));
        }
        for (std::size_t h = g + 1; h < all.size(); ++h)
            touched = touched || (mustOpen[h] && all[g].governs(targetOf(all[h].name)));
        mustOpen[g] = touched && now != (all[g].open ? "on" : "off");
    }

    SetEditing set(session.data());
    bool replaced = false;
    bool held = false;
    auto step = [&](const Assignment& a) -> std::optional<std::string> {
        const Applied applied = applyOne(session, set, a, stored);
        replaced = applied.replaced || replaced;
        held = applied.held;
        return applied.error;
    };
    auto isGate = [&](const std::string& name) {
        return std::any_of(all.begin(), all.end(), [&](const Gate& g) { return g.name == name; });
    };
    for (std::size_t g = 0; g < all.size(); ++g)
        if (mustOpen[g])
            if (auto error = step({all[g].name, all[g].open ? "on" : "off"}))
                return {AssignmentStatus::Unusable, *error};
    for (const Planned& p : plan) {
        if (isGate(p.value.name) ||
            sameValue(p.target, shownValue(session, p.target), p.value.value))
            continue;
        if (auto error = step(p.value))
            return {AssignmentStatus::Unusable, *error};
        if (held)
            return {AssignmentStatus::Replaced, {}};
    }
    for (std::size_t g = all.size(); g-- > 0;) {
        const Target gt = targetOf(all[g].name);
        if (shownValue(session, gt) == finalOf[all[g].name])
            continue;
        if (auto error = step({all[g].name, finalOf[all[g].name]}))
            return {AssignmentStatus::Unusable, *error};
    }
    return {replaced ? AssignmentStatus::Replaced : AssignmentStatus::AsTyped, {}};
}

std::vector<std::string> shownDisagreements(Session& session,
                                            const std::vector<Assignment>& values) {
    FieldEditing& e = session.editing();
    const OptionPage active = e.activePage();
    e.showPage(active == OptionPage::Address ? OptionPage::Standard : OptionPage::Address);
    e.showPage(active);
    std::vector<std::string> out;
    for (const Assignment& a : values) {
        const Target t = targetOf(a.name);
        if (!t.entry || !unsettable(t, a.name))
            continue;
        const std::string shown = shownValue(session, t);
        if (shown != a.value)
            out.push_back(a.name + ": the JSON says \"" + a.value + "\", the codeplug shows \"" +
                          shown + "\"");
    }
    return out;
}

std::optional<std::size_t> windowOrderOf(const std::string& name) {
    const Target t = targetOf(name);
    if (!t.entry)
        return std::nullopt;
    return windowOrder(t);
}

bool looksLikeCodeplugJson(std::string_view text) {
    text = withoutByteOrderMark(text);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

std::optional<std::vector<Assignment>> parseCodeplugJson(std::string_view text,
                                                         std::string& error) {
    // An editor on Windows may put a byte order mark before the text.
    text = withoutByteOrderMark(text);
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        error = "not JSON: " + parsed.errorString().toStdString() + " at byte " +
                std::to_string(parsed.offset);
        return std::nullopt;
    }
    if (!doc.isObject()) {
        error = "the JSON is not one object of names and values";
        return std::nullopt;
    }
    const QJsonObject object = doc.object();
    std::vector<Assignment> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string name = it.key().toStdString();
        const Target t = targetOf(name);
        if (!t.entry) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        const QJsonValue v = it.value();
        switch (t.entry->kind) {
            case ControlKind::CheckBox:
                if (!v.isBool()) {
                    error = name + ": a check box takes true or false";
                    return std::nullopt;
                }
                out.push_back({name, v.toBool() ? "on" : "off"});
                break;
            case ControlKind::RadioGroup:
            case ControlKind::DropDownList: {
                const double d = v.toDouble(0.5);
                if (!v.isDouble() || std::floor(d) != d || std::fabs(d) > 1e6) {
                    error = name + ": an item index is a whole number";
                    return std::nullopt;
                }
                out.push_back({name, std::to_string(static_cast<long>(d))});
                break;
            }
            default:
                if (!v.isString()) {
                    error = name + ": the value is a text in quotes";
                    return std::nullopt;
                }
                out.push_back({name, v.toString().toStdString()});
        }
    }
    return out;
}

}  // namespace halvernp::inline session
