#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvernp {

class DataProcess;

// Rebuilds text with "\r\n" after every line, whether its lines ended in CR,
// LF or both; the text stops at a NUL byte.
std::string normaliseLineEnds(std::string_view raw);

struct FileResult {
    bool ok = false;
    std::string error;  // the file layer's reason, for the message
};

// Reads a codeplug file as text with its line ends normalised.
std::optional<std::string> readCodeplugText(const std::string& path, std::string& error);

// Writes text through a temporary file in the same folder and renames it over
// path, so that an interrupted save never leaves a truncated file.
FileResult writeFileAtomically(const std::string& path, std::string_view text);

// Copies an existing file to path + ".bak", replacing an older backup.
FileResult backupFile(const std::string& path);

// The first step of Save Codeplug: the save bit of code C's word and this
// program's version stamp.
void stampForSave(DataProcess& dp);

}  // namespace halvernp
