#pragma once

#include <cstddef>
#include <cstdint>

// Every byte and bit of the codeplug image that the program reads or writes.
// Offsets are EEPROM addresses; ranges are inclusive. Everything else in the
// program names image places through these constants.
namespace halvernp::inline codeplug::fieldmap {

using Offset = std::size_t;

// A run of image bytes: the first address and how many.
struct Area {
    Offset address;
    std::size_t size;

    constexpr Offset end() const { return address + size; }
};

// The areas that end in their own checksum (blocks A and B, the patch block)
// keep it in their last two bytes: the inverted 16-bit sum of all before it.
inline constexpr std::size_t kAreaChecksumSize = 2;
inline constexpr Offset checksumOf(Area area) {
    return area.end() - kAreaChecksumSize;
}
inline constexpr std::size_t checksummedBytes(Area area) {
    return area.size - kAreaChecksumSize;
}

// Synthesizer words and configuration.
inline constexpr Offset kRWord = 0x004;   // 24-bit PLL R word
inline constexpr Offset kNWord = 0x007;   // 24-bit PLL N word
inline constexpr Offset kSynthA = 0x00A;  // IF select 7-5, spacing 4-3, K-1 2-0
inline constexpr Offset kSynthB = 0x00B;  // crystal 7-6, injection 5, type bits 4 and 2, flags 1-0
inline constexpr Area kSynthBytes{kSynthA, 2};
inline constexpr std::uint8_t kSynthAIfMask = 0xE0;
inline constexpr std::uint8_t kSynthASpacingMask = 0x18;
inline constexpr std::uint8_t kSynthAMultiplierMask = 0x07;
inline constexpr std::uint8_t kSynthBCrystalMask = 0xC0;
inline constexpr std::uint8_t kSynthBInjection = 0x20;
inline constexpr std::uint8_t kSynthBTypeBit0 = 0x10;
inline constexpr std::uint8_t kSynthBTypeBit1 = 0x04;
inline constexpr std::uint8_t kSynthBSearchFlags = 0x03;
inline constexpr std::uint8_t kSynthBStandardR = 0x02;

// Address words of codes A-F: capcode x 8, three bytes each.
inline constexpr Offset kAddressWords = 0x012;
inline constexpr Offset addressWord(int code) {
    return kAddressWords + 3 * static_cast<Offset>(code - 1);
}
inline constexpr Offset kCodeCThirdByte = 0x01A;
inline constexpr std::uint8_t kCodeCThirdByteSaveBit = 0x04;

inline constexpr Offset kInvertData = 0x024;  // bit 4; bits 7-6 rate parameter
inline constexpr std::uint8_t kInvertDataMask = 0x10;
inline constexpr std::uint8_t kRate024Mask = 0xC0;
inline constexpr Offset kRateAndDisabled = 0x025;  // rate code 7-5; disabled flags of B-F 4-0
inline constexpr std::uint8_t kRateCodeMask = 0xE0;
inline constexpr Offset kCodeADisabled = 0x026;  // bit 0; bits 7-4 rate parameter
inline constexpr std::uint8_t kCodeADisabledMask = 0x01;
inline constexpr std::uint8_t kRate026Mask = 0xF0;
inline constexpr Offset kRate02A = 0x02A;  // bits 7-2 rate parameter
inline constexpr std::uint8_t kRate02AMask = 0xFC;
// Initialisation marker: 0x00 in a pager that has been programmed.
inline constexpr Offset kInitMarker = 0x02E;
inline constexpr Area kInitMarkerArea{kInitMarker, 1};
inline constexpr std::uint8_t kInitMarkerProgrammed = 0x00;
// Image byte and mask of code n's disabled flag (1 = disabled).
inline constexpr Offset codeDisabledByte(int code) {
    return code == 1 ? kCodeADisabled : kRateAndDisabled;
}
inline constexpr std::uint8_t codeDisabledMask(int code) {
    return code == 1 ? kCodeADisabledMask : static_cast<std::uint8_t>(0x10 >> (code - 2));
}

// Block A, 0x000-0x0FF: the first checksummed range and its checksum.
inline constexpr Area kBlockA{0x000, 256};
inline constexpr Offset kBlockAFirst = kBlockA.address;
inline constexpr Offset kBlockALast = checksumOf(kBlockA) - 1;  // 0x0FD
inline constexpr Offset kBlockAChecksum = checksumOf(kBlockA);  // 0x0FE

// Per-code records (27 bytes each) of codes A-F.
inline constexpr Offset kCodeRecords = 0x100;
inline constexpr Offset kCodeRecordSize = 27;
inline constexpr Offset codeRecord(int code) {
    return kCodeRecords + kCodeRecordSize * static_cast<Offset>(code - 1);
}
namespace record {
inline constexpr Offset kAlertFlags = 0;
inline constexpr Offset kTime = 1;  // time - 1
inline constexpr Offset kCadence = 2;
inline constexpr Offset kRepeat = 3;
inline constexpr Offset kVoiceSegment = 4;
inline constexpr Offset kSetTime = 5;  // set time - 1
inline constexpr Offset kLed1Cadence = 6;
inline constexpr Offset kLed2Cadence = 8;
inline constexpr Offset kSetRepeat = 10;
inline constexpr Offset kExtendedIds = 11;  // 16 entries
}  // namespace record
namespace alertflag {
inline constexpr std::uint8_t kDefaultAlert = 0x10;
inline constexpr std::uint8_t kVib = 0x08;
inline constexpr std::uint8_t kBeep = 0x04;
inline constexpr std::uint8_t kVoice = 0x02;
inline constexpr std::uint8_t kLed = 0x01;
inline constexpr std::uint8_t kResetKey = 0x10;  // Power On alert only
}  // namespace alertflag

inline constexpr Offset kOutOfRangeAlert = 0x1A2;  // alert record
inline constexpr Offset kOutOfRangeTimer = 0x1A6;  // bit 7 indicator, 6-0 timer
inline constexpr std::uint8_t kOutOfRangeIndicatorMask = 0x80;
inline constexpr std::uint8_t kOutOfRangeTimerMask = 0x7F;
inline constexpr Offset kPowerOnAlert = 0x1A7;   // alert record
inline constexpr Offset kStandbyLedOn = 0x1AB;   // 16-bit ticks
inline constexpr Offset kStandbyLedOff = 0x1AD;  // 16-bit ticks
inline constexpr Offset kBatteryCoarse = 0x1AF;  // 12 bytes
inline constexpr int kBatteryThresholds = 12;
inline constexpr Offset kBeepDivider = 0x1BB;

inline constexpr Offset kFirmwareVersion = 0x1E4;  // 3 bytes packed BCD
inline constexpr Offset kOptionFlags = 0x1E7;
inline constexpr std::uint8_t kOptionLedTickScale = 0x01;
inline constexpr std::uint8_t kOptionLedFlashForever = 0x04;
inline constexpr std::uint8_t kOptionTimerIn5s = 0x08;
inline constexpr Offset kBatteryFine = 0x1E8;  // 4 bytes, thresholds 9-12
inline constexpr Offset kBandByte = 0x1EC;
inline constexpr std::uint8_t kBandRaster2500 = 0x80;
inline constexpr std::uint8_t kBandNarrow = 0x40;
inline constexpr std::uint8_t kBandSubBandMask = 0x38;
inline constexpr std::uint8_t kBandGroupMask = 0x06;
inline constexpr int bandGroupOf(std::uint8_t band) {
    return (band >> 1) & 3;
}
inline constexpr int subBandOf(std::uint8_t band) {
    return (band >> 3) & 7;
}
inline constexpr Area kBandByteArea{kBandByte, 1};
inline constexpr Offset kSerialNumber = 0x1ED;  // 10 ASCII
inline constexpr std::size_t kSerialNumberLength = 10;
inline constexpr Area kSerialNumberArea{kSerialNumber, kSerialNumberLength};
inline constexpr Offset kVersionText = 0x1F7;  // 6 ASCII digits
inline constexpr std::size_t kVersionTextLength = 6;
inline constexpr Area kVersionTextArea{kVersionText, kVersionTextLength};
// The version text of an image that holds no six digits there.
inline constexpr const char* kNoVersionText = "000000";

// Block B, 0x100-0x1FE: the second checksummed range and its checksum.
// 0x1FF is never read or written.
inline constexpr Area kBlockB{0x100, 255};
inline constexpr Offset kBlockBFirst = kBlockB.address;
inline constexpr Offset kBlockBLast = checksumOf(kBlockB) - 1;  // 0x1FC
inline constexpr Offset kBlockBChecksum = checksumOf(kBlockB);  // 0x1FD
// Blocks A and B together, as a pager read collects them.
inline constexpr Area kBlocksAB{kBlockA.address, kBlockB.end() - kBlockA.address};

inline constexpr Offset kSignature = 0x200;  // "PATCH"
inline constexpr const char* kSignatureText = "PATCH";
inline constexpr Area kSignatureArea{kSignature, 5};
inline constexpr Offset kFat = 0x205;  // start(2) length(2) two bytes, checksum
inline constexpr Offset kFatStart = 0x205;
inline constexpr Offset kFatLength = 0x207;
inline constexpr Offset kFatChecksum = 0x20B;
inline constexpr std::size_t kFatSize = 7;
inline constexpr Area kFatArea{kFat, kFatSize};
// The FAT's fields, relative to its first byte.
namespace fat {
inline constexpr Offset kStart = kFatStart - kFat;
inline constexpr Offset kLength = kFatLength - kFat;
inline constexpr Offset kChecksum = kFatChecksum - kFat;  // over the bytes before it
}  // namespace fat
// The signature with the FAT, read and written as one.
inline constexpr Area kPatchHeader{kSignature, kSignatureArea.size + kFatSize};
inline constexpr Offset kPagerId = 0x20C;
inline constexpr Offset kPagerIdComplement = 0x20D;
inline constexpr Area kPagerIdArea{kPagerId, 2};
inline constexpr std::uint8_t kFlexPagerId = 0xF0;
inline constexpr std::uint8_t kPocsagPagerId = 0x0F;

inline constexpr Offset kPowerTime = 0x220;
inline constexpr Offset kPowerLed = 0x221;
inline constexpr std::uint8_t kPowerLedMask = 0x01;
inline constexpr Offset kPowerCadence = 0x222;

inline constexpr Offset kPatchArea = 0x500;  // to 0x7FF
inline constexpr std::uint8_t kPatchFill = 0x60;
inline constexpr Offset kPatchBlockStart = 0x600;
// A patch block ends in its patch level and its checksum: the level is the
// third byte from its end.
inline constexpr std::size_t kPatchTrailer = 3;
inline constexpr Offset patchLevelOf(Area patchBlock) {
    return patchBlock.end() - kPatchTrailer;
}

// Ranges that are always restored from the default image before a save or a
// programming run.
struct Range {
    Offset first;
    Offset last;
};
inline constexpr Range kFixedRanges[] = {
    {0x000, 0x003}, {0x00C, 0x011}, {0x027, 0x029}, {0x02B, 0x0FD}, {0x1BC, 0x1E3}};

}  // namespace halvernp::inline codeplug::fieldmap
