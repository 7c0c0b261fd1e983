#include "entries/fuzz_entries.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "codeplug/controls.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "entries/scripted_pager.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"
#include "link/clock.h"
#include "link/ioprocess.h"
#include "link/port_names.h"
#include "link/settings_file.h"
#include "link/transactions.h"
#include "session/assignments.h"
#include "session/session.h"

namespace halvernp::fuzz {

namespace {

namespace fm = fieldmap;

std::string_view textOf(Input input) {
    return {reinterpret_cast<const char*>(input.data()), input.size()};
}

// A property that must hold for every input.
void require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// A freshly started program with the start-up codeplug.
struct StartedProgram : DataProcess {
    explicit StartedProgram(UserIO& user) : DataProcess(user) { initialiseWorkingImage(*this); }
};

// Puts a program back as a freshly started one stands: a copy of it, made in
// the same place, so that whatever refers to the program (its link) still
// does, and a member added to DataProcess is restored without anyone having
// to remember it here. Both were made with the same UserIO.
void restore(DataProcess& dp, const DataProcess& fresh) {
    require(&dp.io == &fresh.io, "a program is restored from one with its own UserIO");
    dp.~DataProcess();
    new (&dp) DataProcess(fresh);
}

// --- one transaction against a scripted pager ---------------------------------

using TransactionCall = TransactionResult (*)(IOProcess&);

// The program, kept from one input to the next and restored before each.
struct LinkedProgram {
    FakeClock clock;
    ScriptedPagerPort port{{}, clock};
    ScriptedTechnician io{&port};
    DataProcess fresh{io};
    DataProcess dp{io};
    std::optional<IOProcess> link;

    explicit LinkedProgram(bool validSerialNumber) {
        initialiseWorkingImage(fresh);
        if (validSerialNumber)
            fresh.working.setText(fm::kSerialNumber, "QKAPABA123");
    }

    void restart(Input script) {
        restore(dp, fresh);
        clock = FakeClock();
        port.reset(script);
        io = ScriptedTechnician(&port);
        link.emplace("COM1", port, clock, dp);
    }
};

void againstScriptedPager(Input input, TransactionCall transaction, bool validSerialNumber) {
    static LinkedProgram program(false);
    static LinkedProgram programmable(true);
    LinkedProgram& p = validSerialNumber ? programmable : program;
    p.restart(input);
    const TransactionResult result = transaction(*p.link);
    require(result.ok() == (result.reason == TransactionReason::None),
            "a transaction succeeds exactly when it has no reason");
}

// --- settings of the option pages ---------------------------------------------

// Each line of the input is one setting: its first byte picks the control,
// the rest is the value. An edit is given the characters its key filter lets
// through, as typing would; a check box is on or off by the parity of the
// value's first byte; a radio group takes an item index, one past the last
// included.
std::vector<Assignment> assignmentsIn(std::string_view text, const Session& session) {
    std::vector<Assignment> out;
    const auto& controls = assignmentControls();
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty())
            continue;
        const ControlSpec& spec = *controls[static_cast<unsigned char>(line[0]) % controls.size()];
        const std::string_view raw = line.substr(1);
        Assignment a{spec.name, {}};
        if (spec.kind == ControlKind::CheckBox) {
            a.value = !raw.empty() && (raw[0] & 1) ? "on" : "off";
        } else if (spec.kind == ControlKind::RadioGroup) {
            const std::size_t pick = raw.empty() ? 0 : static_cast<unsigned char>(raw[0]);
            a.value = std::to_string(pick % (spec.items.size() + 1));
        } else {
            for (char ch : raw)
                if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F &&
                    session.editing().acceptsKey(spec.name, ch))
                    a.value.push_back(ch);
            if (spec.maxLength > 0 && a.value.size() > static_cast<std::size_t>(spec.maxLength))
                a.value.resize(static_cast<std::size_t>(spec.maxLength));
        }
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace

void codeplugFile(Input input) {
    static ScriptedTechnician io;
    static const StartedProgram fresh(io);
    static DataProcess first(io), second(io);
    restore(first, fresh);
    const std::string text = normaliseLineEnds(textOf(input));
    if (!loadCodeplugFile(first, text).ok()) {
        require(first.working == fresh.working, "a file that does not load changes nothing");
        return;
    }
    const auto saved = formatCodeplugFile(first);
    require(saved.has_value(), "a codeplug that loaded can be saved");
    require(saved->size() == kFileSize, "a saved codeplug file has 5,680 bytes");

    restore(second, fresh);
    require(loadCodeplugFile(second, *saved).ok(), "a saved codeplug loads");
    const auto again = formatCodeplugFile(second);
    require(again && *again == *saved, "saving a loaded save gives the same text");
}

void settingsFile(Input input) {
    const AppSettings settings = parseSettings(textOf(input));
    require(settings.port >= 1 && settings.port <= kPortCount, "the port read is 1-256");
    const std::string text = formatSettings(settings);
    require(parseSettings(text).port == settings.port, "the port written reads back");
}

void portMap(Input input) {
    const std::string_view text = textOf(input);
    const PortOverrides overrides = PortOverrides::parse(text);
    require(!overrides.devicePath(0) && !overrides.devicePath(kPortCount + 1),
            "only ports 1-256 have overrides");
    for (int n = 1; n <= kPortCount; ++n)
        if (const auto path = overrides.devicePath(n))
            require(!path->empty() && path->find('\n') == std::string::npos,
                    "an override names a device on one line");
    const auto typed = resolvePort(text.substr(0, text.find('\n')), overrides);
    require(!typed || typed->number == 0 || (typed->number >= 1 && typed->number <= kPortCount),
            "a typed port is a device path or a port 1-256");
}

void readPager(Input input) {
    againstScriptedPager(input, &halvernp::readPager, false);
}

void programPager(Input input) {
    againstScriptedPager(input, &halvernp::programPager, true);
}

void assignments(Input input) {
    ScriptedTechnician io;
    Session session(io);
    const std::vector<Assignment> list = assignmentsIn(textOf(input), session);
    applyAssignments(session, list);
    if (!session.beginSave().ok())
        return;
    const auto saved = formatCodeplugFile(session.data());
    if (!saved)
        return;
    static ScriptedTechnician quiet;
    static const StartedProgram fresh(quiet);
    static DataProcess reloaded(quiet);
    restore(reloaded, fresh);
    require(loadCodeplugFile(reloaded, *saved).ok(), "what the settings saved loads");
}

const std::vector<const ControlSpec*>& assignmentControls() {
    static const std::vector<const ControlSpec*> controls = [] {
        std::vector<const ControlSpec*> out;
        for (const ControlSpec& spec : controlTable())
            if (spec.kind == ControlKind::Edit || spec.kind == ControlKind::CheckBox ||
                spec.kind == ControlKind::RadioGroup)
                out.push_back(&spec);
        return out;
    }();
    return controls;
}

std::span<const Target> targets() {
    static constexpr Target kTargets[] = {
        {"codeplug_file", &codeplugFile}, {"settings_file", &settingsFile},
        {"port_map", &portMap},           {"read_pager", &readPager},
        {"program_pager", &programPager}, {"assignments", &assignments},
    };
    return kTargets;
}

}  // namespace halvernp::fuzz
