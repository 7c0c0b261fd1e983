#pragma once

#include <string>
#include <string_view>
#include <vector>

// The temporary files of saves, shared by the platforms' file systems.
namespace halvernp::inline files::temporary {

// The marks of this program's temporary files: the new file of a save is
// written as NAME.halvernp-save-XXXXXX, the copy of an old file as
// NAME.bak.XXXXXX.
inline constexpr std::string_view kSaveMark = ".halvernp-save-";
inline constexpr std::string_view kCopyMark = ".bak.";

// stem followed by six random letters and digits.
std::string uniqueName(const std::string& stem);

// Each platform's own: the names of the files in a folder, and
// whether a file is a regular file of this user that no running save holds.
std::vector<std::string> fileNamesIn(const std::string& folder);
bool abandoned(const std::string& path);

}  // namespace halvernp::inline files::temporary
