/*
 * Ties a window's widgets to the control model and its field handlers by control name. Model
 * changes arrive through an observer, and apply() writes each state into its widget with the
 * widget's signals blocked and syncing_ set. User input flows back through connectInput's signal
 * lambdas and through eventFilter, which turns focus, key and mouse events of watched widgets into
 * handler calls. Each handler call ends in afterEvent, which refreshes the status label and defers
 * any focus the model asked for until the current event has finished. keyFilter_ and syncing_ are
 * shared with line-edit validators that may outlive the binding.
 */
#include "ui/binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <QValidator>
#include <memory>

#include "codeplug/dataprocess.h"
#include "ui/control_widgets.h"
#include "ui/text_fit.h"

namespace halvernp::ui {

namespace {

// ASCII carriage return, handed to the handlers for both Return and Enter.
constexpr char kEnterKey = 13;
// A character outside ASCII is taken as DEL, which no key set holds: only an
// edit without a key filter takes it.
constexpr char kOutsideAscii = 127;

char asKeyChar(QChar ch) {
    // For example, 'a' (97) passes as itself, while 'é' (233) becomes 127.
    return ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : kOutsideAscii;
}

// Keeps pasted text to the characters the field's key filter lets in, as if
// each had been typed; upper-case edits take capitals. Text the model sets is
// taken as it is.
class FieldValidator : public QValidator {
  public:
    FieldValidator(std::shared_ptr<const FieldHandlers*> handlers, std::string name, bool upperCase,
                   std::shared_ptr<const bool> syncing, QObject* parent)
        : QValidator(parent),
          handlers_(std::move(handlers)),
          name_(std::move(name)),
          upperCase_(upperCase),
          syncing_(std::move(syncing)) {}

    // The validator only removes characters and always answers Acceptable. With input "a1b", the
    // cursor at 3 and '1' refused, the text becomes "ab" with the cursor at 2. When the model is
    // writing the text, or the binding has gone, the text is left untouched.
    State validate(QString& input, int& pos) const override {
        const FieldHandlers* handlers = *handlers_;
        if (*syncing_ || !handlers)
            return Acceptable;
        QString kept;
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            if (!handlers->acceptsKey(name_, asKeyChar(input[i])))
                continue;
            kept += upperCase_ ? input[i].toUpper() : input[i];
            // Only kept characters before the cursor count, so the cursor stays just after the
            // same typed character.
            if (i < pos)
                ++keptBeforeCursor;
        }
        input = kept;
        pos = keptBeforeCursor;
        return Acceptable;
    }

