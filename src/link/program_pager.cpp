// Program Pager: the working image is adapted to the connected pager,
// written block by block, and the pager is reset.

#include "link/transactions.h"

#include <algorithm>
#include <span>

#include "codeplug/address_rules.h"
#include "codeplug/battery.h"
#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/defaults.h"
#include "codeplug/fieldmap.h"
#include "codeplug/firmware.h"
#include "codeplug/image.h"
#include "codeplug/led_ticks.h"
#include "codeplug/synth.h"
#include "link/ioprocess.h"
#include "link/pager_image.h"
#include "link/refit.h"
#include "link/transaction_steps.h"

namespace halvernp::inline link {

namespace fm = fieldmap;
using namespace linkmsg;
using namespace transaction_steps;
using Reason = TransactionReason;

namespace {

constexpr std::uint32_t kAfterResetPauseMs = 1500;
constexpr int kResetAttempts = 3;
constexpr std::string_view kResetCommand = "SQarRST";

// --- writing areas ------------------------------------------------------------------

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

// --- the steps ----------------------------------------------------------------------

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

}  // namespace halvernp::inline link
