#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace halvernp::inline codeplug {
class DataProcess;
}  // namespace halvernp::inline codeplug

namespace halvernp::inline files {

// Rebuilds text with "\r\n" after every line, whether its lines ended in CR,
// LF or both; the text stops at a NUL byte.
std::string normaliseLineEnds(std::string_view raw);

// No codeplug file comes near this size (one has 5,680 bytes); a larger
// input is refused before it is read whole.
inline constexpr std::size_t kMaxCodeplugFileBytes = 1024 * 1024;

// Reads a whole regular file of at most limit bytes as it stands. Anything
// that is not a regular file is refused unopened, and a larger file unread,
// with tooLarge set; any other failure gives the file layer's reason.
std::optional<std::string> readBoundedFile(const std::string& path, std::size_t limit,
                                           std::string& error, bool& tooLarge);

// Reads a codeplug file as text with its line ends normalised. A file with
// more than kMaxCodeplugFileBytes is refused unread, and so is anything that
// is not a regular file (a FIFO, a device, a directory).
std::optional<std::string> readCodeplugText(const std::string& path, std::string& error);

// Which step of replacing a file failed.
enum class ReplaceStep {
    None,
    Target,      // path, or path + ".bak", is not a file that may be replaced: nothing changed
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
// that cannot become the backup stays where it is. A path or a backup name
// that is not a regular file, or a read-only path, is refused first.
ReplaceResult replaceKeepingBackup(const std::string& path, std::string_view text);

// The first step of Save Codeplug: the save bit of code C's word and this
// program's version stamp.
void stampForSave(DataProcess& dp);

}  // namespace halvernp::inline files
