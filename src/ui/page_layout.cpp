#include "ui/page_layout.h"

#include <QGridLayout>
#include <QWidget>

#include "codeplug/address_rules.h"
#include "codeplug/controls.h"
#include "codeplug/set_editing.h"
#include "ui/control_widgets.h"

namespace halvernp::ui {

namespace {

constexpr const char* kAddressPage = "TSFLEXAddressOption";
constexpr const char* kStandardPage = "TSStandardOption";
constexpr const char* kStatusRow = "pnlStatusRow";
constexpr const char* kSetEditor = "TFormEditor";
constexpr const char* kExtendIds = "gpbExtendID";

// The header band of the address page: two rows of single options.
const std::vector<Placement> kAddressHeader = {
    {"pnlAddressHeader", kAddressPage, 0, 0},
    {"pnlCodeRows", kAddressPage, 1, 0},
    {"gpbSerialNumber", "pnlAddressHeader", 0, 0},
    {"gpbFrequency", "pnlAddressHeader", 1, 0},
    {"rgpCodingFormatBaudRate", "pnlAddressHeader", 0, 1, 2, 1},
    {"gpbLEDFlashforever", "pnlAddressHeader", 0, 2},
    {"gpbAutoIncrementDecrement", "pnlAddressHeader", 1, 2},
    {"rgpCapCodeAutoIncrementDecrement", "pnlAddressHeader", 0, 3, 2, 1},
    {"rgpBandOption", "pnlAddressHeader", 0, 4, 2, 1},
};

// The columns of a code row, left to right, by the control in each; '#'
// stands for the code's number.
const std::vector<std::string> kCodeRowColumns = {
    "code",         "step",    "enable",   "chkDefaultAlert#", "chkVIB#",         "chkBEEP#",
    "chkVoice#",    "chkLED#", "edtTime#", "edtCadence#",      "edtRepeatcount#", "btnSet#",
    "lblAlerttime#"};

// The standard page: the Standard box and the Reset key box beside the
// Standby Power LED box, the two alert rows across the page.
const std::vector<Placement> kStandardPagePlaces = {
    {"gpbStandard", kStandardPage, 0, 0},           {"gpbOutofRange", kStandardPage, 1, 0, 1, 3},
    {"gpbPowerOnAlert", kStandardPage, 2, 0, 1, 3}, {"gpbPoweronStandby", kStandardPage, 3, 0},
    {"gpbResetkey", kStandardPage, 3, 1},           {"chkOutofRangeIndicator", "gpbStandard", 0, 0},
    {"chkInvertData", "gpbStandard", 1, 0},         {"gpbOutofRangeTimer", "gpbOutofRange", 0, 0},
    {"gpbPowerLEDON", "gpbPoweronStandby", 0, 0},   {"gpbPowerLEDOFF", "gpbPoweronStandby", 0, 1},
    {"gpbPowerLED", "gpbPoweronStandby", 0, 2},     {"gpbPowerTime", "gpbPoweronStandby", 0, 3},
    {"gpbPowerCadence", "gpbPoweronStandby", 0, 4},
};

// The parts of an alert row, left to right, after the prefix "chk" or "edt"
// and the alert's own name.
const std::vector<std::string> kAlertRowParts = {"chk:VIB",       "chk:BEEP",     "chk:Voice",
                                                 "chk:LED",       "edt:Time",     "edt:Cadence",
                                                 "edt:Repeatcnt", "lbl:Alerttime"};

// The status row below the pages and the status line: the gauge and the
// codeplug version.
const std::vector<Placement> kStatusRowPlaces = {
    {"CGauge1", kStatusRow, 0, 0},
    {"lblCodeplugVersion", kStatusRow, 0, 1},
    {"lblCodeplug_Version", kStatusRow, 0, 2},
};

// The Set editor: the LED flash settings across the top (its two 16-step
// cadences need the width), the extended IDs below them, then the two
// buttons with the voice segment beside them, and the status line.
const std::vector<Placement> kSetEditorPlaces = {
    {"gpbLEDFlash", kSetEditor, 0, 0, 1, 2}, {kExtendIds, kSetEditor, 1, 0, 1, 2},
    {"pnlEditorButtons", kSetEditor, 2, 0},  {"gpbSetVoiceSegment", kSetEditor, 2, 1},
    {"btnHelp", "pnlEditorButtons", 0, 0},   {"btnExit", "pnlEditorButtons", 0, 1},
    {"lblSetHelp", kSetEditor, 3, 0, 1, 2},
};

// The sixteen extended IDs in two columns of eight, each row its label, its
// box and its list.
void addExtendIdRows(std::vector<Placement>& out) {
    constexpr int kRowsPerColumn = kExtendIdRows / 2;
    constexpr int kPartsPerRow = 3;
    for (int n = 0; n < kExtendIdRows; ++n) {
        const std::string digit(1, extendIdDigit(n));
        const int row = n % kRowsPerColumn;
        const int column = n / kRowsPerColumn * kPartsPerRow;
        out.push_back({"Label" + std::to_string(n + 1), kExtendIds, row, column});
        out.push_back({kExtendIds + digit, kExtendIds, row, column + 1});
        out.push_back({"gpbExtendIDfunction" + digit, kExtendIds, row, column + 2});
    }
}

std::string numbered(const std::string& pattern, int n) {
    const std::size_t hash = pattern.find('#');
    if (hash == std::string::npos)
        return pattern;
    std::string out = pattern.substr(0, hash);
    out += std::to_string(n);
    out.append(pattern, hash + 1, std::string::npos);
    return out;
}

std::string codeRowControl(const std::string& column, int n) {
    const CodeControls& row = codeControls(n);
    if (column == "code")
        return row.edit;
    if (column == "step")
        return row.stepEdit;
    if (column == "enable")
        return row.enableBox;
    return numbered(column, n);
}

void addCodeRows(std::vector<Placement>& out) {
    for (int n = 1; n <= kCodeCount; ++n)
        for (std::size_t c = 0; c < kCodeRowColumns.size(); ++c)
            out.push_back(
                {codeRowControl(kCodeRowColumns[c], n), "pnlCodeRows", n - 1, static_cast<int>(c)});
}

void addAlertRow(std::vector<Placement>& out, const std::string& alert, const std::string& box,
                 int firstColumn) {
    int column = firstColumn;
    for (const std::string& part : kAlertRowParts) {
        const std::size_t colon = part.find(':');
        out.push_back({part.substr(0, colon) + alert + part.substr(colon + 1), box, 0, column++});
    }
}

// The widget that stands for a control of a page in its container: its group
// box when it has one.
std::string placedName(const std::string& control, int page) {
    const ControlSpec* spec = controlSpec(control, page);
    return spec && !spec->group.empty() ? spec->group : control;
}

QGridLayout* gridOf(QWidget* container) {
    if (auto* grid = qobject_cast<QGridLayout*>(container->layout()))
        return grid;
    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(2, 1, 2, 1);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    return grid;
}

}  // namespace

std::vector<Placement> placements(int page) {
    std::vector<Placement> out;
    if (page == 0) {
        out = kAddressHeader;
        addCodeRows(out);
    } else if (page == 1) {
        out = kStandardPagePlaces;
        addAlertRow(out, "OutofRange", "gpbOutofRange", 1);
        addAlertRow(out, "PowerAlert", "gpbPowerOnAlert", 1);
    } else if (page == kSetEditorPage) {
        out = kSetEditorPlaces;
        addExtendIdRows(out);
    } else {
        out = kStatusRowPlaces;
    }
    return out;
}

std::map<std::string, QWidget*> buildControls(int page, QWidget* root) {
    std::map<std::string, QWidget*> widgets;
    std::map<std::string, QWidget*> containers{{root->objectName().toStdString(), root}};
    for (const ControlSpec& spec : controlTable()) {
        // The F-key buttons outside the pages are the window's commands.
        if (spec.page != page || (page < 0 && spec.kind == ControlKind::Button))
            continue;
        QWidget* widget = createControlWidget(spec, root);
        if (!widget)
            continue;
        widgets[spec.name] = widget;
        if (spec.kind == ControlKind::GroupBox)
            containers[spec.name] = widget;
    }

    const std::vector<Placement> places = placements(page);
    for (const Placement& p : places) {
        if (p.name.starts_with("pnl")) {
            auto* panel = new QWidget(root);
            panel->setObjectName(toQString(p.name));
            containers[p.name] = panel;
            widgets[p.name] = panel;
        }
    }

    std::map<QWidget*, int> nextColumn;
    std::map<QWidget*, bool> placed;
    for (const Placement& p : places) {
        // A control named in its own group box is the control itself.
        const std::string group = placedName(p.name, page);
        const std::string name = p.container == group ? p.name : group;
        auto widget = widgets.find(name);
        auto container = containers.find(p.container);
        if (widget == widgets.end() || container == containers.end())
            continue;
        gridOf(container->second)
            ->addWidget(widget->second, p.row, p.column, p.rowSpan, p.columnSpan);
        placed[widget->second] = true;
    }
    // Everything else goes into its group box, one after the other; boxes
    // outside any group are hidden for the whole run and go below the rest.
    for (const ControlSpec& spec : controlTable()) {
        auto widget = widgets.find(spec.name);
        if (spec.page != page || widget == widgets.end() || placed[widget->second])
            continue;
        auto container =
            containers.find(spec.group.empty() ? root->objectName().toStdString() : spec.group);
        QWidget* box = container != containers.end() ? container->second : root;
        const int row = box == root ? 99 : 0;
        gridOf(box)->addWidget(widget->second, row, nextColumn[box]++);
    }
    // The thirteen columns of a code row need the page's whole width.
    if (auto rows = containers.find("pnlCodeRows"); rows != containers.end())
        gridOf(rows->second)->setHorizontalSpacing(1);
    // The boxes of a page keep their natural size, packed to the top left.
    if (page >= 0) {
        for (const auto& [name, container] : containers) {
            QGridLayout* grid = gridOf(container);
            grid->setColumnStretch(grid->columnCount(), 1);
            grid->setRowStretch(grid->rowCount(), 1);
        }
    }
    return widgets;
}

}  // namespace halvernp::ui
