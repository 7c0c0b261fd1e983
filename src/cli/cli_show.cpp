/*
 * Prints a codeplug for the show verb, either as a readable listing or as one indented JSON
 * object. runShow opens the named file, or the start-up codeplug when none is given, and both
 * forms walk codeplugListing() for the two option pages. The six sets are read by opening each
 * code in turn in a SetEditing over the session's DataProcess and reading the controls right after
 * each open. pagesJson is also what read --json prints.
 */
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
#include "session/codeplug_listing.h"

namespace halvernp::cli {

namespace {

// The control's spec is dereferenced without a check, so name must be a known control. A choice
// whose index is negative or past its items prints "-". Text loses only its leading spaces, so
// text of all spaces becomes an empty string.
std::string valueText(const ControlModel& controls, const std::string& name) {
    const ControlSpec& entry = *controlSpec(name);
    switch (entry.kind) {
        case ControlKind::CheckBox:
            return controls.checked(name) ? "on" : "off";
        case ControlKind::RadioGroup:
        case ControlKind::DropDownList: {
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

// Each section gives a title line, then one two-space-indented line per listing line. That line is
// an optional group caption with " (hidden)" when the box is not visible, then "Caption: value"
// pairs separated by two spaces.
std::string listing(const ControlModel& controls) {
    std::string out;
    for (const ListingSection& section : codeplugListing()) {
        out += section.title;
        out += '\n';
        for (const ListingLine& line : section.lines) {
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

// The six sets as their editor shows each when opened: the post-alert LED
// flash with its flash time, the voice segment, and the extended IDs (the
// function of each one that is on). A group the editor hides for that code is
// marked so, as on the pages.
std::string setsListing(DataProcess& dp) {
    // One editor serves all six codes. Each open(code) comes before that code's values are read,
    // so every block shows the code just opened.
    SetEditing editor(dp);
    const auto caption = [](const std::string& name) {
        return controlSpec(name, kSetEditorPage)->caption;
    };
    // Hidden here means hidden by the editor for the code now open, not by the page.
    const auto box = [&](const char* name) {
        return caption(name) + (editor.shown(name) ? "" : " (hidden)");
    };
    // An empty text prints as "-", where the page listing would print nothing.
    const auto value = [&](const std::string& name) {
        const std::string text = valueText(dp.controls, name);
        return text.empty() ? std::string("-") : text;
    };
    std::string out;
    for (int code = 1; code <= kCodeCount; ++code) {
        editor.open(code);
        out += editor.caption() + "\n  " + box(ctl::gpbLEDFlash) + " | ";
        const char* const flash[] = {ctl::edtSetTime, ctl::edtSetLED1Cadence,
                                     ctl::edtSetLED2Cadence, ctl::edtSetRepeat,
                                     ctl::lblSetAlerttime};
        // Only the first field goes without the two-space separator. Each field is labelled with
        // the caption of its group rather than its own.
        for (const char* name : flash)
            out += (name == flash[0] ? "" : "  ") +
                   caption(controlSpec(name, kSetEditorPage)->group) + ": " + value(name);
        out += "\n  " + box(ctl::gpbSetVoiceSegment) + ": " + value(ctl::cboSetVoiceSegment);
        out += "\n  " + box(ctl::gpbExtendID) + " |";
        // Each row's checkbox and function list share the row's digit as a suffix. The function is
        // shown only for a ticked row; an unticked one prints "off".
        for (int row = 0; row < kExtendIdRows; ++row) {
            const std::string id(1, extendIdDigit(row));
            const std::string on = ctl::chkExtendID + id;
            out += (row == 0 ? " " : "  ") + caption("Label" + std::to_string(row + 1)) + ": " +
                   (dp.controls.checked(on) ? value(ctl::cboExtendIDfunction + id) : "off");
        }
        out += '\n';
    }
    return out;
}

// A control's value in the JSON: its check state, item index or text.
QJsonValue jsonValue(const ControlModel& controls, const std::string& name, ControlKind kind) {
    // Unlike valueText, choices give their item index, not the item's text, and text is kept
    // untrimmed.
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
    // Keys come from setControlKey, so each code's copy of a control gets its own key.
    SetEditing editor(dp);
    for (int code = 1; code <= kCodeCount; ++code) {
        editor.open(code);
        // The alert time is added apart from the editor's options, always as text.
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
    // Keys are bare control names, so a control listed twice keeps only its last insert.
    for (const ListingSection& section : codeplugListing())
        for (const ListingLine& line : section.lines)
            for (const ListingItem& item : line.items)
                object.insert(QString::fromStdString(item.control),
                              jsonValue(controls, item.control, controlSpec(item.control)->kind));
    return object;
}

QJsonObject codeplugJson(Session& session) {
    QJsonObject object = pagesJson(session.data().controls);
    insertSets(object, session.data());
    return object;
}

int runShow(const QStringList& args) {
    static const QString kUsage = verbUsage("show");
    QCommandLineParser parser;
    parser.addOption(
        {"json", "Print one JSON object: control name to value, the six sets as setA.NAME ..."});
    parser.addPositionalArgument("IN.dat", "Codeplug file to show.");
    QString error;
    if (!parseArguments(parser, "show", args, error))
        return usageError(error, kUsage);
    const QStringList files = parser.positionalArguments();
    // At most one file is taken; with none, the start-up codeplug is shown.
    if (files.size() > 1)
        return usageError("unexpected argument " + files.at(1), kUsage);

    CliSession cli;
    std::optional<std::string> from;
    if (!files.isEmpty())
        from = pathArgument(files.first());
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
    // The JSON holds the raw values (indexes and untrimmed text); the text form lists the pages,
    // then the sets.
    if (parser.isSet("json")) {
        out =
            QJsonDocument(codeplugJson(cli.session)).toJson(QJsonDocument::Indented).toStdString();
    } else {
        out = listing(controls) + setsListing(cli.session.data());
    }
    printOutput(out);
    return kExitOk;
}

}  // namespace halvernp::cli
