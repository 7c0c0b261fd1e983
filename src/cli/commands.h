#pragma once

#include <QJsonObject>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace halvernp::inline codeplug {
class ControlModel;
}  // namespace halvernp::inline codeplug

namespace halvernp::inline session {
class Session;
}  // namespace halvernp::inline session

namespace halvernp::cli {

// Each verb takes its arguments without the program name and the verb.
int runSave(const QStringList& args);
int runShow(const QStringList& args);
// The verbs that talk to a pager, and the virtual pager to try them on.
int runRead(const QStringList& args);
int runProgram(const QStringList& args);
int runSimulate(const QStringList& args);
// The serial ports of this machine and whether this user can open them.
int runPorts(const QStringList& args);
// The options of two codeplugs compared.
int runDiff(const QStringList& args);

// A verb of the command line with its usage, printed by `VERB --help` and
// after a usage error of the verb.
struct Verb {
    const char* name;
    int (*run)(const QStringList& args);
    const char* summary;  // its line in the program's usage
    const char* usage;
};
const std::vector<Verb>& verbs();
// The usage of a verb; empty for a name that is none.
QString verbUsage(std::string_view name);
// The program's usage: every verb's summary, --help and --version.
QString programUsage();
// True when the arguments ask for help (-h or --help before a "--").
bool asksForHelp(const QStringList& args);

// Both option pages as `show --json` prints them: each control's name with
// its text, check state or item index.
QJsonObject pagesJson(const ControlModel& controls);
// The whole of `show --json` for the session's codeplug: both pages as they
// were last filled, and the six sets.
QJsonObject codeplugJson(Session& session);

}  // namespace halvernp::cli
