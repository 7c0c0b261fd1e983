#include "link/transactions.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <utility>

#include "codeplug/address_rules.h"
#include "codeplug/battery.h"
#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/defaults.h"
#include "codeplug/fieldmap.h"
#include "codeplug/synth.h"
#include "codeplug/take_in.h"
#include "link/ioprocess.h"
#include "link/pager_image.h"
#include "link/refit.h"

namespace halvernp {

namespace fm = fieldmap;
using namespace linkmsg;
using Reason = TransactionReason;

namespace {

constexpr std::uint32_t kStepPauseMs = 100;
constexpr std::uint32_t kAfterResetPauseMs = 1500;
// A pager's answer has no gap this long between its bytes.
constexpr std::uint32_t kResyncQuietMs = 250;
constexpr int kResetAttempts = 3;
constexpr std::string_view kResetCommand = "SQarRST";

TransactionResult succeeded() {
    return TransactionResult::success();
}

// --- messages -----------------------------------------------------------------

void errorBox(DataProcess& dp, const char* text) {
    dp.io.show(Message{text, kErrorCaption, Icon::Error, Buttons::Ok, Answer::Ok});
}

void warningBox(DataProcess& dp, const char* text) {
    dp.io.show(Message{text, kWarningCaption, Icon::None, Buttons::Ok, Answer::Ok});
}

void informationBox(DataProcess& dp, const char* text) {
    dp.io.show(Message{text, kInformationCaption, Icon::None, Buttons::Ok, Answer::Ok});
}

// A gate that stops the transaction with a plain message.
TransactionResult refuse(DataProcess& dp, const std::string& text, Reason reason) {
    dp.message(text);
    return TransactionResult::refused(reason);
}

// The same after a block has been read: the gauge goes back to 0.
TransactionResult refuseBlock(DataProcess& dp, const std::string& text, Reason reason) {
    const TransactionResult result = refuse(dp, text, reason);
    dp.status.setProgress(0);
    return result;
}

// The texts that tell the two transactions apart in the steps they share.
struct Wording {
    const char* readFail;
    const char* laterVersion;
};
constexpr Wording kReadWording{kReadingFail, kLaterVersionRead};
constexpr Wording kProgramWording{kProgrammingFail, kLaterVersionProgram};

// --- reading and writing areas -------------------------------------------------

// One block read of an area into rxBuffer; a failure shows failText in an
// error box, with the gauge back at 0 when asked.
TransactionResult readArea(IOProcess& io, fm::Area area, ProgressMode mode, const char* failText,
                           bool gaugeToZero = false) {
    if (io.readBlock(static_cast<std::uint16_t>(area.address), area.size, mode) == ReadResult::Read)
        return succeeded();
    errorBox(io.data(), failText);
    if (gaugeToZero)
        io.data().status.setProgress(0);
    return TransactionResult::failed(Reason::ReadFailed);
}

// The inverted checksum in the last two bytes of an area matches the rest.
bool areaChecksumOk(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t covered = size - fm::kAreaChecksumSize;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < covered; ++i)
        sum += bytes[i];
    const auto expected = static_cast<std::uint16_t>(~sum);
    return bytes[covered] == (expected >> 8) && bytes[covered + 1] == (expected & 0xFF);
}

// The reads of the gates between the steps: 100 ms, then the area.
TransactionResult readAfterPause(IOProcess& io, fm::Area area, const char* failText) {
    io.pause(kStepPauseMs);
    return readArea(io, area, ProgressMode::Off, failText);
}

// Reads an area that ends in its own checksum and verifies it; either
// failure puts the gauge back to 0.
TransactionResult readVerifiedBlock(IOProcess& io, fm::Area area, ProgressMode mode) {
    if (const TransactionResult r = readArea(io, area, mode, kReadingFail, true); !r.ok())
        return r;
    if (!areaChecksumOk(io.rxBuffer.data(), area.size))
        return refuseBlock(io.data(), kBlockChecksum, Reason::BlockChecksum);
    return succeeded();
}

// Writes the first area.size bytes of txBuffer at the area's address; a
// failure shows "Programing Fail" and puts the gauge back to 0.
TransactionResult writeArea(IOProcess& io, fm::Area area, ProgressMode mode) {
    if (io.writeBlock(static_cast<std::uint16_t>(area.address), area.size, mode) ==
        WriteResult::Written)
        return succeeded();
    errorBox(io.data(), kProgramingFail);
    io.data().status.setProgress(0);
    return TransactionResult::failed(Reason::WriteFailed);
}

// Writes an area of the working image as it stands.
TransactionResult writeImageArea(IOProcess& io, fm::Area area, ProgressMode mode) {
    std::copy_n(io.data().working.data() + area.address, area.size, io.txBuffer.begin());
    return writeArea(io, area, mode);
}

// Stores the inverted checksum of an image area into its last two bytes.
void sealChecksum(CodeplugImage& img, fm::Area area) {
    img.setBe16(fm::checksumOf(area),
                imageChecksum16(img, area.address, fm::checksummedBytes(area)));
}

bool pagerIdValid(const std::uint8_t* id) {
    return id[0] == static_cast<std::uint8_t>(~id[1]);
}

bool isSignature(const std::uint8_t* bytes) {
    const std::string_view signature = fm::kSignatureText;
    return std::equal(signature.begin(), signature.end(), bytes);
}

// --- the FAT and the patch level -----------------------------------------------

struct Fat {
    std::array<std::uint8_t, fm::kFatSize> bytes{};
    std::size_t start = 0;
    std::size_t length = 0;