  private:
    // The binding's handlers (nullptr once it has gone) and flag; the edit
    // may outlive the binding.
    std::shared_ptr<const FieldHandlers*> handlers_;
    std::string name_;
    bool upperCase_;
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

ControlBinding::ControlBinding(DataProcess& dp, FieldHandlers& handlers, ModelObserver observer,
                               QObject* parent)
    : QObject(parent),
      dp_(dp),
      handlers_(handlers),
      keyFilter_(std::make_shared<const FieldHandlers*>(&handlers)) {
    // The window binding takes the model's single observer slot; any other binding adds one beside
    // it and keeps its id for removal.
    if (observer == ModelObserver::TheWindow) {
        observeModel();
        return;
    }
    observerId_ = dp_.controls.addObserver([this](const std::string& name) {
        // Calls from another thread are ignored; a worker's changes reach apply as copies instead.
        if (QThread::currentThread() == thread())
            apply(name, dp_.controls.state(name));
    });
}

ControlBinding::~ControlBinding() {
    *keyFilter_ = nullptr;
    // An id of zero marks the window binding, which clears the model's single observer instead of
    // removing an added one.
    if (observerId_ != 0)
        dp_.controls.removeObserver(observerId_);
    else
        dp_.controls.setObserver(nullptr);
}

void ControlBinding::observeModel() {
    if (observerId_ != 0)
        return;  // a dialog's place is its own
    dp_.controls.setObserver([this](const std::string& name) {
        // A transaction's worker sends copies of its changes instead.
        if (QThread::currentThread() == thread())
            apply(name, dp_.controls.state(name));
    });
}

void ControlBinding::watch(QWidget* widget, std::string name, Role role) {
    // The map is keyed by widget, so watching the same widget again replaces its name and role.
    watched_[widget] = {std::move(name), role};
    widget->installEventFilter(this);
}

void ControlBinding::bindControl(const std::string& name, QWidget* widget) {
    widgets_[name] = widget;
    fitLongestText(*widget, name, handlers_);
    // Focus lands on the radio buttons rather than the box, so each button is watched under the
    // group's control name, while input is still connected on the group.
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
    // The QPointer gives nullptr once the widget has been destroyed, so callers check the result.
    return it == widgets_.end() ? nullptr : it->second.data();
}

void ControlBinding::connectInput(const std::string& name, QWidget* widget) {
    ControlModel& model = dp_.controls;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const ControlSpec* spec = controlSpec(name);
        // The validator is parented to the edit and dies with it; it shares the pointer and flag
        // so it can outlive the binding safely.
        edit->setValidator(
            new FieldValidator(keyFilter_, name, spec && spec->upperCase, syncing_, edit));
        // textEdited fires for user edits only, not for setText in apply, so model text does not
        // loop back into typeText.
        connect(edit, &QLineEdit::textEdited, this, [edit, &model, name](const QString& text) {
            // A text the program put there longer than the limit goes back to
            // the limit as it is shortened.
            setTypingLimit(*edit, typingLimit(*edit));
            model.typeText(name, text.toStdString());
        });
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        // clicked, not toggled: it fires only on user clicks, never for setChecked in apply.
        connect(box, &QCheckBox::clicked, this, [this, &model, name](bool checked) {
            model.setChecked(name, checked);
            afterEvent();
        });
    } else if (auto* group = qobject_cast<RadioGroupBox*>(widget)) {
        connect(group, &RadioGroupBox::itemClicked, this, [this, &model, name](int index) {
            model.setIndex(name, index);
            afterEvent();
        });
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        // A picked item runs the handler even when the list showed it.
        connect(list, &QComboBox::activated, this, [this, &model, name](int index) {
            model.pick(name, index);
            afterEvent();
        });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // Plain buttons only emit buttonClicked; no handler runs and afterEvent is not called.
        connect(button, &QPushButton::clicked, this,
                [this, name] { emit buttonClicked(toQString(name)); });
    }
}

void ControlBinding::syncAll() {
    for (const auto& [name, widget] : widgets_)
        apply(name, dp_.controls.state(name));
    // Model controls without a widget still get their state handled, through otherControl_ when
    // one is set.
    for (const std::string& name : dp_.controls.names())
        if (!widgets_.contains(name) && otherControl_)
            otherControl_(name);
}

void ControlBinding::apply(const std::string& name, const ControlState& state) {
    QWidget* w = widget(name);
    // A control with no bound widget, such as a copy sent from a worker, goes to otherControl_
    // instead.
    if (!w) {
        if (otherControl_)
            otherControl_(name);
        return;
    }
    // The blocker keeps widget signals from echoing the state back to the model, and syncing_ lets
    // the validator take the model's text as it is.
    const QSignalBlocker blocker(w);
    *syncing_ = true;
    const QString text = toQString(state.text);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // The limit is for typing: what the program puts there shows whole.
        if (edit->text() != text) {
            // The maximum length becomes the larger of the typing limit and the text length; a
            // limit of 8 with a 12-character text gives 12.
            if (typingLimit(*edit) > 0)
                edit->setMaxLength(
                    std::max<int>(typingLimit(*edit), static_cast<int>(text.size())));
            edit->setText(text);
        }
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setChecked(state.checked);
    } else if (auto* group = qobject_cast<RadioGroupBox*>(w)) {
        group->setIndex(state.index);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* gauge = qobject_cast<QProgressBar*>(w)) {
        // A gauge text that is not a number reads as 0.
        gauge->setValue(text.toInt());
    } else if (auto* list = qobject_cast<QComboBox*>(w)) {
        list->setCurrentIndex(state.index);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
    }
    *syncing_ = false;
    // Enabled and visible are applied outside the signal blocker and to every bound widget type,
    // including those matched by no branch above.
    applyEnabledVisible(w, state);
}

void ControlBinding::afterEvent() {
    if (statusLabel_)
        statusLabel_->setText(toQString(handlers_.statusLine()));
    // The focus request is consumed once, and the zero-delay timer gives it only after the current
    // focus, key or mouse event has returned.
    if (dp_.edit.focusRequest.empty())
        return;
    pendingFocus_ = toQString(dp_.edit.focusRequest);
    dp_.edit.focusRequest.clear();
    QTimer::singleShot(0, this, &ControlBinding::giveFocus);
}

