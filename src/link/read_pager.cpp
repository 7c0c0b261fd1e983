// Read Pager: every area of the pager is read and verified before any of it
// reaches the working image.

#include "link/transactions.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/synth.h"
#include "codeplug/take_in.h"
#include "link/ioprocess.h"
#include "link/pager_image.h"
#include "link/transaction_steps.h"

namespace halvernp::inline link {

namespace fm = fieldmap;
using namespace linkmsg;
using namespace transaction_steps;
using Reason = TransactionReason;

namespace {

// A refusal after a block has been read: the gauge goes back to 0.
TransactionResult refuseBlock(DataProcess& dp, const std::string& text, Reason reason) {
    const TransactionResult result = refuse(dp, text, reason);
    dp.status.setProgress(0);
    return result;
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

// Reads an area that ends in its own checksum and verifies it; either
// failure puts the gauge back to 0.
TransactionResult readVerifiedBlock(IOProcess& io, fm::Area area, ProgressMode mode) {
    if (const TransactionResult r = readArea(io, area, mode, kReadingFail, true); !r.ok())
        return r;
    if (!areaChecksumOk(io.rxBuffer.data(), area.size))
        return refuseBlock(io.data(), kBlockChecksum, Reason::BlockChecksum);
    return succeeded();
}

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

}  // namespace

TransactionResult readPager(IOProcess& io) {
    PagerRead read;
    if (const TransactionResult r = runSteps(io, read, kReadSteps); !r.ok())
        return r;
    takeInPagerCodeplug(io, read);
    return succeeded();
}

}  // namespace halvernp::inline link
