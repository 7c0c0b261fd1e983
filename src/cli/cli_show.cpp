#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/commands.h"
#include "codeplug/address_rules.h"
#include "codeplug/battery.h"
#include "codeplug/controls.h"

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
    address.lines.push_back({"", {{"edtSerialNumber", ""}}});
    address.lines.push_back({"", {{"edtFrequency", ""}, {"edtR", "lblR"}, {"edtN", "lblN"}}});
    address.lines.push_back(
        {"", {{"rgpCodingFormatBaudRate", ""}, {"rgpBandOption", ""}, {"chkLEDFlashforever", ""}}});
    for (int n = 1; n <= kCodeCount; ++n) {
        const CodeControls& cc = codeControls(n);
        const std::string ns = std::to_string(n);
        address.lines.push_back({"",
                                 {{cc.edit, ""},
                                  {cc.enableBox, ""},
                                  {"chkDefaultAlert" + ns, ""},
                                  {"chkVIB" + ns, ""},
                                  {"chkBEEP" + ns, ""},
                                  {"chkVoice" + ns, ""},
                                  {"chkLED" + ns, ""},
                                  {"edtTime" + ns, ""},
                                  {"edtCadence" + ns, ""},
                                  {"edtRepeatcount" + ns, ""},
                                  {"lblAlerttime" + ns, ""}}});
    }

    Section standard{"Standard Option", {}};
    standard.lines.push_back(
        {"gpbStandard", {{"chkOutofRangeIndicator", ""}, {"chkInvertData", ""}}});
    auto alertRow = [](const std::string& prefix) {
        return std::vector<Item>{
            {"chk" + prefix + "VIB", ""},       {"chk" + prefix + "BEEP", ""},
            {"chk" + prefix + "Voice", ""},     {"chk" + prefix + "LED", ""},
            {"edt" + prefix + "Time", ""},      {"edt" + prefix + "Cadence", ""},
            {"edt" + prefix + "Repeatcnt", ""}, {"lbl" + prefix + "Alerttime", ""}};
    };
    std::vector<Item> outOfRange{{"edtOutofRangeTimer", ""}};
    for (Item& item : alertRow("OutofRange"))
        outOfRange.push_back(std::move(item));
    standard.lines.push_back({"gpbOutofRange", outOfRange});
    standard.lines.push_back({"gpbPowerOnAlert", alertRow("PowerAlert")});
    standard.lines.push_back(
        {"gpbPoweronStandby", {{"edtPowerLEDON", ""}, {"edtPowerLEDOFF", ""}}});
    standard.lines.push_back({"", {{"chkResetkey", ""}}});
    standard.lines.push_back({"gpbDisCharging",
                              {{kBatteryFields[0], "lblGreen"},
                               {kBatteryFields[1], "lblOrange"},
                               {kBatteryFields[2], "lblOrange"},
                               {kBatteryFields[3], "lblRed"}}});
    standard.lines.push_back({"gpbCharging",
                              {{kBatteryFields[4], "lblGreen1"},
                               {kBatteryFields[5], "lblOrange1"},
                               {kBatteryFields[6], "lblOrange1"},
                               {kBatteryFields[7], "lblRed1"}}});
    standard.lines.push_back(
        {"gpbChargeroffRecharg", {{kBatteryFields[8], "Label1"}, {kBatteryFields[9], "Label4"}}});
    standard.lines.push_back(
        {"gpbLowBattery", {{kBatteryFields[10], "Label5"}, {kBatteryFields[11], "Label6"}}});
    standard.lines.push_back({"", {{"edtBEEPFrequency", ""}}});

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

}  // namespace

QJsonObject pagesJson(const ControlModel& controls) {
    QJsonObject object;
    for (const Section& section : buildListing()) {
        for (const Line& line : section.lines) {
            for (const Item& item : line.items) {
                const QString key = QString::fromStdString(item.control);
                switch (controlSpec(item.control)->kind) {
                    case ControlKind::CheckBox:
                        object.insert(key, controls.checked(item.control));
                        break;
                    case ControlKind::RadioGroup:
                        object.insert(key, controls.index(item.control));
                        break;
                    default:
                        object.insert(key, QString::fromStdString(controls.text(item.control)));
                        break;
                }
            }
        }
    }
    return object;
}

int runShow(const QStringList& args) {
    static const QString kUsage =
        "Usage: halvernp-cli show [IN.dat] [--json]\n"
        "Shows both option pages of the start-up codeplug, or of IN loaded as Load Codeplug\n"
        "loads it.";
    QCommandLineParser parser;
    parser.addOption({"json", "Print one JSON object: control name to value."});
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

    const std::string out =
        parser.isSet("json")
            ? QJsonDocument(pagesJson(controls)).toJson(QJsonDocument::Indented).toStdString()
            : listing(controls);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return kExitOk;
}

}  // namespace halvernp::cli
