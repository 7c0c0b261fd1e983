#pragma once

#include <QJsonObject>
#include <QStringList>
#include <string>

namespace halvernp {
class ControlModel;
}  // namespace halvernp

namespace halvernp::cli {

// Each verb takes its arguments without the program name and the verb.
int runSave(const QStringList& args);
int runShow(const QStringList& args);
// The verbs that talk to a pager, and the virtual pager to try them on.
int runRead(const QStringList& args);
int runProgram(const QStringList& args);
int runSimulate(const QStringList& args);

// Both option pages as `show --json` prints them: each control's name with
// its text, check state or item index.
QJsonObject pagesJson(const ControlModel& controls);

}  // namespace halvernp::cli
