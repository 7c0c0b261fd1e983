#pragma once

#include <QStringList>
#include <string>

class QLineEdit;
class QWidget;

namespace halvernp::inline codeplug {
class FieldHandlers;
}  // namespace halvernp::inline codeplug

namespace halvernp::ui {

// The texts an edit or a label must show whole: for an edit, its widest
// character that its key filter lets in, repeated up to its typing limit,
// and whatever the program itself puts there; for a label its caption and
// whatever the program writes into it.
QStringList longestTexts(const QWidget& widget, const std::string& name,
                         const FieldHandlers& handlers);

// The width an edit's text has at a given width of the edit: what is left
// inside its frame and margins, less the cursor.
int editTextWidth(const QLineEdit& edit, int editWidth);

// Sizes an edit or a label so that each of its longest texts shows whole at
// its font; other widgets are left alone.
void fitLongestText(QWidget& widget, const std::string& name, const FieldHandlers& handlers);

// The typing limit of an edit (0: none); what the program puts there may be
// longer.
int typingLimit(const QLineEdit& edit);
void setTypingLimit(QLineEdit& edit, int limit);

}  // namespace halvernp::ui
