#include "link/transactions.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "codeplug/address_rules.h"
#include "codeplug/battery.h"
#include "codeplug/dataprocess.h"
#include "codeplug/defaults.h"
#include "codeplug/fieldmap.h"
#include "codeplug/pages.h"
#include "codeplug/synth.h"
#include "codeplug/text.h"
#include "link/ioprocess.h"
#include "link/pager_image.h"
#include "link/refit.h"

namespace halvernp {

namespace fm = fieldmap;
using namespace linkmsg;

namespace {

constexpr std::uint32_t kStepPauseMs = 100;
constexpr std::uint32_t kAfterResetPauseMs = 1500;
constexpr std::size_t kReceivedSize = 0x1FF;  // EEPROM 0x000-0x1FE

void errorBox(DataProcess& dp, const char* text) {
    dp.io.show(Message{text, "Error", Icon::Error, Buttons::Ok, Answer::Ok});
}

void warningBox(DataProcess& dp, const char* text) {
    dp.io.show(Message{text, "Warning", Icon::None, Buttons::Ok, Answer::Ok});
}

void informationBox(DataProcess& dp, const char* text) {
    dp.io.show(Message{text, "Information", Icon::None, Buttons::Ok, Answer::Ok});
}

// One block read of a transaction; a failure shows failText in an error box,
// with the gauge back at 0 when asked.
bool readArea(IOProcess& io, std::uint16_t address, std::size_t count, ProgressMode mode,
              const char* failText, bool gaugeToZero = false) {
    if (io.readBlock(address, count, mode) == linkresult::kOk)
        return true;
    errorBox(io.data(), failText);
    if (gaugeToZero)
        io.data().status.setProgress(0);
    return false;
}

bool writeArea(IOProcess& io, std::uint16_t address, std::size_t count, ProgressMode mode) {
    if (io.writeBlock(address, count, mode) == linkresult::kOk)
        return true;
    errorBox(io.data(), kProgramingFail);
    io.data().status.setProgress(0);
    return false;
}

// Identification and the version stamp, with Retry offered after a pager that
// does not answer. Returns the stamp read's result, or nothing when the
// transaction ends here. afterIdentified may end it too (false).
std::optional<int> identifyAndReadStamp(IOProcess& io,
                                        const std::function<bool()>& afterIdentified) {
    DataProcess& dp = io.data();
    for (;;) {
        const int id = io.identifyPager();
        if (id == linkresult::kNak) {
            dp.message(kFirmwareNotSupported);
            return std::nullopt;
        }
        if (id == linkresult::kOk) {
            if (afterIdentified && !afterIdentified())
                return std::nullopt;
            io.pause(kStepPauseMs);
            const int stamp = io.readVersionStamp();
            if (stamp != linkresult::kNoReply)
                return stamp;
        }
        const Answer answer = dp.io.show(
            Message{kProtocolError, "Warning", Icon::Warning, Buttons::RetryCancel, Answer::Retry});
        if (answer != Answer::Retry)
            return std::nullopt;
    }
}

// Refuses a pager stamped by a later version of this program, showing its
// stamp in the version label while the message is open.
bool versionAllowed(IOProcess& io, const char* laterText) {
    if (io.programVersion >= io.pagerVersion)
        return true;
    DataProcess& dp = io.data();
    const std::string label = dp.status.codeplugVersionLabel();
    dp.status.showCodeplugVersion(io.pagerVersionText);
    warningBox(dp, laterText);
    dp.status.setCodeplugVersionLabel(label);
    return false;
}

// How both transactions begin: a freshly opened port, the pager identified,
// its version stamp read and a pager stamped by a later program refused.
// False when the transaction ends here (its message has been shown).
bool openAndIdentify(IOProcess& io, const char* failText, const char* laterText,
                     const std::function<bool()>& afterIdentified) {
    io.reopenPort();
    const auto stamp = identifyAndReadStamp(io, afterIdentified);
    if (!stamp)
        return false;
    if (*stamp != linkresult::kOk) {
        errorBox(io.data(), failText);
        return false;
    }
    return versionAllowed(io, laterText);
}

struct Fat {
    std::array<std::uint8_t, fm::kFatSize> bytes{};
    std::size_t start = 0;
    std::size_t length = 0;
};

Fat fatFrom(const std::uint8_t* bytes) {
    Fat fat;
    std::copy(bytes, bytes + fm::kFatSize, fat.bytes.begin());
    fat.start = static_cast<std::size_t>(bytes[0] << 8 | bytes[1]);
    fat.length = static_cast<std::size_t>(bytes[2] << 8 | bytes[3]);
    return fat;
}

bool fatChecksumOk(const std::uint8_t* bytes) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 6; ++i)
        sum += bytes[i];
    return bytes[6] == static_cast<std::uint8_t>(~sum);
}

