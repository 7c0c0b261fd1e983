#pragma once

#include <QStringList>
#include <string>

namespace halvernp {
class DataProcess;
}

namespace halvernp::cli {

// Each verb takes its arguments without the program name and the verb.
int runSave(const QStringList& args);
int runShow(const QStringList& args);

// Loads a codeplug file into the working image as Load Codeplug does. Prints
// the reason when the file cannot be read.
bool loadFile(DataProcess& dp, const std::string& path);

// Saves the working image as Save Codeplug does: the version stamp, the file
// preparation, then the text through a temporary file. An existing OUT is
// refused unless overwrite is set; then it is first kept as OUT.bak.
bool saveFile(DataProcess& dp, const std::string& path, bool overwrite);

}  // namespace halvernp::cli
