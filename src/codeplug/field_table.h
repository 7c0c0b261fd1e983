#pragma once

#include <string_view>

// The rows the field handlers read beside the field table: the F-key
// buttons and the mouse-down handlers of the hidden standard page edits.
namespace halvernp::inline codeplug {

// Commands of the F-key buttons: the command-button focus id and the status
// text of their Enter handlers.
struct CommandButton {
    const char* name;
    int id;
    const char* status;
    bool exitClearsStatus;
    bool clickLeavesFocusId;  // F4 Program and F7 Save name themselves after their command
};
const CommandButton* commandButton(std::string_view name);

// Mouse-down handlers of the hidden standard page edits.
struct MouseDownRow {
    const char* name;
    int id;
    bool takesFailedVoltage;  // the last of voltage fields 1-8 with its error flag set wins
};
const MouseDownRow* mouseDownRow(std::string_view name);
// Voltage fields 1-8 have focus ids 14-21.
inline constexpr int kFirstVoltageId = 14;
inline constexpr int kVoltagesTakenByMouseDown = 8;

}  // namespace halvernp::inline codeplug
