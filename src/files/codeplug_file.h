#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codeplug/outcome.h"

namespace halvernp::inline codeplug {
class CodeplugImage;
class DataProcess;
}  // namespace halvernp::inline codeplug

namespace halvernp::inline files {

inline constexpr const char* kFileHeaderRecord = "S00900004B4F42414C5439";
inline constexpr const char* kFileTrailerRecord = "S90901004B4F42414C5438";
inline constexpr std::size_t kFileRecords = 128;
inline constexpr std::size_t kFileSize = 5680;

namespace filemsg {
inline constexpr const char* kFatError = "FAT data Error,Please Read Pager or Load Codeplug again.";
inline constexpr const char* kPatchError =
    "Data Error,Please Read Pager or Load Codeplug again. (DE2)";
inline constexpr const char* kRecordChecksum =
    "*** File I/O Error ***\nError checking on record failed!";
inline constexpr const char* kPagerId = "PAGER ID ERROR,Please Update Codeplug file";
inline constexpr const char* kFlex = "Pager ID is FLEX,Please load file again";
inline constexpr const char* kLaterVersion =
    "This codeplug has been saved with a later\nZAV version. It cannot be load by this ZAV.";
inline constexpr const char* kNoSignature = "The file does not have data, Please Update File";
inline constexpr const char* kFileFat = "The file Data Error, Please Update file.";
inline constexpr const char* kFilePatch = "The file data Error, Please Update File";
}  // namespace filemsg

// Why a codeplug file was not loaded.
enum class LoadReason {
    None,
    PendingEdit,    // the edit being committed stopped the command
    Unreadable,     // the file could not be read, or is too large to be a codeplug
    MissingRecord,  // the text stops before all 128 data records
    RecordChecksum,
    PagerId,
    FlexPager,
    LaterVersion,
    BadBandByte,
    NoSignature,
    Fat,
    Patch,
};
using LoadResult = Result<LoadReason>;

// The message for a file whose text stops before record `record` (1-based) of
// 128 is complete, or that holds no further "S1" for it.
std::string missingRecordMessage(std::size_t record, bool cutShort);

// The 130 lines of S-record text for an image as it stands, without any
// preparation.
std::string codeplugText(const CodeplugImage& image);

// Checks the working image's FAT and patch block and fills the patch area after
// the block with 0x60. Shows the message of the failing check.
bool checkWorkingImage(DataProcess& dp);

// Prepares the working image in place and returns the 130-line S-record text,
// or nothing when the image check failed (its message was shown).
std::optional<std::string> formatCodeplugFile(DataProcess& dp);

// Parses and checks S-record text whose line ends are "\r\n"; on success the
// working image, the values beside it and both pages hold the file's codeplug.
// On failure (Refused, with the failing check's reason) a message was shown
// and the working image is unchanged.
LoadResult loadCodeplugFile(DataProcess& dp, std::string_view text);

// The two hex digits of one S1 record's checksum for record k and its data.
std::uint8_t recordChecksum(std::size_t k, const std::uint8_t* data);

}  // namespace halvernp::inline files