    fm::Area block() const { return {start, length}; }
};

Fat fatFrom(const std::uint8_t* bytes) {
    Fat fat;
    std::copy_n(bytes, fm::kFatSize, fat.bytes.begin());
    fat.start = static_cast<std::size_t>(bytes[fm::fat::kStart] << 8 | bytes[fm::fat::kStart + 1]);
    fat.length =
        static_cast<std::size_t>(bytes[fm::fat::kLength] << 8 | bytes[fm::fat::kLength + 1]);
    return fat;
}

bool fatChecksumOk(const std::uint8_t* bytes) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < fm::fat::kChecksum; ++i)
        sum += bytes[i];
    return bytes[fm::fat::kChecksum] == static_cast<std::uint8_t>(~sum);
}

// Reads the patch level, the third byte from the end of the block the FAT
// names (its address taken modulo 16 bits).
TransactionResult readPatchLevel(IOProcess& io, const Fat& fat, const char* failText,
                                 std::uint8_t& level) {
    const fm::Area trailer{fm::patchLevelOf(fat.block()), fm::kPatchTrailer};
    if (const TransactionResult r = readArea(io, trailer, ProgressMode::Off, failText); !r.ok())
        return r;
    level = io.rxBuffer[0];
    return succeeded();
}

TransactionResult patchLevelGate(DataProcess& dp, std::uint8_t level, const char* laterText) {
    if (patchLevelAllowed(dp.firmwareVersion, level))
        return succeeded();
    warningBox(dp, laterText);
    return TransactionResult::refused(Reason::LaterPatch);
}

// --- opening and identification, shared by both transactions ------------------

// Runs after each successful identification; may end the transaction.
using AfterIdentified = std::function<TransactionResult()>;

// The protocol-error box; true when the technician chose Retry.
bool retryAfterProtocolError(DataProcess& dp) {
    return dp.io.show(Message{kProtocolError, kWarningCaption, Icon::Warning, Buttons::RetryCancel,
                              Answer::Retry}) == Answer::Retry;
}

