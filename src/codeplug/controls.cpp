/*
 * Keeps the state of every control by name, and each model starts from a copy of a table-built
 * initial set. A setter changes one field and notifies the observers only on a real change. Check
 * box and radio index changes, and every pick, then also run the click handler of the control's
 * page, or the general handler when that page has none. Names with no state are recorded in
 * unknownNames_, and a write to such a name creates its state.
 */
#include "codeplug/controls.h"

#include <algorithm>

namespace halvernp::inline codeplug {

const ControlModel::States& ControlModel::initialStates() {
    // Built once from the table and then copied into each new model.
    static const States states = [] {
        States out;
        for (const ControlSpec& spec : controlTable()) {
            ControlState s;
            s.kind = spec.kind;
            s.text = spec.text;
            s.checked = spec.checked;
            s.index = spec.index;
            s.enabled = spec.enabled;
            s.visible = spec.visible;
            s.page = spec.page;
            // A name the main window has already keeps the main window's state.
            out.emplace(spec.name, std::move(s));
        }
        return out;
    }();
    return states;
}

ControlModel::ControlModel() : states_(initialStates()) {}

const ControlState& ControlModel::state(std::string_view name) const {
    // Returned for a name with no state, after noting the name, so reads never insert.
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
        // A write to an unknown name creates its state, so has() is true for that name afterwards.
        it = states_.emplace(std::string(name), ControlState{}).first;
    }
    return it->second;
}

void ControlModel::changed(const std::string& name) {
    // The single observer runs first, then the added ones in id order.
    if (observer_)
        observer_(name);
    for (const auto& [id, observer] : moreObservers_)
        observer(name);
}

void ControlModel::clicked(const std::string& name, int page) {
    const auto own = pageClickHandlers_.find(page);
    // A page's own handler replaces the general one rather than running beside it. An empty
    // handler runs nothing.
    const auto& handler = own != pageClickHandlers_.end() ? own->second : clickHandler_;
    if (handler)
        handler(name);
}

int ControlModel::addObserver(std::function<void(const std::string&)> observer) {
    // Ids start at 1 and only grow, so a removed id is never handed out again.
    const int id = nextObserverId_++;
    moreObservers_.emplace(id, std::move(observer));
    return id;
}

void ControlModel::removeObserver(int id) {
    moreObservers_.erase(id);
}

void ControlModel::setClickHandler(int page, std::function<void(const std::string&)> handler) {
    // An empty handler removes the page's entry, so that page's clicks go back to the general
    // handler.
    if (handler)
        pageClickHandlers_[page] = std::move(handler);
    else
        pageClickHandlers_.erase(page);
}

std::function<void(const std::string&)> ControlModel::clickHandler(int page) const {
    const auto own = pageClickHandlers_.find(page);
    // Returns only a page's own handler, never the general one.
    return own != pageClickHandlers_.end() ? own->second : nullptr;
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
    clicked(key, s.page);
}

void ControlModel::setIndex(std::string_view name, int index) {
    ControlState& s = mutableState(name);
    if (s.index == index)
        return;
    s.index = index;
    const std::string key(name);
    changed(key);
    clicked(key, s.page);
}

void ControlModel::pick(std::string_view name, int index) {
    ControlState& s = mutableState(name);
    const std::string key(name);
    // Unlike setIndex, the click handler runs even when the item is already shown. Observers hear
    // only a real change.
    if (s.index != index) {
        s.index = index;
        changed(key);
    }
    clicked(key, s.page);
}

void ControlModel::setEnabled(std::string_view name, bool enabled) {
    ControlState& s = mutableState(name);
    if (s.enabled == enabled)
        return;
    // Enabled and visible changes notify observers but fire no click handler.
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
    // Sorted because the hash map holds no order.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace halvernp::inline codeplug
