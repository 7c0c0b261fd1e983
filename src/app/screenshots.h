#pragma once

#include <QString>

namespace halvernp::ui {
class MainWindow;
}  // namespace halvernp::ui

namespace halvernp::app {

// Writes the pictures of the user guide to DIR: the window with each option
// page shown (address-page.png, standard-page.png), the File > Setup menu
// (setup-menu.png), the window part-way through a Read Pager (reading.png)
// and the message that ends it (read-message.png), and the Set editor of
// code A (set-editor.png); false when one could not be written. The Read
// needs the simulated pager (--simulate) and takes the time a pager on the
// cable takes.
bool writePageScreenshots(ui::MainWindow& window, const QString& dir);

}  // namespace halvernp::app