// Reads the patch level, the byte three before the end of the patch block.
bool readPatchLevel(IOProcess& io, const Fat& fat, const char* failText, std::uint8_t& level) {
    const auto address = static_cast<std::uint16_t>((fat.start + fat.length - 3) & 0xFFFF);
    if (!readArea(io, address, 3, ProgressMode::Off, failText))
        return false;
    level = io.rxBuffer[0];
    return true;
}

bool imageChecksumOk(const std::uint8_t* bytes, std::size_t covered) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < covered; ++i)
        sum += bytes[i];
    const auto expected = static_cast<std::uint16_t>(~sum);
    return bytes[covered] == (expected >> 8) && bytes[covered + 1] == (expected & 0xFF);
}

}  // namespace

TransactionResult readPager(IOProcess& io) {
    DataProcess& dp = io.data();
    if (!openAndIdentify(io, kReadingFail, kLaterVersionRead, {}))
        return TransactionResult::failed(TransactionReason::None);

    // Pager ID: a byte and its one's complement; 0xF0 is a FLEX pager.
    io.pause(kStepPauseMs);
    if (!readArea(io, fm::kPagerId, 2, ProgressMode::Off, kReadingFail))
        return TransactionResult::failed(TransactionReason::None);
    if (io.rxBuffer[0] != static_cast<std::uint8_t>(~io.rxBuffer[1])) {
        dp.message(kPagerIdError);
        return TransactionResult::failed(TransactionReason::None);
    }
    if (io.rxBuffer[0] == fm::kFlexPagerId) {
        dp.message(kFlexPager);
        return TransactionResult::failed(TransactionReason::None);
    }

    io.pause(kStepPauseMs);
    if (!readArea(io, fm::kInitMarker, 1, ProgressMode::Off, kReadingFail))
        return TransactionResult::failed(TransactionReason::None);
    if (io.rxBuffer[0] != 0x00) {
        dp.message(kNotInitialised);
        return TransactionResult::failed(TransactionReason::None);
    }

    io.pause(kStepPauseMs);
    if (!readArea(io, fm::kBandByte, 1, ProgressMode::Off, kReadingFail))
        return TransactionResult::failed(TransactionReason::None);
    const std::uint8_t band = io.rxBuffer[0];
    if (!isBandByteValid(dp.io, band, BandSource::Pager))
        return TransactionResult::failed(TransactionReason::None);

    io.pause(kStepPauseMs);
    if (!readArea(io, fm::kSignature, 5, ProgressMode::Off, kReadingFail))
        return TransactionResult::failed(TransactionReason::None);
    if (!std::equal(io.rxBuffer.begin(), io.rxBuffer.begin() + 5, "PATCH")) {
        dp.message(kEepromEmpty);
        return TransactionResult::failed(TransactionReason::None);
    }

    io.pause(kStepPauseMs);
    if (!readArea(io, fm::kFat, fm::kFatSize, ProgressMode::Off, kReadingFail))
        return TransactionResult::failed(TransactionReason::None);
    const Fat fat = fatFrom(io.rxBuffer.data());
    // A patch block that cannot lie inside the EEPROM, or too short to hold
    // its level and checksum, is bad FAT data just as a wrong checksum is.
    if (!fatChecksumOk(io.rxBuffer.data()) || fat.length < 3 ||
        fat.start + fat.length > CodeplugImage::kSize) {
        dp.message(kFatError);
        return TransactionResult::failed(TransactionReason::None);
    }
    std::uint8_t level = 0;
    if (!readPatchLevel(io, fat, kReadingFail, level))
        return TransactionResult::failed(TransactionReason::None);
    dp.lastSeenPatchLevel = level;
    if (!patchLevelAllowed(dp.firmwareVersion, level)) {
        warningBox(dp, kLaterPatchRead);
        return TransactionResult::failed(TransactionReason::None);
    }
    io.progressTotal = static_cast<double>(fat.length + 511);

    std::array<std::uint8_t, kReceivedSize> received{};
    io.pause(kStepPauseMs);
    io.purgePort();
    if (!readArea(io, fm::kBlockAFirst, 256, ProgressMode::BlockA, kReadingFail, true))
        return TransactionResult::failed(TransactionReason::None);
    if (!imageChecksumOk(io.rxBuffer.data(), 0x0FE)) {
        dp.message(kBlockChecksum);
        dp.status.setProgress(0);
        return TransactionResult::failed(TransactionReason::None);
    }
    std::copy_n(io.rxBuffer.begin(), 256, received.begin());

    io.purgePort();
    if (!readArea(io, fm::kBlockBFirst, 255, ProgressMode::BlockB, kReadingFail, true))
        return TransactionResult::failed(TransactionReason::None);
    if (!imageChecksumOk(io.rxBuffer.data(), 0x0FD)) {
        dp.message(kBlockChecksum);
        dp.status.setProgress(0);
        return TransactionResult::failed(TransactionReason::None);
    }
    std::copy_n(io.rxBuffer.begin(), 255, received.begin() + 0x100);
    if (!isSerialNumberValid(std::span<const std::uint8_t>(received.data() + fm::kSerialNumber,
                                                           fm::kSerialNumberLength))) {
        dp.message(kSerialNumberError);
        dp.status.setProgress(0);
        return TransactionResult::failed(TransactionReason::None);
    }

    io.pause(kStepPauseMs);
    if (!readArea(io, static_cast<std::uint16_t>(fat.start), fat.length, ProgressMode::PatchBlock,
                  kReadingFail, true))
        return TransactionResult::failed(TransactionReason::None);
    if (!imageChecksumOk(io.rxBuffer.data(), fat.length - 2)) {
        dp.message(kBlockChecksum);
        dp.status.setProgress(0);
        return TransactionResult::failed(TransactionReason::None);
    }

    // Everything read is sound.
    std::string version(received.begin() + fm::kVersionText,
                        received.begin() + fm::kVersionText + 6);
    if (!allDigits(version))
        version = "000000";
    dp.status.showCodeplugVersion(version);
    informationBox(dp, kCodeplugRead);

    std::copy(received.begin(), received.end(), dp.working.data());
    dp.patchLevel = dp.lastSeenPatchLevel;
    dp.outOfRangeTimerEdited = false;
    dp.firmwareVersionAtRead = dp.firmwareVersion;
    dp.ledTickScale = dp.working.bit(fm::kOptionFlags, fm::kOptionLedTickScale);
    adaptLedTickScale(dp);
    checkLedTimes(dp);
    dp.working.setText(fm::kSignature, "PATCH");
    std::copy(fat.bytes.begin(), fat.bytes.end(), dp.working.data() + fm::kFat);
    std::copy_n(io.rxBuffer.begin(), fat.length, dp.working.data() + fat.start);
    dp.bandGroup = fm::bandGroupOf(band);
    dp.subBand = fm::subBandOf(band);
    dp.bandGroupOfRecord = dp.bandGroup;
    dp.subBandOfRecord = dp.subBand;
    dp.versionTextOfRecord = version;
    deriveSynthesizerConfig(dp);

    dp.status.setMainWindowEnabled(true);
    dp.status.enableSaveAndProgram();
    decodePages(dp);
    dp.status.setProgress(0);
    return TransactionResult::success();
}