// Identification and the version stamp, with Retry offered (without
// reopening the port) after a pager that does not answer.
TransactionResult identifyAndReadStamp(IOProcess& io, const Wording& wording,
                                       const AfterIdentified& afterIdentified) {
    DataProcess& dp = io.data();
    bool resync = std::exchange(io.resyncFirst, false);
    for (;;) {
        const IdentifyResult id = io.identifyPager();
        if (std::exchange(resync, false) &&
            (id == IdentifyResult::NoReply || id == IdentifyResult::BadReply)) {
            io.drainUntilQuiet(kResyncQuietMs);
            continue;
        }
        if (id == IdentifyResult::Nak)
            return refuse(dp, kFirmwareNotSupported, Reason::FirmwareNotSupported);
        if (id == IdentifyResult::Identified) {
            if (afterIdentified) {
                if (const TransactionResult r = afterIdentified(); !r.ok())
                    return r;
            }
            io.pause(kStepPauseMs);
            const StampResult stamp = io.readVersionStamp();
            if (stamp == StampResult::Read)
                return succeeded();
            if (stamp != StampResult::NoReply) {
                errorBox(dp, wording.readFail);
                return TransactionResult::failed(Reason::VersionStampFailed);
            }
        }
        if (!retryAfterProtocolError(dp))
            return TransactionResult::cancelled(io.opened() ? Reason::NoAnswer
                                                            : Reason::PortNotOpened);
    }
}

// Refuses a pager stamped by a later version of this program, showing its
// stamp in the version label while the message is open.
TransactionResult versionGate(IOProcess& io, const char* laterText) {
    if (io.programVersion >= io.pagerVersion)
        return succeeded();
    DataProcess& dp = io.data();
    const std::string label = dp.status.codeplugVersionLabel();
    dp.status.showCodeplugVersion(io.pagerVersionText);
    warningBox(dp, laterText);
    dp.status.setCodeplugVersionLabel(label);
    return TransactionResult::refused(Reason::LaterVersion);
}

// How both transactions begin: a freshly opened port, the pager identified,
// its version stamp read and a pager stamped by a later program refused.
TransactionResult openAndIdentify(IOProcess& io, const Wording& wording,
                                  const AfterIdentified& afterIdentified) {
    io.reopenPort();
    if (const TransactionResult r = identifyAndReadStamp(io, wording, afterIdentified); !r.ok())
        return r;
    return versionGate(io, wording.laterVersion);
}

// Runs the steps in order until one does not succeed.
template <typename State, typename Steps>
TransactionResult runSteps(IOProcess& io, State& state, const Steps& steps) {
    for (const auto step : steps)
        if (const TransactionResult r = step(io, state); !r.ok())
            return r;
    return succeeded();
}

// --- Read Pager ------------------------------------------------------------------

// What a read collects before anything of it reaches the working image.
struct PagerRead {
    std::uint8_t band = 0;
    Fat fat;
    std::array<std::uint8_t, fm::kBlocksAB.size> blocks{};  // EEPROM 0x000-0x1FE
};

TransactionResult openForRead(IOProcess& io, PagerRead&) {
    return openAndIdentify(io, kReadWording, {});
}

// Pager ID: a byte and its one's complement; 0xF0 is a FLEX pager.
TransactionResult checkPagerId(IOProcess& io, PagerRead&) {
    if (const TransactionResult r = readAfterPause(io, fm::kPagerIdArea, kReadingFail); !r.ok())
        return r;
    if (!pagerIdValid(io.rxBuffer.data()))
        return refuse(io.data(), kPagerIdError, Reason::PagerIdError);
    if (io.rxBuffer[0] == fm::kFlexPagerId)
        return refuse(io.data(), kFlexPager, Reason::FlexPager);
    return succeeded();
}

TransactionResult checkInitialised(IOProcess& io, PagerRead&) {
    if (const TransactionResult r = readAfterPause(io, fm::kInitMarkerArea, kReadingFail); !r.ok())
        return r;
    if (io.rxBuffer[0] != fm::kInitMarkerProgrammed)
        return refuse(io.data(), kNotInitialised, Reason::NotInitialised);
    return succeeded();
}

TransactionResult checkBand(IOProcess& io, PagerRead& read) {
    if (const TransactionResult r = readAfterPause(io, fm::kBandByteArea, kReadingFail); !r.ok())
        return r;
    read.band = io.rxBuffer[0];
    if (!isBandByteValid(io.data().io, read.band, BandSource::Pager))
        return TransactionResult::refused(Reason::BadBandByte);
    return succeeded();
}

