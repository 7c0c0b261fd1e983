#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codeplug/firmware.h"
#include "codeplug/led_ticks.h"

namespace halvernp::inline codeplug {
class CodeplugImage;
class DataProcess;
}  // namespace halvernp::inline codeplug

namespace halvernp::inline link {

inline constexpr const char* kFatDataError =
    "FAT data Error,Please Read Pager or Load Codeplug again";
inline constexpr const char* kPatchDataError =
    "Data Error,Please Read Pager or Load Codeplug again. (DE1)";
inline constexpr const char* kTimerFirmwareMessage =
    "This Out of Range Timer of FW version only supports 10-120 seconds, please contact service "
    "center for further information.";
inline constexpr const char* kFrequencyNoMatch =
    "Frequency no Match, Please Read Pager or Load Codeplug again.\nPager's frequency range is ";
inline constexpr const char* kFrequencyBandNoMatch =
    "Frequency band no Match, Please Read Pager or Load Codeplug again.\nPager's frequency range "
    "is ";

// --- Patch level and patch kind ------------------------------------------

// Whether a pager with this firmware may hold (and be read or programmed
// over) a patch of this level: no limit below 10101, up to 3 through 10204,
// up to 7 from 10205.
bool patchLevelAllowed(std::uint32_t firmwareVersion, std::uint8_t patchLevel);

// The patch kind (0-7) this firmware takes; nothing below 10101.
std::optional<int> patchKindFor(std::uint32_t firmwareVersion);

// Places the patch for dp.firmwareVersion into the working image: fills the
// patch area 0x500-0x7FF with 0x60, writes the kind's FAT catalogue entry
// and its patch block at 0x600. Returns the kind placed; nothing (and the
// image unchanged) below firmware 10101.
std::optional<int> placePatch(DataProcess& dp);

// --- Patch block write ------------------------------------------------------

inline constexpr std::size_t kMaxPatchChunk = 255;
inline constexpr std::size_t kMaxPatchChunks = 5;
inline constexpr std::size_t kMaxPatchLength = kMaxPatchChunk * kMaxPatchChunks;  // 1275

// One write of the patch block: its address, its byte count and the four
// header bytes (address high, low, count - 1 high, low).
struct PatchChunk {
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    std::array<std::uint8_t, 4> header{};

    friend bool operator==(const PatchChunk&, const PatchChunk&) = default;
};

// Why the working image's patch block cannot be written.
enum class PatchPlanFault {
    None,
    Fat,       // FAT checksum wrong, or a block that does not fit the image or the chunks
    Checksum,  // the patch block's own checksum is wrong
};

struct PatchWritePlan {
    std::vector<PatchChunk> chunks;  // empty when refused
    std::size_t progressTotal = 0;   // the patch length + 511, the gauge's full scale
    PatchPlanFault fault = PatchPlanFault::None;
    // The refusal's message (not yet shown); nullptr when the block may be
    // written.
    const char* error = nullptr;

    bool ok() const { return fault == PatchPlanFault::None; }
};

// Checks the FAT and the patch block of the working image and splits the
// block into chunks of at most 255 bytes. A block that the FAT places
// outside the image, longer than five chunks or too short to hold its level
// and checksum is refused as bad FAT data. On success lastSeenPatchLevel
// becomes the block's patch level. Shows no message.
PatchWritePlan preparePatchWrite(DataProcess& dp);

// --- Out of Range Timer -----------------------------------------------------

// Shows the stored Out of Range Timer in seconds in edtOutofRangeTimer and
// stores it the way the firmware reads it: through the Out of Range Timer
// rule from firmware 10204, otherwise in whole seconds up to 120 (a longer
// timer is cut to 120 with a message) with bit 3 of 0x1E7 cleared.
void normaliseOutOfRangeTimer(DataProcess& dp);

// --- Band match -------------------------------------------------------------

// The frequency range of a pager band for the band messages, such as
// "143.0000~152.9875"; nothing for a pair no pager has.
std::optional<std::string> frequencyRangeText(int bandGroup, int subBand);

enum class BandMatch { Accept, Refuse, EndSilently };
struct BandMatchResult {
    BandMatch outcome = BandMatch::Accept;
    std::string message;  // the text to show when refused
};
// Compares the band group and sub-band of record (gc, sc) with the pager's
// (gp, sp) before an initialised pager is programmed.
BandMatchResult matchPagerBand(int gc, int sc, int gp, int sp);

// --- Serial number and firmware version field --------------------------------

// Ten bytes, each a digit or an upper-case letter.
bool isSerialNumberValid(std::span<const std::uint8_t> bytes);
// The serial number of the image (0x1ED-0x1F6).
bool isSerialNumberValid(const CodeplugImage& image);

// Copies a pager's own serial number into the working image when it is ten
// digits or letters of either case; returns whether it did.
bool adoptPagerSerialNumber(DataProcess& dp, std::span<const std::uint8_t> bytes);

// Writes firmwareVersionAtRead into the firmware version field 0x1E4-0x1E6
// as packed BCD.
void writeFirmwareVersionField(DataProcess& dp);

}  // namespace halvernp::inline link
