#pragma once

#include <QDateTime>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codeplug/address_rules.h"
#include "codeplug/image.h"
#include "files/file_io.h"
#include "link/transactions.h"

namespace halvernp::inline session {

// One code as a pager received it: its address and whether it is switched on.
struct CodeWritten {
    std::uint32_t address = 0;
    bool enabled = false;
};
using CodesWritten = std::array<CodeWritten, kCodeCount>;

// What one Program Pager did, as the programming log keeps it. A value the
// run did not get as far as learning is empty.
struct ProgrammingRecord {
    QDateTime time;
    std::string port;
    std::string serialNumber;     // the pager's, as written into it
    std::string firmware;         // the six firmware digits of its identification
    std::string codeplugVersion;  // the version stamp of the codeplug written
    std::string frequency;        // MHz, as the frequency field shows it
    CodesWritten codes;
    std::optional<int> patchKind;  // set once the pager is being written
    TransactionResult result;
    // The row written when the first block write begins, before the outcome
    // is known: should the program be killed or the power fail during the
    // writes, this row is the last one of the pager.
    bool beingWritten = false;
};

// The codes A to F of an image.
CodesWritten codesOf(const CodeplugImage& image);

// The firmware digits of an identification text: its characters 12 to 17, or
// the whole text when it is shorter.
std::string firmwareTextOf(const std::string& identification);
// The firmware version those digits name; nothing unless they are six digits.
std::optional<std::uint32_t> firmwareVersionOf(std::string_view firmwareText);

// A reason of Read Pager or Program Pager in a few words, for the log and
// for the lines of a production run: "write failed".
const char* reasonText(TransactionReason reason);
// An outcome as a word: "programmed", "refused", "failed", "cancelled".
const char* outcomeWord(Outcome outcome);
// The outcome cell of a row written while the pager is being written.
inline constexpr const char* kBeingWrittenWord = "being written";

// Text from outside (the pager's serial number and version texts) made safe
// to print and to keep: every byte that is not printable ASCII becomes '?'.
std::string printableText(std::string_view text);

// One CSV cell (RFC 4180) of printable text: quoted when it holds a comma or
// a quote, quotes doubled. A cell that a spreadsheet would take for a
// formula (one beginning with =, +, - or @) gets a leading apostrophe.
std::string csvCell(std::string_view text);

// The header row and one record's row, each ending in "\r\n".
std::string programmingLogHeader();
std::string programmingLogRow(const ProgrammingRecord& record);

// Appends the record's row to the log file, creating its folder and the file
// (with its header row) when needed. The row goes whole or not at all: a
// write that fails partway (a full disk) is cut back to where the row began,
// and a last line left without its line end (by a crash) gets one first. The
// row is flushed to the disk before this returns, so that a crash loses at
// most the row being written. Empty when it was written, otherwise the
// reason.
FileResult appendToProgrammingLog(const std::string& path, const ProgrammingRecord& record);

// The latest row of one pager in the log, as far as a later read cares.
struct LoggedProgramming {
    std::string time;  // the row's date and time, as written
    std::string port;
    // The writes of that programming began and never ended (the row written
    // when they began is the last), or a block write failed: the pager may
    // hold parts of two codeplugs.
    bool interrupted = false;
};

// Which rows latestProgrammingOf looks at.
enum class LogKey { SerialNumber, Port };

// The latest row of the log at path whose serial number (or port) is value;
// nothing when the log has none (or cannot be read). The log is read line by
// line, with a bound on a line; only a regular file is read.
std::optional<LoggedProgramming> latestProgrammingOf(const std::string& path, LogKey key,
                                                     const std::string& value);

}  // namespace halvernp::inline session
