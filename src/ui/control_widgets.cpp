/*
 * Builds the Qt widget for each control spec by looking up its kind in a table of factory
 * functions. The widget is then named after the control, and radio items get the group's name plus
 * "_" and their index. RadioGroupBox wraps a QButtonGroup whose button ids equal item indexes, so
 * index, setIndex and itemClicked all speak item numbers. Gauge is a progress bar that keeps its
 * enabled look while disabled.
 */
#include "ui/control_widgets.h"

#include "ui/text_fit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace halvernp::ui {

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

RadioGroupBox::RadioGroupBox(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The id equals the item index, so checkedId() yields the index, or -1 when nothing is
        // checked.
        buttons_->addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch();
    // idClicked comes only from user clicks; setIndex checks buttons directly and emits nothing.
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroupBox::itemClicked);
}

int RadioGroupBox::index() const {
    return buttons_->checkedId();
}

void RadioGroupBox::setIndex(int index) {
    // An index of -1 or one out of range has no button and unchecks every item.
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
        return;
    }
    // No item: an exclusive group cannot uncheck its last button.
    buttons_->setExclusive(false);
    for (QAbstractButton* button : buttons_->buttons())
        button->setChecked(false);
    buttons_->setExclusive(true);
}

int RadioGroupBox::count() const {
    return static_cast<int>(buttons_->buttons().size());
}

QRadioButton* RadioGroupBox::item(int index) const {
    return qobject_cast<QRadioButton*>(buttons_->button(index));
}

namespace {

// The horizontal padding on each side of a page button's caption.
constexpr int kEditMargin = 9;

QStringList toQStringList(const std::vector<std::string>& items) {
    QStringList out;
    for (const std::string& item : items)
        out << toQString(item);
    return out;
}

QWidget* makeEdit(const ControlSpec& spec, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    // The limit is for typing; its width follows once its key filter is
    // known (fitLongestText).
    if (spec.maxLength > 0)
        setTypingLimit(*edit, spec.maxLength);
    edit->setReadOnly(spec.readOnly);
    // A nonzero mask turns on password echo, and its character code is passed to the style sheet
    // as the echo character.
    if (spec.mask != 0) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(int(spec.mask)));
    }
    return edit;
}

QWidget* makeCheckBox(const ControlSpec& spec, QWidget* parent) {
    auto* box = new QCheckBox(toQString(spec.caption), parent);
    // A crowded row takes its room from elsewhere, never from a caption.
    box->setMinimumWidth(box->sizeHint().width());
    return box;
}

QWidget* makeRadioGroup(const ControlSpec& spec, QWidget* parent) {
    return new RadioGroupBox(toQString(spec.caption), toQStringList(spec.items), parent);
}

QWidget* makeLabel(const ControlSpec& spec, QWidget* parent) {
    return new QLabel(toQString(spec.caption), parent);
}

QWidget* makeButton(const ControlSpec& spec, QWidget* parent) {
    auto* button = new QPushButton(toQString(spec.caption), parent);
    // The page's buttons are as wide as their caption.
    if (spec.page >= 0)
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) +
                              2 * kEditMargin);
    return button;
}

QWidget* makeGroupBox(const ControlSpec& spec, QWidget* parent) {
    return new QGroupBox(toQString(spec.caption), parent);
}

QWidget* makeDropDownList(const ControlSpec& spec, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->addItems(toQStringList(spec.items));
    list->setCurrentIndex(spec.index);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

QWidget* makeMemo(const ControlSpec& spec, QWidget* parent) {
    return new QPlainTextEdit(toQString(spec.text), parent);
}

// The gauge reads as progress while a transaction has the window disabled:
// it is drawn as when enabled, on every style. Some styles grey a bar whose
// state is disabled whatever its palette, others paint with the widget's
// own colours of its disabled group: both are made those of an enabled one.
class Gauge : public QProgressBar {
  public:
    explicit Gauge(QWidget* parent) : QProgressBar(parent) {
        QPalette colours = palette();
        // Every Active colour is copied into the Disabled group, so styles that paint from the
        // disabled palette look enabled.
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = static_cast<QPalette::ColorRole>(role);
            colours.setColor(QPalette::Disabled, r, colours.color(QPalette::Active, r));
        }
        setPalette(colours);
    }

  protected:
    void initStyleOption(QStyleOptionProgressBar* option) const override {
        QProgressBar::initStyleOption(option);
        // The Enabled flag is forced on the style option, and the colour group follows whether the
        // window is active.
        option->state |= QStyle::State_Enabled;
        option->palette.setCurrentColorGroup(
            option->state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive);
    }
};

QWidget* makeGauge(const ControlSpec&, QWidget* parent) {
    auto* gauge = new Gauge(parent);
    gauge->setRange(0, 100);
    gauge->setTextVisible(true);
    gauge->setFormat(QStringLiteral("%p%"));
    return gauge;
}

struct Factory {
    ControlKind kind;
    // The factory returns a new widget parented to the given parent.
    QWidget* (*make)(const ControlSpec&, QWidget*);
};

constexpr Factory kFactories[] = {
    {ControlKind::Edit, makeEdit},
    {ControlKind::CheckBox, makeCheckBox},
    {ControlKind::RadioGroup, makeRadioGroup},
    {ControlKind::Label, makeLabel},
    {ControlKind::Button, makeButton},
    {ControlKind::GroupBox, makeGroupBox},
    {ControlKind::Gauge, makeGauge},
    {ControlKind::DropDownList, makeDropDownList},
    {ControlKind::Memo, makeMemo},
};

}  // namespace

QWidget* createControlWidget(const ControlSpec& spec, QWidget* parent) {
    // The first entry whose kind matches is used; kinds missing from the table fall through to
    // nullptr.
    for (const Factory& f : kFactories) {
        if (f.kind != spec.kind)
            continue;
        QWidget* widget = f.make(spec, parent);
        widget->setObjectName(toQString(spec.name));
        // The radio items are named after their group.
        if (auto* group = qobject_cast<RadioGroupBox*>(widget))
            for (int i = 0; i < group->count(); ++i)
                group->item(i)->setObjectName(widget->objectName() + "_" + QString::number(i));
        return widget;
    }
    return nullptr;
}

}  // namespace halvernp::ui