bool resetPager(IOProcess& io) {
    int result = linkresult::kFailed;
    for (int attempt = 0; attempt < 3 && result != linkresult::kOk; ++attempt)
        result = io.sendCommand("SQarRST");
    // Only the pager's acknowledgement counts: a pager that answered the
    // reset with a refusal was not reset.
    if (result != linkresult::kOk) {
        errorBox(io.data(), kProgrammingFail);
        io.data().status.setProgress(0);
        return false;
    }
    io.data().status.setProgress(io.data().status.progress() + 1);
    return true;
}

TransactionResult programPager(IOProcess& io) {
    DataProcess& dp = io.data();
    CodeplugImage& img = dp.working;

    if (!isSerialNumberValid(img)) {
        dp.message(kSerialNumberError);
        return TransactionResult::failed(TransactionReason::None);
    }
    const auto ledFlashQuestion = [&] {
        if (dp.firmwareVersion >= firmware::kLedFlashStayOn ||
            !img.bit(fm::kOptionFlags, fm::kOptionLedFlashForever))
            return true;
        return dp.io.show(Message{kLedFlashQuestion, "Warning", Icon::Warning, Buttons::YesNo,
                                  Answer::Yes}) == Answer::Yes;
    };
    if (!openAndIdentify(io, kProgrammingFail, kLaterVersionProgram, ledFlashQuestion))
        return TransactionResult::failed(TransactionReason::None);

    // Prepare the image.
    img.setBits(fm::kCodeCThirdByte, fm::kCodeCThirdByteSaveBit, true);
    img.setText(fm::kVersionText, kProgramVersionText);
    dp.versionTextOfRecord = kProgramVersionText;
    io.pause(kStepPauseMs);
    applyRateTable(img, rateTableFor(dp.synth.pllType), dp.bandGroup);
    refreshBatteryFields(dp);

    // Pager ID: an invalid pair is mended after the image is written.
    if (!readArea(io, fm::kPagerId, 2, ProgressMode::Off, kProgrammingFail))
        return TransactionResult::failed(TransactionReason::None);
    bool writePagerId = false;
    if (io.rxBuffer[0] == static_cast<std::uint8_t>(~io.rxBuffer[1])) {
        if (io.rxBuffer[0] == fm::kFlexPagerId) {
            dp.message(kFlexPager);
            return TransactionResult::failed(TransactionReason::None);
        }
    } else {
        writePagerId = true;
    }

    io.pause(kStepPauseMs);
    if (!readArea(io, fm::kInitMarker, 1, ProgressMode::Off, kProgrammingFail))
        return TransactionResult::failed(TransactionReason::None);
    if (io.rxBuffer[0] == 0x00) {
        // A pager programmed before: its band, patch level and serial number count.
        io.pause(kStepPauseMs);
        if (!readArea(io, fm::kBandByte, 1, ProgressMode::Off, kProgrammingFail))
            return TransactionResult::failed(TransactionReason::None);
        const std::uint8_t band = io.rxBuffer[0];
        const BandMatchResult match = matchPagerBand(dp.bandGroupOfRecord, dp.subBandOfRecord,
                                                     fm::bandGroupOf(band), fm::subBandOf(band));
        if (match.outcome == BandMatch::Refuse)
            dp.message(match.message);
        if (match.outcome != BandMatch::Accept)
            return TransactionResult::failed(TransactionReason::None);

        io.pause(kStepPauseMs);
        io.pause(kStepPauseMs);
        if (!readArea(io, fm::kSignature, 12, ProgressMode::Off, kProgrammingFail))
            return TransactionResult::failed(TransactionReason::None);
        if (std::equal(io.rxBuffer.begin(), io.rxBuffer.begin() + 5, "PATCH") &&
            fatChecksumOk(io.rxBuffer.data() + 5)) {
            const Fat fat = fatFrom(io.rxBuffer.data() + 5);
            std::uint8_t level = 0;
            if (!readPatchLevel(io, fat, kProgrammingFail, level))
                return TransactionResult::failed(TransactionReason::None);
            if (!patchLevelAllowed(dp.firmwareVersion, level)) {
                warningBox(dp, kLaterPatchProgram);
                return TransactionResult::failed(TransactionReason::None);
            }
        }

        io.pause(kStepPauseMs);
        if (!readArea(io, fm::kSerialNumber, fm::kSerialNumberLength, ProgressMode::Off,
                      kProgramingFail))
            return TransactionResult::failed(TransactionReason::None);
        adoptPagerSerialNumber(
            dp, std::span<const std::uint8_t>(io.rxBuffer.data(), fm::kSerialNumberLength));
    }

    io.pause(kStepPauseMs);
    if (!placePatch(dp))
        return TransactionResult::failed(TransactionReason::None);  // firmware without patch support: nothing is written
    const PatchWritePlan plan = preparePatchWrite(dp);
    if (!plan.ok()) {
        dp.message(plan.error);
        return TransactionResult::failed(TransactionReason::None);
    }
    io.progressTotal = static_cast<double>(plan.progressTotal);

    io.pause(kStepPauseMs);
    restoreFixedRanges(img, dp.defaults.image);
    adaptLedTickScale(dp);

    PagerSnapshot snapshot;
    if (!readArea(io, fm::kSynthA, 2, ProgressMode::Off, kProgrammingFail))
        return TransactionResult::failed(TransactionReason::None);
    snapshot.synthA = io.rxBuffer[0];
    snapshot.synthB = io.rxBuffer[1];
    if (!readArea(io, fm::kBandByte, 1, ProgressMode::Off, kProgrammingFail))
        return TransactionResult::failed(TransactionReason::None);
    snapshot.bandByte = io.rxBuffer[0];
    refitSynthesizer(dp, snapshot);

    io.purgePort();
    normaliseOutOfRangeTimer(dp);
    dp.patchLevel = dp.lastSeenPatchLevel;
    dp.outOfRangeTimerEdited = false;
    writeFirmwareVersionField(dp);
    dp.status.processPendingMessages();

    // Write block A, block B, the signature with the FAT, the patch block.
    img.setBe16(fm::kBlockAChecksum,
                imageChecksum16(img, fm::kBlockAFirst, fm::kBlockALast - fm::kBlockAFirst + 1));
    std::copy_n(img.data(), 256, io.txBuffer.begin());
    if (!writeArea(io, fm::kBlockAFirst, 256, ProgressMode::BlockA))
        return TransactionResult::failed(TransactionReason::None);

    io.purgePort();
    dp.status.processPendingMessages();
    img.setBe16(fm::kBlockBChecksum,
                imageChecksum16(img, fm::kBlockBFirst, fm::kBlockBLast - fm::kBlockBFirst + 1));
    std::copy_n(img.data() + fm::kBlockBFirst, 255, io.txBuffer.begin());
    if (!writeArea(io, fm::kBlockBFirst, 255, ProgressMode::BlockB))
        return TransactionResult::failed(TransactionReason::None);

    io.pause(kStepPauseMs);
    dp.status.processPendingMessages();
    std::copy_n(img.data() + fm::kSignature, 12, io.txBuffer.begin());
    if (!writeArea(io, fm::kSignature, 12, ProgressMode::Off))
        return TransactionResult::failed(TransactionReason::None);

    io.pause(kStepPauseMs);
    for (std::size_t k = 0; k < plan.chunks.size(); ++k) {
        const PatchChunk& chunk = plan.chunks[k];
        std::copy_n(img.data() + chunk.start, chunk.count, io.txBuffer.begin());
        io.chunkBase = kMaxPatchChunk * k;
        if (!writeArea(io, chunk.start, chunk.count, ProgressMode::PatchBlock))
            return TransactionResult::failed(TransactionReason::None);
    }

    io.pause(kStepPauseMs);
    if (writePagerId) {
        dp.status.processPendingMessages();
        io.txBuffer[0] = 0x0F;
        io.txBuffer[1] = 0xF0;
        if (!writeArea(io, fm::kPagerId, 2, ProgressMode::Off))
            return TransactionResult::failed(TransactionReason::None);
        io.pause(kStepPauseMs);
    }

    if (!resetPager(io))
        return TransactionResult::failed(TransactionReason::None);
    io.pause(kStepPauseMs);
    io.pause(kAfterResetPauseMs);
    dp.status.showCodeplugVersion(dp.versionTextOfRecord);
    informationBox(dp, kCodeplugProgrammed);
    dp.patchLevel = dp.lastSeenPatchLevel;
    dp.outOfRangeTimerEdited = false;
    if (dp.controls.checked("chkAutoIncrementorDecrement"))
        stepCodesAfterProgramming(dp);
    dp.status.setProgress(0);
    return TransactionResult::success();
}

}  // namespace halvernp
