#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug/field_editing.h"
#include "codeplug/userio.h"

namespace halvernp::inline codeplug {

// Which focus id picks a topic. The Set editor's topics carry no id: the
// editor shows all of them whichever of its fields has the focus.
enum class HelpScope { AddressPage, StandardPage, CommandButton, SetEditor };

// Texts that several topics share. The alert texts speak of the alert their
// topic belongs to (HelpAlert).
enum class SharedHelp { None, TimeAndCadence, Repeat, CodeVib, AlertVib, Beep, Led };
enum class HelpAlert { Code, OutOfRange, PowerOn };

// A control whose focus id selects a topic.
struct HelpField {
    int id = -1;
    std::string_view control;
};

// One help topic: its title, then either its own texts or a shared text.
// Each text is written as the help window receives it: a text ending in "\n"
// is followed by one empty line for every trailing "\n".
struct HelpTopic {
    HelpScope scope = HelpScope::AddressPage;
    std::vector<HelpField> fields;
    std::string_view title;  // empty for the one topic without a title line (I-D)
    std::vector<std::string_view> texts;
    SharedHelp shared = SharedHelp::None;
    HelpAlert alert = HelpAlert::Code;
};

// Every topic: address page, standard page, command buttons, Set editor.
const std::vector<HelpTopic>& helpTopics();
// The topic a focus id selects in a scope, or nullptr.
const HelpTopic* helpTopic(HelpScope scope, int id);

// The texts of a topic as written above: the title (if any), then its own
// texts or its shared text with the alert filled in.
std::vector<std::string> topicTexts(const HelpTopic& topic);

// The lines of the help text box, in order. Every element is exactly one line
// of the box and holds no line break; the empty line that follows a text
// written with a trailing "\n" is an empty element of its own. The window
// appends each element as one paragraph (or joins them with "\n").
std::vector<std::string> helpLines(const HelpTopic& topic);

// What the main window's F1 shows: the topic of the active page's focus id
// (standard page ids 1, 3, 22-44; address page ids 0, 2, 4, 8, 9, 14-86),
// then the topic of the command-button focus id 1-5. Ids without a topic
// (the Voice check boxes, the Set buttons, -1) add nothing.
std::vector<std::string> buildHelpText(OptionPage activePage, int addressFocusId,
                                       int standardFocusId, int commandFocusId);
std::vector<std::string> buildHelpText(const FieldEditing& editing);

// What the Set editor's F1 shows: both of its topics.
std::vector<std::string> buildEditorHelpText();

// Whether F1 opens the help window at all: one of the focus ids names a field
// that has help, whichever page is active. The Voice check boxes count, so
// the window can open with only the command topic or nothing in it; the Set
// buttons do not.
bool helpAvailable(int addressFocusId, int standardFocusId, int commandFocusId);
bool helpAvailable(const FieldEditing& editing);

// After the help window closes the F1 flow deletes this many lines from the
// top of the text box; every help text fits in it, so the box starts empty
// at the next F1.
inline constexpr std::size_t kHelpLinesDeletedAfterClose = 150;

// The About box: a plain message (the application title as caption, an OK
// button).
std::string aboutText();
Message aboutMessage();

}  // namespace halvernp::inline codeplug
