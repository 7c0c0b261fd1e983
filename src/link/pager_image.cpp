/*
 * Applies firmware-dependent rules to a pager's codeplug held in DataProcess. It works out which
 * patch kind and patch level a firmware takes, and lays the catalogue's patch into the working
 * image. It validates the patch block and cuts it into write chunks with four-byte headers. It
 * also fits the out-of-range timer to the firmware, compares frequency bands and checks or adopts
 * serial numbers.
 */
#include "link/pager_image.h"

#include <algorithm>

#include "codeplug/alert_rules.h"
#include "codeplug/control_names.h"
#include "codeplug/conversions.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/frequency.h"
#include "codeplug/standard_codec.h"
#include "codeplug/text.h"

namespace halvernp::inline link {

namespace fm = fieldmap;

namespace {

// Highest patch level a firmware accepts, from the first row whose firmware
// it reaches; firmware below every row accepts any level.
struct LevelLimit {
    std::uint32_t fromFirmware;
    std::uint8_t maxLevel;
};
// Rows run from the highest firmware down, so the first row reached decides. For example, firmware
// at or above kPatched but below kWidePatchLevels allows levels 0 to 3.
constexpr LevelLimit kLevelLimits[] = {{firmware::kWidePatchLevels, 7}, {firmware::kPatched, 3}};

// The patch kind of a firmware, from the first row it reaches.
struct KindRow {
    std::uint32_t fromFirmware;
    int kind;
};
// Rows run from the highest firmware down, so 10205 gives kind 3, 10207 gives 7, and firmware
// below kPatched gives no kind.
constexpr KindRow kPatchKinds[] = {{10206, 7}, {10205, 3}, {10204, 5}, {firmware::kPatched, 1}};

constexpr const char* kOutOfRangeTimerField = ctl::edtOutofRangeTimer;
constexpr int kMaxTimerSeconds = 120;

}  // namespace

bool patchLevelAllowed(std::uint32_t firmwareVersion, std::uint8_t patchLevel) {
    for (const LevelLimit& row : kLevelLimits)
        if (firmwareVersion >= row.fromFirmware)
            return patchLevel <= row.maxLevel;
    return true;
}

std::optional<int> patchKindFor(std::uint32_t firmwareVersion) {
    for (const KindRow& row : kPatchKinds)
        if (firmwareVersion >= row.fromFirmware)
            return row.kind;
    return std::nullopt;
}

std::optional<int> placePatch(DataProcess& dp) {
    const auto kind = patchKindFor(dp.firmwareVersion);
    if (!kind)
        return std::nullopt;
    // The kind is used directly as the index into the catalogue.
    const PatchKind& patch = dp.defaults.catalogue[static_cast<std::size_t>(*kind)];
    CodeplugImage& img = dp.working;
    // The whole area from kPatchArea to the image's end is set to kPatchFill first, so bytes the
    // new patch does not cover keep nothing of an earlier one.
    for (std::size_t i = fm::kPatchArea; i < CodeplugImage::kSize; ++i)
        img[i] = fm::kPatchFill;
    for (std::size_t i = 0; i < fm::kFatSize; ++i)
        img[fm::kFat + i] = patch.fat[i];
    // patch.block's own length decides how many bytes from kPatchBlockStart are written.
    for (std::size_t i = 0; i < patch.block.size(); ++i)
        img.setByte(fm::kPatchBlockStart + i, patch.block[i]);
    return kind;
}

PatchWritePlan preparePatchWrite(DataProcess& dp) {
    const CodeplugImage& img = dp.working;
    const std::size_t start = img.be16(fm::kFatStart);
    const std::size_t length = img.be16(fm::kFatLength);
    PatchWritePlan plan;
    // The gauge counts blocks A and B before the patch block.
    plan.progressTotal = length + fm::kBlocksAB.size;

    // The block must hold its level and checksum, fit the chunk table and
    // lie inside the image.
    if (img[fm::kFatChecksum] != fatChecksum(img) || length < fm::kPatchTrailer ||
        length > kMaxPatchLength || start + length > CodeplugImage::kSize) {
        plan.fault = PatchPlanFault::Fat;
        plan.error = kFatDataError;
        return plan;
    }
    const fm::Area block{start, length};
    // The block's stored 16-bit checksum must equal the sum over its checksummed bytes.
    if (img.be16(fm::checksumOf(block)) !=
        imageChecksum16(img, block.address, fm::checksummedBytes(block))) {
        plan.fault = PatchPlanFault::Checksum;
        plan.error = kPatchDataError;
        return plan;
    }

    // Each chunk holds at most kMaxPatchChunk bytes and the last takes the rest. For example,
    // length 600 with a limit of 255 gives 255, 255 and 90.
    for (std::size_t offset = 0; offset < length; offset += kMaxPatchChunk) {
        const auto chunkStart = static_cast<std::uint16_t>(start + offset);
        const auto count = static_cast<std::uint16_t>(std::min(kMaxPatchChunk, length - offset));
        const auto last = static_cast<std::uint16_t>(count - 1);
        // The four bytes repeat a block frame's address and count-less-one layout, high bytes
        // first.
        plan.chunks.push_back(PatchChunk{
            chunkStart,
            count,
            {static_cast<std::uint8_t>(chunkStart >> 8), static_cast<std::uint8_t>(chunkStart),
             static_cast<std::uint8_t>(last >> 8), static_cast<std::uint8_t>(last)}});
    }
    // lastSeenPatchLevel changes only for a plan without a fault.
    dp.lastSeenPatchLevel = img[fm::patchLevelOf(block)];
    return plan;
}

void normaliseOutOfRangeTimer(DataProcess& dp) {
    int seconds = outOfRangeTimerSeconds(dp);
    dp.controls.setText(kOutOfRangeTimerField, std::to_string(seconds));
    if (dp.firmwareVersion >= firmware::kTimerIn5s) {
        commitOutOfRangeTimer(dp);
        return;
    }
    // Older firmware counts whole seconds.
    if (seconds > kMaxTimerSeconds) {
        dp.message(kTimerFirmwareMessage);
        seconds = kMaxTimerSeconds;
    }
    dp.working.setField(fm::kOutOfRangeTimer, fm::kOutOfRangeTimerMask,
                        static_cast<std::uint8_t>(seconds));
    dp.working.setBits(fm::kOptionFlags, fm::kOptionTimerIn5s, false);
    // The field is written again, so it shows the capped value rather than the one read.
    dp.controls.setText(kOutOfRangeTimerField, std::to_string(seconds));
}

std::optional<std::string> frequencyRangeText(int bandGroup, int subBand) {
    const FrequencyBand* band = frequencyBandOf(bandGroup, subBand);
    if (band == nullptr)
        return std::nullopt;
    return frequencyText(band->lowHz) + "~" + frequencyText(band->highHz);
}

BandMatchResult matchPagerBand(int gc, int sc, int gp, int sp) {
    const auto range = frequencyRangeText(gp, sp);
    // When the groups differ, a pager in group 3 is accepted. A known range is refused with a
    // message, and otherwise the check ends without one.
    if (gc != gp) {
        if (gp == 3)
            return {BandMatch::Accept, {}};
        if (range)
            return {BandMatch::Refuse, kFrequencyNoMatch + *range + "."};
        return {BandMatch::EndSilently, {}};
    }
    // A pager whose own band byte names no band is not held against the image.
    if (!range || sc == sp)
        return {BandMatch::Accept, {}};
    return {BandMatch::Refuse, kFrequencyBandNoMatch + *range + "."};
}

// Requires exactly kSerialNumberLength bytes, each a digit or an upper-case letter.
bool isSerialNumberValid(std::span<const std::uint8_t> bytes) {
    return bytes.size() == fm::kSerialNumberLength &&
           std::all_of(bytes.begin(), bytes.end(),
                       [](std::uint8_t c) { return isDigit(c) || isUpper(c); });
}

bool isSerialNumberValid(const CodeplugImage& image) {
    return isSerialNumberValid(
        std::span<const std::uint8_t>(image.data() + fm::kSerialNumber, fm::kSerialNumberLength));
}

bool adoptPagerSerialNumber(DataProcess& dp, std::span<const std::uint8_t> bytes) {
    // Unlike isSerialNumberValid, lower-case letters pass here too. Nothing is copied unless every
    // byte passes.
    const bool usable = bytes.size() == fm::kSerialNumberLength &&
                        std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t c) {
                            return isDigit(c) || isUpper(c) || isLower(c);
                        });
    if (!usable)
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        dp.working[fm::kSerialNumber + i] = bytes[i];
    return true;
}

void writeFirmwareVersionField(DataProcess& dp) {
    // Uses firmwareVersionAtRead, not firmwareVersion, and stores it as BCD at kFirmwareVersion.
    writeBcdVersion(dp.working, fm::kFirmwareVersion, dp.firmwareVersionAtRead);
}

}  // namespace halvernp::inline link
