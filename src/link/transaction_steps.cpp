/*
 * Holds the steps that reading and programming the pager share: the message boxes, one-block reads
 * into io.rxBuffer, checks of the pager ID, signature and FAT checksum, the patch-level gate and
 * the opening sequence. Each step returns a TransactionResult, and runSteps stops at the first one
 * that is not ok. openAndIdentify reopens the port, loops over identification and the version
 * stamp with an optional hook between them, then compares versions. The reads leave their bytes in
 * rxBuffer, so callers must take them before the next read overwrites them.
 */
#include "link/transaction_steps.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "codeplug/dataprocess.h"
#include "link/ioprocess.h"
#include "link/pager_image.h"

namespace halvernp::inline link::transaction_steps {

namespace fm = fieldmap;
using namespace linkmsg;
using Reason = TransactionReason;

namespace {

// A pager's answer has no gap this long between its bytes.
constexpr std::uint32_t kResyncQuietMs = 250;

// The protocol-error box; true when the technician chose Retry.
bool retryAfterProtocolError(DataProcess& dp) {
    // True only when show returns Retry; any other answer counts as Cancel.
    return dp.io.show(Message{kProtocolError, kWarningCaption, Icon::Warning, Buttons::RetryCancel,
                              Answer::Retry}) == Answer::Retry;
}

// Identification and the version stamp, with Retry offered (without
// reopening the port) after a pager that does not answer.
TransactionResult identifyAndReadStamp(IOProcess& io, const Wording& wording,
                                       const AfterIdentified& afterIdentified) {
    DataProcess& dp = io.data();
    // The flag is consumed and cleared on the IOProcess, so only the first identification of this
    // call may be resynchronised.
    bool resync = std::exchange(io.resyncFirst, false);
    for (;;) {
        const IdentifyResult id = io.identifyPager();
        // exchange clears the local flag, so at most one failed reply is drained silently. A
        // second failure goes to the Retry box.
        if (std::exchange(resync, false) &&
            (id == IdentifyResult::NoReply || id == IdentifyResult::BadReply)) {
            io.drainUntilQuiet(kResyncQuietMs);
            continue;
        }
        // A refusal from the pager ends the transaction at once, with no Retry offered.
        if (id == IdentifyResult::Nak)
            return refuse(dp, kFirmwareNotSupported, Reason::FirmwareNotSupported);
        if (id == IdentifyResult::Identified) {
            if (afterIdentified) {
                // The hook runs before the stamp is read, and a result that is not ok ends the
                // transaction.
                if (const TransactionResult r = afterIdentified(); !r.ok())
                    return r;
            }
            io.pause(kStepPauseMs);
            const StampResult stamp = io.readVersionStamp();
            if (stamp == StampResult::Read)
                return succeeded();
            // A stamp with no reply falls through to the Retry box, as a silent identification
            // does. Any other stamp failure ends with the wording's error box.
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
    // Equal versions pass; only a pager stamped by a later program is refused.
    if (io.programVersion >= io.pagerVersion)
        return succeeded();
    DataProcess& dp = io.data();
    // The label is saved and put back after the box, so the pager's stamp shows only while the box
    // is open.
    const std::string label = dp.status.codeplugVersionLabel();
    dp.status.showCodeplugVersion(io.pagerVersionText);
    warningBox(dp, laterText);
    dp.status.setCodeplugVersionLabel(label);
    return TransactionResult::refused(Reason::LaterVersion);
}

}  // namespace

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

TransactionResult refuse(DataProcess& dp, const std::string& text, Reason reason) {
    // The text goes to dp.message rather than a captioned box.
    dp.message(text);
    return TransactionResult::refused(reason);
}

// --- reading areas ----------------------------------------------------------------

TransactionResult readArea(IOProcess& io, fm::Area area, ProgressMode mode, const char* failText,
                           bool gaugeToZero) {
    // The address is truncated to 16 bits, so 0x10010 would read from 0x0010.
    if (io.readBlock(static_cast<std::uint16_t>(area.address), area.size, mode) == ReadResult::Read)
        return succeeded();
    errorBox(io.data(), failText);
    // Cleared only when the caller asks, e.g. after a block read that moved the gauge.
    if (gaugeToZero)
        io.data().status.setProgress(0);
    return TransactionResult::failed(Reason::ReadFailed);
}

TransactionResult readAfterPause(IOProcess& io, fm::Area area, const char* failText) {
    io.pause(kStepPauseMs);
    return readArea(io, area, ProgressMode::Off, failText);
}

bool pagerIdValid(const std::uint8_t* id) {
    // 0xF0 followed by 0x0F is valid; 0xF0 followed by 0xF0 is not.
    return id[0] == static_cast<std::uint8_t>(~id[1]);
}

bool isSignature(const std::uint8_t* bytes) {
    const std::string_view signature = fm::kSignatureText;
    // Compares just the signature's length of bytes, which the caller must supply.
    return std::equal(signature.begin(), signature.end(), bytes);
}

// --- the FAT and the patch level -----------------------------------------------

Fat fatFrom(const std::uint8_t* bytes) {
    Fat fat;
    std::copy_n(bytes, fm::kFatSize, fat.bytes.begin());
    // Big-endian: the bytes 0x01 and 0x40 give 320.
    fat.start = static_cast<std::size_t>(bytes[fm::fat::kStart] << 8 | bytes[fm::fat::kStart + 1]);
    fat.length =
        static_cast<std::size_t>(bytes[fm::fat::kLength] << 8 | bytes[fm::fat::kLength + 1]);
    return fat;
}

bool fatChecksumOk(const std::uint8_t* bytes) {
    unsigned sum = 0;
    // The bytes before the checksum byte are summed, and only the low byte of ~sum is compared; a
    // sum of 0x1234 expects 0xCB.
    for (std::size_t i = 0; i < fm::fat::kChecksum; ++i)
        sum += bytes[i];
    return bytes[fm::fat::kChecksum] == static_cast<std::uint8_t>(~sum);
}

TransactionResult readPatchLevel(IOProcess& io, const Fat& fat, const char* failText,
                                 std::uint8_t& level) {
    const fm::Area trailer{fm::patchLevelOf(fat.block()), fm::kPatchTrailer};
    if (const TransactionResult r = readArea(io, trailer, ProgressMode::Off, failText); !r.ok())
        return r;
    // The level is the first byte of the trailer read.
    level = io.rxBuffer[0];
    return succeeded();
}

TransactionResult patchLevelGate(DataProcess& dp, std::uint8_t level, const char* laterText) {
    // patchLevelAllowed decides, given the pager's firmware version.
    if (patchLevelAllowed(dp.firmwareVersion, level))
        return succeeded();
    warningBox(dp, laterText);
    return TransactionResult::refused(Reason::LaterPatch);
}

// --- opening and identification ---------------------------------------------------

TransactionResult openAndIdentify(IOProcess& io, const Wording& wording,
                                  const AfterIdentified& afterIdentified) {
    // The port is reopened once per transaction, and the retries inside identifyAndReadStamp reuse
    // it.
    io.reopenPort();
    if (const TransactionResult r = identifyAndReadStamp(io, wording, afterIdentified); !r.ok())
        return r;
    // The version gate runs only after the stamp has been read.
    return versionGate(io, wording.laterVersion);
}

}  // namespace halvernp::inline link::transaction_steps
