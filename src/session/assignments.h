#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvernp {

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
// SHOWN") the moment it happens.
AssignmentResult applyAssignments(Session& session, const std::vector<Assignment>& assignments,
                                  const std::function<void(const std::string&)>& stored = {});

}  // namespace halvernp
