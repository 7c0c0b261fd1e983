#pragma once

#include <string>

#include "codeplug/control_names.h"
#include "codeplug/controls.h"
#include "codeplug/userio.h"

namespace halvernp::inline codeplug {

// The progress gauge, the version labels and the Save and Program controls
// that the transactions and the file commands report on. The values live in
// the control model; the window mirrors them.
class StatusSurface {
  public:
    StatusSurface(ControlModel& controls, UserIO& io) : controls_(controls), io_(io) {}

    void setProgress(int percent);
    int progress() const;
    void showFirmwareText(const std::string& text) {
        controls_.setText(ctl::lblFireware_Version, text);
    }
    void showCodeplugVersion(const std::string& versionText) {
        controls_.setText(ctl::lblCodeplug_Version, "R" + versionText);
    }
    std::string codeplugVersionLabel() const { return controls_.text(ctl::lblCodeplug_Version); }
    void setCodeplugVersionLabel(const std::string& text) {
        controls_.setText(ctl::lblCodeplug_Version, text);
    }
    void enableSaveAndProgram();
    bool saveAndProgramAvailable() const { return controls_.enabled(ctl::btnF7SaveAs); }
    void setMainWindowEnabled(bool enabled) { io_.setMainWindowEnabled(enabled); }
    void processPendingMessages() { io_.processPendingMessages(); }

  private:
    ControlModel& controls_;
    UserIO& io_;
};

}  // namespace halvernp::inline codeplug
