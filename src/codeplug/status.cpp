#include "codeplug/status.h"

#include <algorithm>

namespace halvernp {

void StatusSurface::setProgress(int percent) {
    controls_.setText("CGauge1", std::to_string(std::clamp(percent, 0, 100)));
}

int StatusSurface::progress() const {
    int value = 0;
    for (char c : controls_.text("CGauge1"))
        value = value * 10 + (c - '0');
    return value;
}

void StatusSurface::enableSaveAndProgram() {
    if (controls_.enabled("Save1"))
        return;
    for (const char* name :
         {"Save1", "Write1", "ToolButton2", "ToolButton4", "btnF4Program", "btnF7SaveAs"})
        controls_.setEnabled(name, true);
}

}  // namespace halvernp
