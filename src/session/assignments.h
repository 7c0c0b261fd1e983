#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvernp::inline session {

class Session;

// One NAME=VALUE setting of a control of the option pages, or of a code's Set
// editor named "setB.NAME" (codes A to F).
struct Assignment {
    std::string name;
    std::string value;
};

enum class AssignmentStatus {
    AsTyped,   // every value stood as typed (padding aside)
    Replaced,  // a rule replaced or refused a value, or stored it rounded
    Unusable,  // a name or value that cannot be set; nothing was applied from it on
};

struct AssignmentResult {
    AssignmentStatus status = AssignmentStatus::AsTyped;
    std::string error;  // with Unusable: why
};

// Splits "NAME=VALUE"; nothing for a text without "=" or with an empty name.
std::optional<Assignment> parseAssignment(const std::string& text);

// Applies the assignments in order as a technician would in the window: the
// page of the control is shown, the control takes the focus, an edit receives
// the value as typed text and is left so that its rule runs, a check box
// ("on", "off") or radio group (item index) changes and its click handler
// stores it, a list (item index) has the item picked. A control of a Set
// editor is set as in that editor: the code's Set button opens it (on the
// address page), the value is typed or picked, the editor is closed. Names and
// values are checked before anything runs; a control that is disabled when
// its turn comes, or that its Set editor does not show, stops the run. A value that a rule took but
// shows in another form is reported through `stored` ("NAME=VALUE is stored as
// SHOWN") the moment it happens. An address that duplicates another enabled
// code's keeps the focus in its field, as in the window: nothing after it is
// applied, and the command's commit of the pending edit then stops the
// command.
AssignmentResult applyAssignments(Session& session, const std::vector<Assignment>& assignments,
                                  const std::function<void(const std::string&)>& stored = {});

// Where a control that show --json names stands in the window's order (the
// address page, the standard page, then the Set editors of codes A to F, each
// in its tab order); nothing for a name that no control has.
std::optional<std::size_t> windowOrderOf(const std::string& name);

// Reads the JSON that `show --json` writes, the whole of it or any part: one
// object of control names (setB.NAME for a code's Set editor) to values, a
// check box's true or false, a radio group's or list's item index, any other
// control's text. Each becomes an assignment with its value as NAME=VALUE
// gives it ("on", "off", the index, the text), in the order of the names.
// Nothing, with the reason, for text that is not such an object, a name that
// no control has, or a value of another kind than its control takes.
std::optional<std::vector<Assignment>> parseCodeplugJson(std::string_view text, std::string& error);
// True for text that opens a JSON object ("{" after white space and a byte
// order mark), which no codeplug file does.
bool looksLikeCodeplugJson(std::string_view text);

// Applies a codeplug's JSON as the technician would reproduce it in the
// window: every control that takes a value, in the window's order (the
// address page, the standard page, then the Set editors of codes A to F),
// through the same handlers, rules, checks and messages as applyAssignments.
// A value the control already shows is left alone. A control closed by
// another one (a code's row by its enable box, a Set editor's extended IDs by
// the code's D-Alert box, an extended-ID function by its row's box, the
// Out of Range alert by its indicator, a Set editor's repeat by "LED Flash stay
// on") is opened first when it must change, and the closing control takes
// its own value last. Names that cannot be set (labels, computed and
// read-only values) are skipped here: shownDisagreements checks them.
AssignmentResult importAssignments(Session& session, const std::vector<Assignment>& values,
                                   const std::function<void(const std::string&)>& stored = {});

// The values among these that name a control that cannot be set and that
// differ from what the codeplug now shows (both pages and every Set editor
// filled afresh from the working image): one line each, "NAME: the JSON says
// "VALUE", the codeplug shows "SHOWN"".
std::vector<std::string> shownDisagreements(Session& session,
                                            const std::vector<Assignment>& values);

}  // namespace halvernp::inline session
