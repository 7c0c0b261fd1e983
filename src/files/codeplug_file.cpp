/*
 * Writes the working image as S-record text and reads such text back into fileImage before taking
 * it in. Writing checks the image, then restores fixed ranges and applies the rate table, battery
 * fields, timer flag, firmware version and both block checksums. It then emits a header, 128 S1
 * data records and a trailer. Loading parses the records and runs checkFileImage's checks in
 * order. Only then does it hand fileImage to takeInCodeplug, so a refused file leaves the working
 * image unchanged. Each refusal shows one message and returns its LoadReason.
 */
#include "files/codeplug_file.h"

#include <cstdio>

#include "codeplug/battery.h"
#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/synth.h"
#include "codeplug/take_in.h"
#include "codeplug/text.h"

namespace halvernp::inline files {

namespace fm = fieldmap;

namespace {

// A data record: "S1", byte count and address (6 characters), 16 data bytes
// as 32 hex digits, then the two checksum digits.
constexpr std::size_t kRecordBytes = 16;
// The data begins after "S1", the count "13" and the four address digits.
constexpr std::size_t kRecordDataAt = 8;
constexpr std::size_t kRecordChecksumAt = kRecordDataAt + 2 * kRecordBytes;  // 40
constexpr std::size_t kRecordLength = kRecordChecksumAt + 2;                 // 42

bool patchBlockChecksumOk(const CodeplugImage& image, PatchBlock block) {
    // The last two bytes of the block hold a big-endian checksum of the bytes before them.
    const std::uint16_t sum = imageChecksum16(image, block.start, block.length - 2);
    return image.be16(block.start + block.length - 2) == sum;
}

void appendHex(std::string& out, std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
}

// The reader's digit value: 8-bit arithmetic, as the pager tools always did,
// so that a lower-case or stray character yields a wrong byte rather than an
// error of its own (the record checksum then catches it).
std::uint8_t digitValue(char c) {
    const auto u = static_cast<std::uint8_t>(c);
    // Below 'A' the value is the character minus '0'; otherwise it is minus 0x37, so 'A' gives 10
    // and 'a' gives 42.
    return static_cast<std::uint8_t>(u < 'A' ? u - 0x30 : u - 0x37);
}

std::uint8_t parseByte(char hi, char lo) {
    // The shift is truncated to eight bits, so a bad high digit wraps rather than failing.
    return static_cast<std::uint8_t>(digitValue(hi) << 4 | digitValue(lo));
}

}  // namespace

std::string missingRecordMessage(std::size_t record, bool cutShort) {
    // record is one-based; parseRecords passes k + 1.
    return "*** File I/O Error ***\nRecord " + std::to_string(record) + " of 128 is " +
           (cutShort ? "cut short!" : "missing!");
}

std::string codeplugText(const CodeplugImage& image) {
    std::string text;
    text.reserve(kFileSize);
    text += kFileHeaderRecord;
    text += "\r\n";
    for (std::size_t k = 0; k < kFileRecords; ++k) {
        // Record k covers 16 bytes starting at address 16k; record 0x7F starts at 0x7F0.
        const std::size_t address = k * kRecordBytes;
        // The count 0x13 is 19: two address bytes, 16 data bytes and the checksum.
        text += "S113";
        appendHex(text, static_cast<std::uint8_t>(address >> 8));
        appendHex(text, static_cast<std::uint8_t>(address));
        for (std::size_t i = 0; i < kRecordBytes; ++i)
            appendHex(text, image[address + i]);
        appendHex(text, recordChecksum(k, image.data() + address));
        text += "\r\n";
    }
    text += kFileTrailerRecord;
    text += "\r\n";
    return text;
}

std::uint8_t recordChecksum(std::size_t k, const std::uint8_t* data) {
    // The sum includes the count and both address bytes. Address 16k has high byte k >> 4 and low
    // byte (k & 15) << 4; for k = 0x21 these are 0x02 and 0x10.
    unsigned sum = 0x13 + static_cast<unsigned>(k >> 4) + static_cast<unsigned>((k & 15) << 4);
    for (std::size_t i = 0; i < kRecordBytes; ++i)
        sum += data[i];
    // The one's complement of the low byte of the sum, as S-records use.
    return static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
}

bool checkWorkingImage(DataProcess& dp) {
    CodeplugImage& img = dp.working;
    const auto block = patchBlockOf(img);
    // A FAT mismatch and a missing patch block share one message.
    if (img[fm::kFatChecksum] != fatChecksum(img) || !block) {
        dp.message(filemsg::kFatError);
        return false;
    }
    if (!patchBlockChecksumOk(img, *block)) {
        dp.message(filemsg::kPatchError);
        return false;
    }
    // Everything from the end of the patch block to the end of the image is overwritten with
    // kPatchFill before the text is formatted.
    for (std::size_t i = block->start + block->length; i < CodeplugImage::kSize; ++i)
        img[i] = fm::kPatchFill;
    return true;
}

std::optional<std::string> formatCodeplugFile(DataProcess& dp) {
    if (!checkWorkingImage(dp))
        return std::nullopt;
    CodeplugImage& img = dp.working;

    restoreFixedRanges(img, dp.defaults.image);
    const int pllIndex = dp.controls.index(ctl::rgpPLLICOption);
    // Only indexes 0-3 name a PLL type; any other index skips the rate table.
    if (pllIndex >= 0 && pllIndex <= 3)
        applyRateTable(img, rateTableFor(pllIndex), dp.bandGroup);
    refreshBatteryFields(dp);
    // These are the same patch levels that outOfRangeTimerSeconds treats as 5-second units, so the
    // flag is stored for them.
    if (dp.patchLevel == 3 || dp.patchLevel >= 7)
        img.setBits(fm::kOptionFlags, fm::kOptionTimerIn5s, true);
    writeBcdVersion(img, fm::kFirmwareVersion, dp.firmwareVersionAtRead);
    // The block checksums are computed after every write above, so they cover the final bytes.
    img.setBe16(fm::kBlockAChecksum,
                imageChecksum16(img, fm::kBlockAFirst, fm::kBlockALast - fm::kBlockAFirst + 1));
    img.setBe16(fm::kBlockBChecksum,
                imageChecksum16(img, fm::kBlockBFirst, fm::kBlockBLast - fm::kBlockBFirst + 1));

    std::string text = codeplugText(img);
    // The label shows the version text as it sits in the image.
    dp.status.showCodeplugVersion(img.text(fm::kVersionText, fm::kVersionTextLength));
    return text;
}

namespace {

LoadResult refuseLoad(DataProcess& dp, const std::string& text, LoadReason reason) {
    dp.message(text);
    return LoadResult::refused(reason);
}

// The 128 data records, each found by the next "S1" in what remains, into
// fileImage.
LoadResult parseRecords(DataProcess& dp, std::string_view text) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < kFileRecords; ++k) {
        // The search starts at the end of the previous record, so text between records is skipped.
        const std::size_t p = text.find("S1", pos);
        if (p == std::string_view::npos)
            return refuseLoad(dp, missingRecordMessage(k + 1, false), LoadReason::MissingRecord);
        // A record start found too close to the end of the text counts as cut short.
        if (p + kRecordLength > text.size())
            return refuseLoad(dp, missingRecordMessage(k + 1, true), LoadReason::MissingRecord);
        std::uint8_t* row = dp.fileImage.data() + k * kRecordBytes;
        for (std::size_t i = 0; i < kRecordBytes; ++i) {
            const std::size_t at = p + kRecordDataAt + 2 * i;
            row[i] = parseByte(text[at], text[at + 1]);
        }
        std::string expected;
        appendHex(expected, recordChecksum(k, row));
        // The file's two checksum digits are compared as text with upper-case hex, so lower-case
        // checksum digits are refused.
        if (text.substr(p + kRecordChecksumAt, 2) != expected)
            return refuseLoad(dp, filemsg::kRecordChecksum, LoadReason::RecordChecksum);
        pos = p + kRecordLength;
    }
    return LoadResult::success();
}

