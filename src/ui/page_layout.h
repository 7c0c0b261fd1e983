#pragma once

#include <map>
#include <string>
#include <vector>

class QWidget;

namespace halvernp::ui {

// Where a box sits in the grid of its container: an option page, the status
// row of the window, a panel of a page, or a group box. Naming a control
// places its enclosing group box, if it has one.
struct Placement {
    std::string name;
    std::string container;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

// The layout of page 0 (address options), page 1 (standard options), page 2
// (the Set editor) or -1 (the status row of the window). Panels are plain layout widgets named
// "pnl...". Boxes without a placement are laid out in their group box, one
// after the other in its first row; controls hidden for the whole run need
// none.
std::vector<Placement> placements(int page);

// Creates the controls of one page of the control table below root (whose
// objectName names its grid in the placements) and lays them out. Returns
// every widget created, by control name.
std::map<std::string, QWidget*> buildControls(int page, QWidget* root);

}  // namespace halvernp::ui
