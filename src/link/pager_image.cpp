#include "link/pager_image.h"

#include <algorithm>

#include "codeplug/alert_rules.h"
#include "codeplug/conversions.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/frequency.h"
#include "codeplug/standard_codec.h"
#include "codeplug/text.h"

namespace halvernp {

namespace fm = fieldmap;

namespace {

// Highest patch level a firmware accepts, from the first row whose firmware
// it reaches; firmware below every row accepts any level.
struct LevelLimit {
    std::uint32_t fromFirmware;
    std::uint8_t maxLevel;
};
constexpr LevelLimit kLevelLimits[] = {{firmware::kWidePatchLevels, 7}, {firmware::kPatched, 3}};

// The patch kind of a firmware, from the first row it reaches.
struct KindRow {
    std::uint32_t fromFirmware;
    int kind;
};
constexpr KindRow kPatchKinds[] = {{10206, 7}, {10205, 3}, {10204, 5}, {firmware::kPatched, 1}};

// The patch level byte and the 16-bit checksum close every patch block.
constexpr std::size_t kPatchTrailer = 3;
// Blocks A and B together; the gauge counts them before the patch block.
constexpr std::size_t kBlocksAB = 511;

constexpr std::uint32_t kFastTicksPerSecond = 128;
constexpr std::uint32_t kSlowTicksPerSecond = 4092;

constexpr const char* kOutOfRangeTimerField = "edtOutofRangeTimer";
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
    const PatchKind& patch = dp.defaults.catalogue[static_cast<std::size_t>(*kind)];
    CodeplugImage& img = dp.working;
    for (std::size_t i = fm::kPatchArea; i < CodeplugImage::kSize; ++i)
        img[i] = fm::kPatchFill;
    for (std::size_t i = 0; i < fm::kFatSize; ++i)
        img[fm::kFat + i] = patch.fat[i];
    for (std::size_t i = 0; i < patch.block.size(); ++i)
        img.setByte(fm::kPatchBlockStart + i, patch.block[i]);
    return kind;
}

PatchWritePlan preparePatchWrite(DataProcess& dp) {
    const CodeplugImage& img = dp.working;
    const std::size_t start = img.be16(fm::kFatStart);
    const std::size_t length = img.be16(fm::kFatLength);
    PatchWritePlan plan;
    plan.progressTotal = length + kBlocksAB;

    // The block must hold its level and checksum, fit the chunk table and
    // lie inside the image.
    if (img[fm::kFatChecksum] != fatChecksum(img) || length < kPatchTrailer ||
        length > kMaxPatchLength || start + length > CodeplugImage::kSize) {
        plan.error = kFatDataError;
        return plan;
    }
    const std::size_t body = length - 2;
    if (img.be16(start + body) != imageChecksum16(img, start, body)) {
        plan.error = kPatchDataError;
        return plan;
    }

    for (std::size_t offset = 0; offset < length; offset += kMaxPatchChunk) {
        const auto chunkStart = static_cast<std::uint16_t>(start + offset);
        const auto count = static_cast<std::uint16_t>(std::min(kMaxPatchChunk, length - offset));
        const auto last = static_cast<std::uint16_t>(count - 1);
        plan.chunks.push_back(PatchChunk{
            chunkStart,
            count,
            {static_cast<std::uint8_t>(chunkStart >> 8), static_cast<std::uint8_t>(chunkStart),
             static_cast<std::uint8_t>(last >> 8), static_cast<std::uint8_t>(last)}});
    }
    dp.lastSeenPatchLevel = img[start + length - kPatchTrailer];
    return plan;
}

void convertLedTicks(DataProcess& dp) {
    const bool toFast = dp.firmwareVersion >= firmware::kFastLedTicks;
    // The longest time, in tenths, that a word of the target scale holds.
    const int longest =
        static_cast<int>(0xFFFFu * 10 / (toFast ? kFastTicksPerSecond : kSlowTicksPerSecond));
    for (int which : {kStandbyLedOn, kStandbyLedOff}) {
        const std::size_t offset = standbyLedField(which).offset;
        const int tenths = ledTicksToTenths(dp.working.be16(offset), !toFast);
        dp.working.setBe16(offset, ledTenthsToTicks(std::min(tenths, longest), toFast));
    }
}

void checkLedTimes(DataProcess& dp) {
    for (int which : {kStandbyLedOn, kStandbyLedOff}) {
        const StandbyLedField& led = standbyLedField(which);
        const int tenths = ledTicksToTenths(dp.working.be16(led.offset), dp.ledTickScale);
        if (tenths < led.min || tenths > led.max)
            dp.working.setBe16(led.offset,
                               dp.ledTickScale ? led.defaultWordFast : led.defaultWordSlow);
    }
}

void adaptLedTickScale(DataProcess& dp) {
    const bool fast = dp.firmwareVersion >= firmware::kFastLedTicks;
    if (dp.ledTickScale != fast)
        convertLedTicks(dp);
    dp.ledTickScale = fast;
    dp.working.setBits(fm::kOptionFlags, fm::kOptionLedTickScale, fast);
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
    writeBcdVersion(dp.working, fm::kFirmwareVersion, dp.firmwareVersionAtRead);
}

}  // namespace halvernp
