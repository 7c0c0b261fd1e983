/*
 * Implements the StatusSurface members that take more than one call: the progress gauge, kept as
 * decimal text in the control model, and enabling the Save and Program controls as a group.
 */
#include "codeplug/status.h"
#include "codeplug/control_names.h"

#include <algorithm>

namespace halvernp::inline codeplug {

void StatusSurface::setProgress(int percent) {
    // Out-of-range values are clamped; 150 shows as 100.
    controls_.setText(ctl::CGauge1, std::to_string(std::clamp(percent, 0, 100)));
}

int StatusSurface::progress() const {
    int value = 0;
    for (char c : controls_.text(ctl::CGauge1))
        value = value * 10 + (c - '0');
    return value;
}

void StatusSurface::enableSaveAndProgram() {
    // Save1 stands for the whole group: if it is already enabled, nothing is changed.
    if (controls_.enabled(ctl::Save1))
        return;
    for (const char* name : {ctl::Save1, ctl::Write1, ctl::ToolButton2, ctl::ToolButton4,
                             ctl::btnF4Program, ctl::btnF7SaveAs})
        controls_.setEnabled(name, true);
}

}  // namespace halvernp::inline codeplug
