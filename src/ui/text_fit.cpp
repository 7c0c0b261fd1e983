/*
 * Sizes edits and labels so that the longest texts they may hold show whole. longestTexts gathers
 * the candidates, and fitLongestText measures the widest of them. For a label, fitLongestText then
 * sets a minimum width. For an edit, it widens the edit a pixel at a time until editTextWidth,
 * which asks the style for the contents rectangle at that width, leaves room for the text. The
 * typing limit is kept as a dynamic property beside the edit's maxLength, so it can differ from
 * the length the edit accepts.
 */
#include "ui/text_fit.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "codeplug/alert_rules.h"
#include "codeplug/field_handlers.h"

namespace halvernp::ui {

namespace {

// This is the name of the dynamic property that holds the limit; an edit that never had the
// property set reads 0.
constexpr const char* kTypingLimit = "typingLimit";
// The text of an edit is drawn this far inside its contents on either side.
constexpr int kEditTextMargin = 2;
// The cursor after the last character takes a pixel of its own.
constexpr int kCursorWidth = 1;
// No style needs more than this beyond the text for its frame.
constexpr int kMostFrame = 64;

QString widestTyped(const QLineEdit& edit, const std::string& name, const FieldHandlers& handlers) {
    const int limit = typingLimit(edit);
    // Without a limit there is no typed text to fit, only the program's texts.
    if (limit <= 0)
        return {};
    const QFontMetrics metrics = edit.fontMetrics();
    QChar widest;
    int widestAdvance = -1;
    // Each printable ASCII character from space to tilde is tried against the field's key filter.
    for (char ch = ' '; ch <= '~'; ++ch) {
        if (!handlers.acceptsKey(name, ch))
            continue;
        // Upper-case edits show capitals; a masked edit its mask.
        QChar shown = QChar::fromLatin1(ch);
        if (edit.echoMode() != QLineEdit::Normal)
            shown = QChar(u'*');
        const int advance = metrics.horizontalAdvance(shown.toUpper());
        if (advance > widestAdvance) {
            widestAdvance = advance;
            widest = shown.toUpper();
        }
    }
    // For example, a limit of 4 with 'W' widest gives "WWWW". When the filter lets no character
    // in, the advance stays -1 and the result is empty.
    return widestAdvance < 0 ? QString() : QString(limit, widest);
}

int widestOf(const QWidget& widget, const QStringList& texts) {
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, widget.fontMetrics().horizontalAdvance(text));
    return widest;
}

}  // namespace

int typingLimit(const QLineEdit& edit) {
    return edit.property(kTypingLimit).toInt();
}

void setTypingLimit(QLineEdit& edit, int limit) {
    edit.setProperty(kTypingLimit, limit);
    // maxLength never drops below the current text's length, so setting a limit keeps a longer
    // text the program put there. For example, a limit of 6 with an 8-character text gives a
    // maxLength of 8.
    edit.setMaxLength(std::max<int>(limit, static_cast<int>(edit.text().size())));
}

QStringList longestTexts(const QWidget& widget, const std::string& name,
                         const FieldHandlers& handlers) {
    QStringList texts;
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        const QString typed = widestTyped(*edit, name, handlers);
        if (!typed.isEmpty())
            texts << typed;
    } else if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        texts << label->text();
    }
    for (const std::string& text : programTexts(name))
        texts << QString::fromStdString(text);
    return texts;
}

int editTextWidth(const QLineEdit& edit, int editWidth) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // The option is built for the candidate width rather than the edit's current size, so that
    // widths can be tried before the edit is resized.
    option.rect = QRect(0, 0, editWidth, edit.height());
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    // For example, contents 100 wide with no text margins leaves 100 - 4 - 1 = 95.
    return contents.width() - margins.left() - margins.right() - 2 * kEditTextMargin - kCursorWidth;
}

void fitLongestText(QWidget& widget, const std::string& name, const FieldHandlers& handlers) {
    const QStringList texts = longestTexts(widget, name, handlers);
    if (texts.isEmpty())
        return;
    const int needed = widestOf(widget, texts);
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        int width = needed;
        // The search starts at the text's own width, since the frame only adds to it. It stops
        // after kMostFrame extra pixels, so a style whose contents never grow ends at needed + 64.
        while (editTextWidth(*edit, width) < needed && width < needed + kMostFrame)
            ++width;
        edit->setFixedWidth(width);
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        const QMargins margins = label->contentsMargins();
        // The label's margin and frame count on both sides, on top of its contents margins.
        label->setMinimumWidth(needed + margins.left() + margins.right() + 2 * label->margin() +
                               2 * label->frameWidth());
    }
}

}  // namespace halvernp::ui
