#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/commands.h"
#include "codeplug/address_rules.h"
#include "codeplug/battery.h"
#include "codeplug/control_names.h"
#include "codeplug/controls.h"
#include "codeplug/dataprocess.h"
#include "codeplug/set_editing.h"

namespace halvernp::cli {

namespace {

// One control of the listing; its caption is that of `captionFrom` when given
// (the label beside it in the window), else the window's own wording.
struct Item {
    std::string control;
    std::string captionFrom;
};

// One line of the listing: the caption of a group box (empty: none) and the
// controls shown in it, in the window's order.
struct Line {
    std::string groupBox;
    std::vector<Item> items;
};

struct Section {
    const char* title;
    std::vector<Line> lines;
};

// The controls the two page fills set, page by page and group by group.
std::vector<Section> buildListing() {
    Section address{"POCSAG Address Option", {}};
    address.lines.push_back({"", {{ctl::edtSerialNumber, ""}}});
    address.lines.push_back(
        {"", {{ctl::edtFrequency, ""}, {ctl::edtR, ctl::lblR}, {ctl::edtN, ctl::lblN}}});
    address.lines.push_back({"",
                             {{ctl::rgpCodingFormatBaudRate, ""},
                              {ctl::rgpBandOption, ""},
                              {ctl::chkLEDFlashforever, ""}}});
    for (int n = 1; n <= kCodeCount; ++n) {
        const CodeControls& cc = codeControls(n);
        const std::string ns = std::to_string(n);
        address.lines.push_back({"",
                                 {{cc.edit, ""},
                                  {cc.enableBox, ""},
                                  {ctl::chkDefaultAlert + ns, ""},
                                  {ctl::chkVIB + ns, ""},
                                  {ctl::chkBEEP + ns, ""},
                                  {ctl::chkVoice + ns, ""},
                                  {ctl::chkLED + ns, ""},
                                  {ctl::edtTime + ns, ""},
                                  {ctl::edtCadence + ns, ""},
                                  {ctl::edtRepeatcount + ns, ""},
                                  {ctl::lblAlerttime + ns, ""}}});
    }

    Section standard{"Standard Option", {}};
    standard.lines.push_back(
        {ctl::gpbStandard, {{ctl::chkOutofRangeIndicator, ""}, {ctl::chkInvertData, ""}}});
    auto alertRow = [](const std::string& prefix) {
        return std::vector<Item>{
            {ctl::chk + prefix + "VIB", ""},       {ctl::chk + prefix + "BEEP", ""},
            {ctl::chk + prefix + "Voice", ""},     {ctl::chk + prefix + "LED", ""},
            {ctl::edt + prefix + "Time", ""},      {ctl::edt + prefix + "Cadence", ""},
            {ctl::edt + prefix + "Repeatcnt", ""}, {ctl::lbl + prefix + "Alerttime", ""}};
    };
    std::vector<Item> outOfRange{{ctl::edtOutofRangeTimer, ""}};
    for (Item& item : alertRow("OutofRange"))
        outOfRange.push_back(std::move(item));
    standard.lines.push_back({ctl::gpbOutofRange, outOfRange});
    standard.lines.push_back({ctl::gpbPowerOnAlert, alertRow("PowerAlert")});
    standard.lines.push_back(
        {ctl::gpbPoweronStandby, {{ctl::edtPowerLEDON, ""}, {ctl::edtPowerLEDOFF, ""}}});
    standard.lines.push_back({"", {{ctl::chkResetkey, ""}}});
    standard.lines.push_back({ctl::gpbDisCharging,
                              {{kBatteryFields[0], ctl::lblGreen},
                               {kBatteryFields[1], ctl::lblOrange},
                               {kBatteryFields[2], ctl::lblOrange},
                               {kBatteryFields[3], ctl::lblRed}}});
    standard.lines.push_back({ctl::gpbCharging,
                              {{kBatteryFields[4], ctl::lblGreen1},
                               {kBatteryFields[5], ctl::lblOrange1},
                               {kBatteryFields[6], ctl::lblOrange1},
                               {kBatteryFields[7], ctl::lblRed1}}});
    standard.lines.push_back(
        {ctl::gpbChargeroffRecharg,
         {{kBatteryFields[8], ctl::Label1}, {kBatteryFields[9], ctl::Label4}}});
    standard.lines.push_back(
        {ctl::gpbLowBattery,
         {{kBatteryFields[10], ctl::Label5}, {kBatteryFields[11], ctl::Label6}}});
    standard.lines.push_back({"", {{ctl::edtBEEPFrequency, ""}}});

    return {address, standard};
}

// What the window shows beside a control: the label named for it, a check
// box's own caption unless it only says "ON" or "Enabled", a radio group's
// caption, otherwise the caption of its group box.
std::string captionOf(const Item& item) {
    if (!item.captionFrom.empty())
        return controlSpec(item.captionFrom)->caption;
    const ControlSpec& entry = *controlSpec(item.control);
    const bool ownCaption = entry.kind == ControlKind::RadioGroup ||
                            (entry.kind == ControlKind::CheckBox && entry.caption != "ON" &&
                             entry.caption != "Enabled");
    if (ownCaption || entry.group.empty())
        return entry.caption;
    return controlSpec(entry.group)->caption;
}

std::string valueText(const ControlModel& controls, const std::string& name) {
    const ControlSpec& entry = *controlSpec(name);
    switch (entry.kind) {
        case ControlKind::CheckBox:
            return controls.checked(name) ? "on" : "off";
        case ControlKind::RadioGroup: {
            const int index = controls.index(name);
            if (index < 0 || static_cast<std::size_t>(index) >= entry.items.size())
                return "-";
            return entry.items[static_cast<std::size_t>(index)];
        }
        default: {
            const std::string& text = controls.text(name);
            const std::size_t first = text.find_first_not_of(' ');
            return first == std::string::npos ? std::string() : text.substr(first);
        }
    }
}

std::string listing(const ControlModel& controls) {
    std::string out;
    for (const Section& section : buildListing()) {
        out += section.title;
        out += '\n';
        for (const Line& line : section.lines) {
            out += "  ";
            if (!line.groupBox.empty()) {
                const ControlSpec& box = *controlSpec(line.groupBox);
                out += box.caption + (box.visible ? "" : " (hidden)") + " | ";
            }
            for (std::size_t i = 0; i < line.items.size(); ++i) {
                if (i > 0)
                    out += "  ";
                out += captionOf(line.items[i]) + ": " + valueText(controls, line.items[i].control);
            }
            out += '\n';
        }
    }
    return out;
}

// A control's value in the JSON: its check state, item index or text.
QJsonValue jsonValue(const ControlModel& controls, const std::string& name, ControlKind kind) {
    switch (kind) {
        case ControlKind::CheckBox:
            return controls.checked(name);
        case ControlKind::RadioGroup:
        case ControlKind::DropDownList:
            return controls.index(name);
        default:
            return QString::fromStdString(controls.text(name));
    }
}

// The six sets under the names their assignments take ("setB.chkExtendID5"),
// each as its editor shows it when opened.
void insertSets(QJsonObject& object, DataProcess& dp) {
    SetEditing editor(dp);
    for (int code = 1; code <= kCodeCount; ++code) {
        editor.open(code);
        for (const std::string& name : setEditorOptions())
            object.insert(QString::fromStdString(setControlKey(code, name)),
                          jsonValue(dp.controls, name, controlSpec(name, kSetEditorPage)->kind));
        // The flash time the editor works out, as the address page's alert
        // times are listed.
        object.insert(QString::fromStdString(setControlKey(code, ctl::lblSetAlerttime)),
                      QString::fromStdString(dp.controls.text(ctl::lblSetAlerttime)));
    }
}

}  // namespace

QJsonObject pagesJson(const ControlModel& controls) {
    QJsonObject object;
    for (const Section& section : buildListing())
        for (const Line& line : section.lines)
            for (const Item& item : line.items)
                object.insert(QString::fromStdString(item.control),
                              jsonValue(controls, item.control, controlSpec(item.control)->kind));
    return object;
}

int runShow(const QStringList& args) {
    static const QString kUsage = verbUsage("show");
    QCommandLineParser parser;
    parser.addOption(
        {"json", "Print one JSON object: control name to value, the six sets as setA.NAME ..."});
    parser.addPositionalArgument("IN.dat", "Codeplug file to show.");
    if (!parser.parse(QStringList{"halvernp-cli show"} + args))
        return usageError(parser.errorText(), kUsage);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return usageError("unexpected argument " + files.at(1), kUsage);

    CliSession cli;
    std::optional<std::string> from;
    if (!files.isEmpty())
        from = files.first().toStdString();
    if (!cli.open(from))
        return kExitFailure;
    if (!from) {
        // The start-up codeplug's standard page is filled when it is first
        // shown; the listing looks at both pages as a technician would.
        cli.session.editing().showPage(OptionPage::Standard);
        cli.session.editing().showPage(OptionPage::Address);
    }
    const ControlModel& controls = cli.session.data().controls;

    std::string out;
    if (parser.isSet("json")) {
        QJsonObject object = pagesJson(controls);
        insertSets(object, cli.session.data());
        out = QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
    } else {
        out = listing(controls);
    }
    printOutput(out);
    return kExitOk;
}

}  // namespace halvernp::cli
