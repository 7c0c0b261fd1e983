#pragma once

#include <QString>

namespace halvernp::ui {

class MainWindow;

// Writes a picture of the window with each option page shown to
// DIR/address-page.png and DIR/standard-page.png; false when one could not
// be written.
bool writePageScreenshots(MainWindow& window, const QString& dir);

}  // namespace halvernp::ui
