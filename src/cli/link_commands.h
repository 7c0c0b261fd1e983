#pragma once

#include <QJsonObject>
#include <QStringList>

namespace halvernp {
class ControlModel;
}

namespace halvernp::cli {

// The verbs that talk to a pager, and the virtual pager to try them on. Each
// takes its arguments without the program name and the verb.
int runRead(const QStringList& args);
int runProgram(const QStringList& args);
int runSimulate(const QStringList& args);

// Both option pages as `show --json` prints them: each control's name with
// its text, check state or item index. Defined with the show verb.
QJsonObject pagesJson(const ControlModel& controls);

}  // namespace halvernp::cli
