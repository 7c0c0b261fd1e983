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

// No codeplug file comes near this size (one has 5,680 bytes); a larger
// input is refused before it is read whole.
inline constexpr std::size_t kMaxCodeplugFileBytes = 1024 * 1024;

// Reads a codeplug file as text with its line ends normalised. A file (or a
// device or pipe) with more than kMaxCodeplugFileBytes is refused unread.
std::optional<std::string> readCodeplugText(const std::string& path, std::string& error);

// Writes text through a temporary file in the same folder and renames it over
// path, so that an interrupted save never leaves a truncated file.
FileResult writeFileAtomically(const std::string& path, std::string_view text);

// Which step of replacing a file failed.
enum class ReplaceStep {
    None,
    Backup,      // the old file could not be copied: nothing changed
    Write,       // the new file could not be written: the old file and its backup stand
    KeepBackup,  // the new file is in place, but the old one could not become path + ".bak"
};

struct ReplaceResult {
    ReplaceStep failed = ReplaceStep::None;
    std::string error;     // the file layer's reason
    std::string keptCopy;  // KeepBackup: where the old file's copy is instead

    bool ok() const { return failed == ReplaceStep::None; }
};

// Replaces an existing file with text and keeps the old one as path + ".bak",
// in an order that loses nothing whichever step fails: the old file is first
// copied to a new file beside it, then the text is written through a
// temporary file and renamed over path, and only then does the copy replace
// an older backup. Until the last step the previous backup stands, and a copy
// that cannot become the backup stays where it is.
ReplaceResult replaceKeepingBackup(const std::string& path, std::string_view text);

// Writes text to a file that does not exist yet, never over one that does.
// Nothing is left behind when it fails.
FileResult writeNewFile(const std::string& path, std::string_view text);

// Waits until what was written to the open file descriptor is on the disk
// (fsync; FlushFileBuffers on Windows). False when the system says it is not.
bool flushToDisk(int fd);

// The first step of Save Codeplug: the save bit of code C's word and this
// program's version stamp.
void stampForSave(DataProcess& dp);

}  // namespace halvernp
