#pragma once

#include <QJsonObject>
#include <QStringList>
#include <string>

namespace halvernp {
class ControlModel;
class DataProcess;
}  // namespace halvernp

namespace halvernp::cli {

// Each verb takes its arguments without the program name and the verb.
int runSave(const QStringList& args);
int runShow(const QStringList& args);
// The verbs that talk to a pager, and the virtual pager to try them on.
int runRead(const QStringList& args);
int runProgram(const QStringList& args);
int runSimulate(const QStringList& args);

// Loads a codeplug file into the working image as Load Codeplug does. Prints
// the reason when the file cannot be read.
bool loadFile(DataProcess& dp, const std::string& path);

// Saves the working image as Save Codeplug does: the version stamp, the file
// preparation, then the text through a temporary file. An existing OUT is
// refused unless overwrite is set; then it is first kept as OUT.bak.
bool saveFile(DataProcess& dp, const std::string& path, bool overwrite);

// Both option pages as `show --json` prints them: each control's name with
// its text, check state or item index.
QJsonObject pagesJson(const ControlModel& controls);

}  // namespace halvernp::cli