TransactionResult checkSignature(IOProcess& io, PagerRead&) {
    if (const TransactionResult r = readAfterPause(io, fm::kSignatureArea, kReadingFail); !r.ok())
        return r;
    if (!isSignature(io.rxBuffer.data()))
        return refuse(io.data(), kEepromEmpty, Reason::EepromEmpty);
    return succeeded();
}

// The FAT and the patch level it leads to; sets the gauge's full scale.
TransactionResult checkPatchHeader(IOProcess& io, PagerRead& read) {
    DataProcess& dp = io.data();
    if (const TransactionResult r = readAfterPause(io, fm::kFatArea, kReadingFail); !r.ok())
        return r;
    read.fat = fatFrom(io.rxBuffer.data());
    // A patch block that cannot lie inside the EEPROM, or too short to hold
    // its level and checksum, is bad FAT data just as a wrong checksum is.
    if (!fatChecksumOk(io.rxBuffer.data()) || read.fat.length < fm::kPatchTrailer ||
        read.fat.block().end() > CodeplugImage::kSize)
        return refuse(dp, kFatError, Reason::FatError);
    std::uint8_t level = 0;
    if (const TransactionResult r = readPatchLevel(io, read.fat, kReadingFail, level); !r.ok())
        return r;
    dp.lastSeenPatchLevel = level;
    if (const TransactionResult r = patchLevelGate(dp, level, kLaterPatchRead); !r.ok())
        return r;
    io.progressTotal = static_cast<double>(read.fat.length + fm::kBlocksAB.size);
    return succeeded();
}

TransactionResult readBlockA(IOProcess& io, PagerRead& read) {
    io.pause(kStepPauseMs);
    io.purgePort();
    if (const TransactionResult r = readVerifiedBlock(io, fm::kBlockA, ProgressMode::BlockA);
        !r.ok())
        return r;
    std::copy_n(io.rxBuffer.begin(), fm::kBlockA.size, read.blocks.begin() + fm::kBlockA.address);
    return succeeded();
}

TransactionResult readBlockB(IOProcess& io, PagerRead& read) {
    io.purgePort();
    if (const TransactionResult r = readVerifiedBlock(io, fm::kBlockB, ProgressMode::BlockB);
        !r.ok())
        return r;
    std::copy_n(io.rxBuffer.begin(), fm::kBlockB.size, read.blocks.begin() + fm::kBlockB.address);
    if (!isSerialNumberValid(std::span<const std::uint8_t>(
            read.blocks.data() + fm::kSerialNumberArea.address, fm::kSerialNumberArea.size)))
        return refuseBlock(io.data(), kSerialNumberError, Reason::SerialNumber);
    return succeeded();
}

// The patch block stays in rxBuffer until the codeplug is taken in.
TransactionResult readPatchBlock(IOProcess& io, PagerRead& read) {
    io.pause(kStepPauseMs);
    return readVerifiedBlock(io, read.fat.block(), ProgressMode::PatchBlock);
}

// Everything read is sound: the technician is told, then the areas read
// replace theirs in the working image and the pages show it.
void takeInPagerCodeplug(IOProcess& io, const PagerRead& read) {
    DataProcess& dp = io.data();
    const std::string_view stamp(
        reinterpret_cast<const char*>(read.blocks.data()) + fm::kVersionTextArea.address,
        fm::kVersionTextArea.size);
    dp.status.showCodeplugVersion(versionTextOf(stamp));
    informationBox(dp, kCodeplugRead);

    CodeplugImage image = dp.working;
    std::copy(read.blocks.begin(), read.blocks.end(), image.data() + fm::kBlocksAB.address);
    image.setText(fm::kSignature, fm::kSignatureText);
    std::copy(read.fat.bytes.begin(), read.fat.bytes.end(), image.data() + fm::kFat);
    std::copy_n(io.rxBuffer.begin(), read.fat.length, image.data() + read.fat.start);
    io.codeplugAsRead = image;
    takeInCodeplug(dp, image, CodeplugSource::Pager, read.band);
    dp.status.setProgress(0);
}