// The checks of a parsed file, in order: pager ID, version, band,
// signature, FAT and patch block. On success lastSeenPatchLevel is the
// file's patch level.
LoadResult checkFileImage(DataProcess& dp) {
    const CodeplugImage& file = dp.fileImage;
    // The pager ID byte must equal the bitwise complement of its partner byte.
    if (file[fm::kPagerId] != static_cast<std::uint8_t>(~file[fm::kPagerIdComplement]))
        return refuseLoad(dp, filemsg::kPagerId, LoadReason::PagerId);
    if (file[fm::kPagerId] == fm::kFlexPagerId)
        return refuseLoad(dp, filemsg::kFlex, LoadReason::FlexPager);

    // A file stamped later than this program is refused; a malformed stamp reads as kNoVersionText
    // and passes.
    if (static_cast<int>(kProgramVersion) < digitsValue(versionTextOf(file))) {
        dp.io.show(
            Message{filemsg::kLaterVersion, "Warning", Icon::Warning, Buttons::Ok, Answer::Ok});
        return LoadResult::refused(LoadReason::LaterVersion);
    }
    if (!isBandByteValid(dp.io, file[fm::kBandByte], BandSource::File))
        return LoadResult::refused(LoadReason::BadBandByte);
    if (file.text(fm::kSignature, fm::kSignatureArea.size) != fm::kSignatureText)
        return refuseLoad(dp, filemsg::kNoSignature, LoadReason::NoSignature);

    // The FAT, and a patch block that lies inside the image.
    const auto block = patchBlockOf(file);
    if (file[fm::kFatChecksum] != fatChecksum(file) || !block)
        return refuseLoad(dp, filemsg::kFileFat, LoadReason::Fat);
    if (!patchBlockChecksumOk(file, *block)) {
        const LoadResult refused = refuseLoad(dp, filemsg::kFilePatch, LoadReason::Patch);
        // Only the patch checksum failure also resets the progress gauge.
        dp.status.setProgress(0);
        return refused;
    }
    // Set only once every check has passed, and read at a position derived from the patch block.
    dp.lastSeenPatchLevel = file[fm::patchLevelOf({block->start, block->length})];
    return LoadResult::success();
}

}  // namespace

LoadResult loadCodeplugFile(DataProcess& dp, std::string_view text) {
    if (const LoadResult r = parseRecords(dp, text); !r.ok())
        return r;
    if (const LoadResult r = checkFileImage(dp); !r.ok())
        return r;
    // The band byte comes from the file image itself.
    takeInCodeplug(dp, dp.fileImage, CodeplugSource::File, dp.fileImage[fm::kBandByte]);
    return LoadResult::success();
}

}  // namespace halvernp::inline files
