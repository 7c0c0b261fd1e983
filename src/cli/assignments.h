#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "codeplug/dataprocess.h"
#include "codeplug/field_editing.h"

namespace halvernp::cli {

// The working codeplug as the window holds it: the start-up image or a file
// loaded as Load Codeplug loads it, both option pages filled, the field
// handlers in place and the address page shown.
class Session {
  public:
    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Takes the codeplug from a file, or keeps the start-up image when there
    // is none. False when the file could not be loaded (its message was shown).
    bool open(const std::optional<std::string>& from);

    CliIO io;
    DataProcess dp;
    FieldEditing editing;
};

// One NAME=VALUE argument.
struct Assignment {
    std::string name;
    std::string value;
};

// Splits NAME=VALUE arguments; nothing (with the reason) for an argument
// without "=" or with an empty name.
std::optional<std::vector<Assignment>> parseAssignments(const QStringList& args, QString& error);

struct AssignmentResult {
    int exitCode = kExitOk;  // kExitOk, kExitReplaced or kExitUsage
    QString usageError;      // with kExitUsage
};

// Applies the assignments in order as a technician would in the window: the
// page of the control is shown, the control takes the focus, an edit receives
// the value as typed text and is left so that its rule runs, a check box
// ("on", "off") or radio group (item index) changes and its click handler
// stores it. Names and values are checked before anything runs; a control that
// is disabled when its turn comes stops the run. kExitReplaced when a rule
// replaced or refused a value; kExitUsage leaves the codeplug unfit to write.
AssignmentResult applyAssignments(Session& session, const std::vector<Assignment>& assignments);

}  // namespace halvernp::cli
