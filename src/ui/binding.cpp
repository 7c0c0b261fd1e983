#include "ui/binding.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <QValidator>
#include <memory>

#include "codeplug/dataprocess.h"
#include "codeplug/field_editing.h"
#include "ui/control_widgets.h"

namespace halvernp::ui {

namespace {

constexpr char kEnterKey = 13;
// A character outside ASCII is taken as DEL, which no key set holds: only an
// edit without a key filter takes it.
constexpr char kOutsideAscii = 127;

char asKeyChar(QChar ch) {
    return ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : kOutsideAscii;
}

// Keeps pasted text to the characters the field's key filter lets in, as if
// each had been typed; upper-case edits take capitals. Text the model sets is
// taken as it is.
class FieldValidator : public QValidator {
  public:
    FieldValidator(const FieldEditing& editing, std::string name, bool upperCase,
                   std::shared_ptr<const bool> syncing, QObject* parent)
        : QValidator(parent),
          editing_(editing),
          name_(std::move(name)),
          upperCase_(upperCase),
          syncing_(std::move(syncing)) {}

    State validate(QString& input, int& pos) const override {
        if (*syncing_)
            return Acceptable;
        QString kept;
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            if (!editing_.acceptsKey(name_, asKeyChar(input[i])))
                continue;
            kept += upperCase_ ? input[i].toUpper() : input[i];
            if (i < pos)
                ++keptBeforeCursor;
        }
        input = kept;
        pos = keptBeforeCursor;
        return Acceptable;
    }

  private:
    const FieldEditing& editing_;
    std::string name_;
    bool upperCase_;
    // The binding's flag; the edit may outlive the binding.
    std::shared_ptr<const bool> syncing_;
};

// Focus moves that the field handlers do not see: another window (a message
// box) or a menu taking the keyboard and giving it back.
bool seenByHandlers(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

void applyEnabledVisible(QWidget* widget, const ControlState& state) {
    widget->setEnabled(state.enabled);
    widget->setVisible(state.visible);
}

}  // namespace

ControlBinding::ControlBinding(DataProcess& dp, FieldEditing& editing, QObject* parent)
    : QObject(parent), dp_(dp), editing_(editing) {
    observeModel();
}

ControlBinding::~ControlBinding() {
    dp_.controls.setObserver(nullptr);
}

void ControlBinding::observeModel() {
    dp_.controls.setObserver([this](const std::string& name) {
        // A transaction's worker sends copies of its changes instead.
        if (QThread::currentThread() == thread())
            apply(name, dp_.controls.state(name));
    });
}

void ControlBinding::watch(QWidget* widget, std::string name, Role role) {
    watched_[widget] = {std::move(name), role};
    widget->installEventFilter(this);
}

void ControlBinding::bindControl(const std::string& name, QWidget* widget) {
    widgets_[name] = widget;
    if (auto* group = qobject_cast<RadioGroupBox*>(widget)) {
        for (int i = 0; i < group->count(); ++i)
            watch(group->item(i), name, Role::Field);
    } else {
        watch(widget, name, Role::Field);
    }
    connectInput(name, widget);
}

void ControlBinding::bindCommandButton(const std::string& name, QWidget* button) {
    watch(button, name, Role::CommandButton);
}

void ControlBinding::bindPageTabs(QWidget* tabBar) {
    watch(tabBar, "PCAll", Role::PageTabs);
}

QWidget* ControlBinding::widget(const std::string& name) const {
    auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : it->second.data();
}

void ControlBinding::connectInput(const std::string& name, QWidget* widget) {
    ControlModel& model = dp_.controls;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const ControlSpec* spec = controlSpec(name);
        edit->setValidator(
            new FieldValidator(editing_, name, spec && spec->upperCase, syncing_, edit));
        connect(edit, &QLineEdit::textEdited, this,
                [&model, name](const QString& text) { model.setText(name, text.toStdString()); });
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        connect(box, &QCheckBox::clicked, this, [this, &model, name](bool checked) {
            model.setChecked(name, checked);
            afterEvent();
        });
    } else if (auto* group = qobject_cast<RadioGroupBox*>(widget)) {
        connect(group, &RadioGroupBox::itemClicked, this, [this, &model, name](int index) {
            model.setIndex(name, index);
            afterEvent();
        });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        connect(button, &QPushButton::clicked, this,
                [this, name] { emit buttonClicked(toQString(name)); });
    }
}