using ReadStep = TransactionResult (*)(IOProcess&, PagerRead&);
constexpr ReadStep kReadSteps[] = {
    openForRead,      checkPagerId, checkInitialised, checkBand,      checkSignature,
    checkPatchHeader, readBlockA,   readBlockB,       readPatchBlock,
};

// --- Program Pager ----------------------------------------------------------------

struct ProgramRun {
    bool writePagerId = false;  // the pager's ID pair is invalid: mend it last
    PatchWritePlan plan;
};

TransactionResult checkImageSerialNumber(IOProcess& io, ProgramRun&) {
    if (!isSerialNumberValid(io.data().working))
        return refuse(io.data(), kSerialNumberError, Reason::SerialNumber);
    return succeeded();
}

// Old firmware has no "LED Flash stay on": ask before programming an image
// that uses it.
TransactionResult ledFlashQuestion(DataProcess& dp) {
    if (dp.firmwareVersion >= firmware::kLedFlashStayOn ||
        !dp.working.bit(fm::kOptionFlags, fm::kOptionLedFlashForever))
        return succeeded();
    const Answer answer = dp.io.show(
        Message{kLedFlashQuestion, kWarningCaption, Icon::Warning, Buttons::YesNo, Answer::Yes});
    if (answer == Answer::Yes)
        return succeeded();
    return TransactionResult::cancelled(Reason::LedFlashDeclined);
}

TransactionResult openForProgram(IOProcess& io, ProgramRun&) {
    DataProcess& dp = io.data();
    return openAndIdentify(io, kProgramWording, [&dp] { return ledFlashQuestion(dp); });
}

// The save bit, this program's stamp, the data-rate table and the battery
// thresholds.
TransactionResult prepareImage(IOProcess& io, ProgramRun&) {
    DataProcess& dp = io.data();
    CodeplugImage& img = dp.working;
    img.setBits(fm::kCodeCThirdByte, fm::kCodeCThirdByteSaveBit, true);
    img.setText(fm::kVersionText, kProgramVersionText);
    dp.versionTextOfRecord = kProgramVersionText;
    io.pause(kStepPauseMs);
    applyRateTable(img, rateTableFor(dp.synth.pllType), dp.bandGroup);
    refreshBatteryFields(dp);
    return succeeded();
}

// Pager ID: a FLEX pager is refused; an invalid pair is mended after the
// image is written.
TransactionResult checkPagerIdForProgram(IOProcess& io, ProgramRun& run) {
    if (const TransactionResult r =
            readArea(io, fm::kPagerIdArea, ProgressMode::Off, kProgrammingFail);
        !r.ok())
        return r;
    const bool valid = pagerIdValid(io.rxBuffer.data());
    if (valid && io.rxBuffer[0] == fm::kFlexPagerId)
        return refuse(io.data(), kFlexPager, Reason::FlexPager);
    run.writePagerId = !valid;
    return succeeded();
}

TransactionResult matchBand(IOProcess& io) {
    DataProcess& dp = io.data();
    if (const TransactionResult r = readAfterPause(io, fm::kBandByteArea, kProgrammingFail);
        !r.ok())
        return r;
    const std::uint8_t band = io.rxBuffer[0];
    const BandMatchResult match = matchPagerBand(dp.bandGroupOfRecord, dp.subBandOfRecord,
                                                 fm::bandGroupOf(band), fm::subBandOf(band));
    switch (match.outcome) {
        case BandMatch::Accept:
            break;
        case BandMatch::Refuse:
            return refuse(dp, match.message, Reason::BandMismatch);
        case BandMatch::EndSilently:
            return TransactionResult::refused(Reason::PagerBandUnknown);
    }
    return succeeded();
}

