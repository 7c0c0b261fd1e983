#pragma once

#include <QString>

namespace halvernp::ui {

class MainWindow;

// Writes a picture of the window with each option page shown to
// DIR/address-page.png and DIR/standard-page.png, and one of the Set editor
// of code A to DIR/set-editor.png; false when one could not be written.
bool writePageScreenshots(MainWindow& window, const QString& dir);

}  // namespace halvernp::ui