void ControlBinding::giveFocus() {
    const std::string name = pendingFocus_.toStdString();
    pendingFocus_.clear();
    QWidget* target = widget(name);
    if (auto* group = qobject_cast<RadioGroupBox*>(target))
        target = group->item(std::max(group->index(), 0));
    // Focus given with OtherFocusReason counts for the handlers, so the target field is entered
    // through focusIn.
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

void ControlBinding::focusIn(const Watched& w) {
    switch (w.role) {
        case Role::Field:
            handlers_.enter(w.name);
            break;
        case Role::CommandButton:
            handlers_.enterCommandButton(w.name);
            break;
        // Page tabs have an enter handler only; focusOut calls nothing for them.
        case Role::PageTabs:
            handlers_.enterPageTabs();
            break;
    }
    emit focusEntered(toQString(w.name));
    afterEvent();
}

void ControlBinding::focusOut(const Watched& w) {
    if (w.role == Role::Field)
        handlers_.exit(w.name);
    else if (w.role == Role::CommandButton)
        handlers_.exitCommandButton(w.name);
    emit focusLeft(toQString(w.name));
    afterEvent();
}

void ControlBinding::tabToSelectedItem(const Watched& w, QObject* target, Qt::FocusReason reason) {
    // Tabbing into a radio group lands on its selected item.
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return;
    auto* group = qobject_cast<RadioGroupBox*>(widget(w.name));
    if (!group || group->index() < 0)
        return;
    QRadioButton* selected = group->item(group->index());
    if (selected == target || !selected->isEnabled())
        return;
    // Deferred so the current focus event completes first; the button is the receiver, so the call
    // is dropped if it is deleted.
    QTimer::singleShot(0, selected, [selected, reason] { selected->setFocus(reason); });
}

bool ControlBinding::keyPress(const Watched& w, QObject* target, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enterKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (auto* button = qobject_cast<QPushButton*>(target); button && enterKey) {
        // Enter presses a focused button as Space does; a held key once.
        if (!key->isAutoRepeat() && button->isEnabled())
            button->click();
        // Enter on a button is always consumed, even when disabled or auto-repeating, so it
        // reaches no default button.
        return true;
    }
    if (w.role != Role::Field || !qobject_cast<QLineEdit*>(target))
        return false;
    if (enterKey) {
        handlers_.keyPress(w.name, kEnterKey);
        afterEvent();
        return true;
    }
    // The key filters see typed characters only; editing keys and keys with
    // Ctrl go to the edit as they are. A letter with Alt is no typing: it
    // neither goes in nor replaces the selected text.
    const QString text = key->text();
    if (text.size() != 1 || !text[0].isPrint())
        return false;
    if (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return true;
    if (key->modifiers() & Qt::ControlModifier)
        return false;
    // The handler returns true when the edit should insert the character: the event then passes
    // on; otherwise it is eaten.
    const bool inserted = handlers_.keyPress(w.name, asKeyChar(text[0]));
    afterEvent();
    return !inserted;
}

bool ControlBinding::isWindowShortcut(QEvent* event) const {
    auto* key = static_cast<QKeyEvent*>(event);
    // The match is exact on key and modifiers, so Ctrl+Shift+A does not match Ctrl+A.
    const QKeySequence pressed(key->keyCombination());
    return windowKeys_.contains(pressed);
}

bool ControlBinding::eventFilter(QObject* watched, QEvent* event) {
    auto it = watched_.find(watched);
    // Only watched objects are handled; every other event passes on untouched.
    if (it == watched_.end())
        return false;
    const Watched& w = it->second;
    switch (event->type()) {
        case QEvent::FocusIn:
            // Window reactivation and menus returning focus call no handler, and neither does
            // anything while suspended.
            if (!suspended_ && seenByHandlers(static_cast<QFocusEvent*>(event)->reason()))
                focusIn(w);
            tabToSelectedItem(w, watched, static_cast<QFocusEvent*>(event)->reason());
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
            // The press still reaches the edit afterwards; the handler is told only whether it was
            // the left button.
            if (w.role == Role::Field && qobject_cast<QLineEdit*>(watched)) {
                handlers_.mouseDown(w.name,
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