// The pager's own patch level, when its signature and FAT are sound.
TransactionResult checkPagerPatchLevel(IOProcess& io) {
    io.pause(kStepPauseMs);
    if (const TransactionResult r = readAfterPause(io, fm::kPatchHeader, kProgrammingFail); !r.ok())
        return r;
    const std::uint8_t* fatBytes = io.rxBuffer.data() + fm::kSignatureArea.size;
    if (!isSignature(io.rxBuffer.data()) || !fatChecksumOk(fatBytes))
        return succeeded();
    std::uint8_t level = 0;
    if (const TransactionResult r = readPatchLevel(io, fatFrom(fatBytes), kProgrammingFail, level);
        !r.ok())
        return r;
    return patchLevelGate(io.data(), level, kLaterPatchProgram);
}

// The pager keeps its own serial number when it has a usable one.
TransactionResult keepPagerSerialNumber(IOProcess& io) {
    if (const TransactionResult r = readAfterPause(io, fm::kSerialNumberArea, kProgramingFail);
        !r.ok())
        return r;
    adoptPagerSerialNumber(
        io.data(), std::span<const std::uint8_t>(io.rxBuffer.data(), fm::kSerialNumberArea.size));
    return succeeded();
}

// A pager programmed before has its band, patch level and serial number
// taken into account; a fresh one (marker not 0x00) has not.
TransactionResult checkProgrammedPager(IOProcess& io, ProgramRun&) {
    if (const TransactionResult r = readAfterPause(io, fm::kInitMarkerArea, kProgrammingFail);
        !r.ok())
        return r;
    if (io.rxBuffer[0] != fm::kInitMarkerProgrammed)
        return succeeded();
    if (const TransactionResult r = matchBand(io); !r.ok())
        return r;
    if (const TransactionResult r = checkPagerPatchLevel(io); !r.ok())
        return r;
    return keepPagerSerialNumber(io);
}

// The patch for the pager's firmware, checked and cut into chunks.
TransactionResult placePatchForFirmware(IOProcess& io, ProgramRun& run) {
    DataProcess& dp = io.data();
    io.pause(kStepPauseMs);
    if (!placePatch(dp))
        return TransactionResult::refused(Reason::NoPatchSupport);  // nothing is written
    run.plan = preparePatchWrite(dp);
    if (!run.plan.ok())
        return refuse(dp, run.plan.error,
                      run.plan.fault == PatchPlanFault::Checksum ? Reason::BlockChecksum
                                                                 : Reason::PatchDoesNotFit);
    io.progressTotal = static_cast<double>(run.plan.progressTotal);
    return succeeded();
}

// Fixed ranges, LED tick scale, synthesizer words for the pager's chip, Out
// of Range Timer and firmware field.
TransactionResult adaptImageToPager(IOProcess& io, ProgramRun&) {
    DataProcess& dp = io.data();
    io.pause(kStepPauseMs);
    restoreFixedRanges(dp.working, dp.defaults.image);
    adaptLedTickScale(dp);

    PagerSnapshot snapshot;
    if (const TransactionResult r =
            readArea(io, fm::kSynthBytes, ProgressMode::Off, kProgrammingFail);
        !r.ok())
        return r;
    snapshot.synthA = io.rxBuffer[0];
    snapshot.synthB = io.rxBuffer[1];
    if (const TransactionResult r =
            readArea(io, fm::kBandByteArea, ProgressMode::Off, kProgrammingFail);
        !r.ok())
        return r;
    snapshot.bandByte = io.rxBuffer[0];
    refitSynthesizer(dp, snapshot);

    io.purgePort();
    normaliseOutOfRangeTimer(dp);
    dp.patchLevel = dp.lastSeenPatchLevel;
    dp.outOfRangeTimerEdited = false;
    writeFirmwareVersionField(dp);
    dp.status.processPendingMessages();
    return succeeded();
}

TransactionResult writeBlocksAB(IOProcess& io, ProgramRun&) {
    DataProcess& dp = io.data();
    sealChecksum(dp.working, fm::kBlockA);
    if (io.writingBegins)
        io.writingBegins();
    if (const TransactionResult r = writeImageArea(io, fm::kBlockA, ProgressMode::BlockA); !r.ok())
        return r;
    io.purgePort();
    dp.status.processPendingMessages();
    sealChecksum(dp.working, fm::kBlockB);
    return writeImageArea(io, fm::kBlockB, ProgressMode::BlockB);
}