void ControlBinding::syncAll() {
    for (const auto& [name, widget] : widgets_)
        apply(name, dp_.controls.state(name));
    for (const std::string& name : dp_.controls.names())
        if (!widgets_.contains(name) && otherControl_)
            otherControl_(name);
}

void ControlBinding::apply(const std::string& name, const ControlState& state) {
    QWidget* w = widget(name);
    if (!w) {
        if (otherControl_)
            otherControl_(name);
        return;
    }
    const QSignalBlocker blocker(w);
    *syncing_ = true;
    const QString text = toQString(state.text);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setChecked(state.checked);
    } else if (auto* group = qobject_cast<RadioGroupBox*>(w)) {
        group->setIndex(state.index);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* gauge = qobject_cast<QProgressBar*>(w)) {
        gauge->setValue(text.toInt());
    }
    *syncing_ = false;
    applyEnabledVisible(w, state);
}

void ControlBinding::afterEvent() {
    if (statusLabel_)
        statusLabel_->setText(toQString(editing_.statusLine()));
    if (dp_.focusRequest.empty())
        return;
    pendingFocus_ = toQString(dp_.focusRequest);
    dp_.focusRequest.clear();
    QTimer::singleShot(0, this, &ControlBinding::giveFocus);
}

void ControlBinding::giveFocus() {
    const std::string name = pendingFocus_.toStdString();
    pendingFocus_.clear();
    QWidget* target = widget(name);
    if (auto* group = qobject_cast<RadioGroupBox*>(target))
        target = group->item(std::max(group->index(), 0));
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

void ControlBinding::focusIn(const Watched& w) {
    switch (w.role) {
        case Role::Field:
            editing_.enter(w.name);
            break;
        case Role::CommandButton:
            editing_.enterCommandButton(w.name);
            break;
        case Role::PageTabs:
            editing_.enterPageTabs();
            break;
    }
    emit focusEntered(toQString(w.name));
    afterEvent();
}

void ControlBinding::focusOut(const Watched& w) {
    if (w.role == Role::Field)
        editing_.exit(w.name);
    else if (w.role == Role::CommandButton)
        editing_.exitCommandButton(w.name);
    emit focusLeft(toQString(w.name));
    afterEvent();
}

bool ControlBinding::keyPress(const Watched& w, QObject* target, QEvent* event) {
    if (w.role != Role::Field || !qobject_cast<QLineEdit*>(target))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        editing_.keyPress(w.name, kEnterKey);
        afterEvent();
        return true;
    }
    // The key filters see typed characters only; editing keys, and keys
    // with Ctrl or Alt, go to the edit as they are.
    const QString text = key->text();
    if (text.size() != 1 || !text[0].isPrint() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const bool inserted = editing_.keyPress(w.name, asKeyChar(text[0]));
    afterEvent();
    return !inserted;
}

bool ControlBinding::isWindowShortcut(QEvent* event) const {
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    return windowKeys_.contains(pressed);
}

bool ControlBinding::eventFilter(QObject* watched, QEvent* event) {
    auto it = watched_.find(watched);
    if (it == watched_.end())
        return false;
    const Watched& w = it->second;
    switch (event->type()) {
        case QEvent::FocusIn:
            if (!suspended_ && seenByHandlers(static_cast<QFocusEvent*>(event)->reason()))
                focusIn(w);
            break;
        case QEvent::FocusOut:
            if (!suspended_ && seenByHandlers(static_cast<QFocusEvent*>(event)->reason()))
                focusOut(w);
            break;
        case QEvent::KeyPress:
            return keyPress(w, watched, event);
        case QEvent::ShortcutOverride:
            // The edit must not keep a key that is a window command.
            return isWindowShortcut(event);
        case QEvent::MouseButtonPress:
            if (w.role == Role::Field && qobject_cast<QLineEdit*>(watched)) {
                editing_.mouseDown(w.name,
                                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton);
                afterEvent();
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace halvernp::ui
