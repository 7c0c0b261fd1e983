#include "codeplug/controls.h"

namespace halvernp {

ControlModel::ControlModel() {
    for (const ControlSpec& spec : controlTable()) {
        ControlState s;
        s.kind = spec.kind;
        s.text = spec.text;
        s.checked = spec.checked;
        s.index = spec.index;
        s.enabled = spec.enabled;
        s.visible = spec.visible;
        states_.emplace(spec.name, std::move(s));
    }
}

const ControlState& ControlModel::state(std::string_view name) const {
    static const ControlState kNone{};
    auto it = states_.find(name);
    if (it == states_.end()) {
        unknownNames_.emplace(name);
        return kNone;
    }
    return it->second;
}

ControlState& ControlModel::mutableState(std::string_view name) {
    auto it = states_.find(name);
    if (it == states_.end()) {
        unknownNames_.emplace(name);
        it = states_.emplace(std::string(name), ControlState{}).first;
    }
    return it->second;
}

void ControlModel::changed(const std::string& name) {
    if (observer_)
        observer_(name);
}

void ControlModel::setText(std::string_view name, std::string text) {
    ControlState& s = mutableState(name);
    if (s.text == text)
        return;
    s.text = std::move(text);
    changed(std::string(name));
}

void ControlModel::setChecked(std::string_view name, bool checked) {
    ControlState& s = mutableState(name);
    if (s.checked == checked)
        return;
    s.checked = checked;
    const std::string key(name);
    changed(key);
    if (clickHandler_)
        clickHandler_(key);
}

void ControlModel::setIndex(std::string_view name, int index) {
    ControlState& s = mutableState(name);
    if (s.index == index)
        return;
    s.index = index;
    const std::string key(name);
    changed(key);
    if (clickHandler_)
        clickHandler_(key);
}

void ControlModel::setEnabled(std::string_view name, bool enabled) {
    ControlState& s = mutableState(name);
    if (s.enabled == enabled)
        return;
    s.enabled = enabled;
    changed(std::string(name));
}

void ControlModel::setVisible(std::string_view name, bool visible) {
    ControlState& s = mutableState(name);
    if (s.visible == visible)
        return;
    s.visible = visible;
    changed(std::string(name));
}

std::vector<std::string> ControlModel::names() const {
    std::vector<std::string> out;
    for (const auto& [name, state] : states_)
        out.push_back(name);
    return out;
}

}  // namespace halvernp