// The signature with the FAT, then the patch block chunk by chunk.
TransactionResult writePatch(IOProcess& io, ProgramRun& run) {
    io.pause(kStepPauseMs);
    io.data().status.processPendingMessages();
    if (const TransactionResult r = writeImageArea(io, fm::kPatchHeader, ProgressMode::Off);
        !r.ok())
        return r;
    io.pause(kStepPauseMs);
    for (std::size_t k = 0; k < run.plan.chunks.size(); ++k) {
        const PatchChunk& chunk = run.plan.chunks[k];
        io.chunkBase = kMaxPatchChunk * k;
        if (const TransactionResult r =
                writeImageArea(io, {chunk.start, chunk.count}, ProgressMode::PatchBlock);
            !r.ok())
            return r;
    }
    return succeeded();
}

// A pager whose ID pair was invalid receives the POCSAG ID.
TransactionResult mendPagerId(IOProcess& io, ProgramRun& run) {
    io.pause(kStepPauseMs);
    if (!run.writePagerId)
        return succeeded();
    run.writePagerId = false;
    io.data().status.processPendingMessages();
    io.txBuffer[0] = fm::kPocsagPagerId;
    io.txBuffer[1] = static_cast<std::uint8_t>(~fm::kPocsagPagerId);
    if (const TransactionResult r = writeArea(io, fm::kPagerIdArea, ProgressMode::Off); !r.ok())
        return r;
    io.pause(kStepPauseMs);
    return succeeded();
}

TransactionResult resetAfterWriting(IOProcess& io, ProgramRun&) {
    return resetPager(io);
}

// The pager has its codeplug: tell the technician and step the addresses
// for the next pager when asked to.
TransactionResult finishProgramming(IOProcess& io, ProgramRun&) {
    DataProcess& dp = io.data();
    io.pause(kStepPauseMs);
    io.pause(kAfterResetPauseMs);
    dp.status.showCodeplugVersion(dp.versionTextOfRecord);
    informationBox(dp, kCodeplugProgrammed);
    dp.patchLevel = dp.lastSeenPatchLevel;
    dp.outOfRangeTimerEdited = false;
    if (dp.controls.checked(ctl::chkAutoIncrementorDecrement))
        stepCodesAfterProgramming(dp);
    dp.status.setProgress(0);
    return succeeded();
}

using ProgramStep = TransactionResult (*)(IOProcess&, ProgramRun&);
constexpr ProgramStep kProgramSteps[] = {
    checkImageSerialNumber,
    openForProgram,
    prepareImage,
    checkPagerIdForProgram,
    checkProgrammedPager,
    placePatchForFirmware,
    adaptImageToPager,
    writeBlocksAB,
    writePatch,
    mendPagerId,
    resetAfterWriting,
    finishProgramming,
};

}  // namespace

TransactionResult readPager(IOProcess& io) {
    PagerRead read;
    if (const TransactionResult r = runSteps(io, read, kReadSteps); !r.ok())
        return r;
    takeInPagerCodeplug(io, read);
    return succeeded();
}

TransactionResult programPager(IOProcess& io) {
    ProgramRun run;
    return runSteps(io, run, kProgramSteps);
}

TransactionResult resetPager(IOProcess& io) {
    DataProcess& dp = io.data();
    CommandResult result = CommandResult::NoReply;
    for (int attempt = 0; attempt < kResetAttempts && result != CommandResult::Acknowledged;
         ++attempt)
        result = io.sendCommand(kResetCommand);
    // Only the pager's acknowledgement counts: a pager that answered the
    // reset with a refusal was not reset.
    if (result != CommandResult::Acknowledged) {
        errorBox(dp, kProgrammingFail);
        dp.status.setProgress(0);
        return TransactionResult::failed(Reason::ResetFailed);
    }
    dp.status.setProgress(dp.status.progress() + 1);
    return succeeded();
}

}  // namespace halvernp
