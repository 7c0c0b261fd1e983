/*
 * Tests saving a codeplug as S-record text, loading it back, and the checks on both paths. Each
 * test builds a Fixture, a recording IO with a DataProcess whose working image starts as the
 * start-up codeplug. It then makes text with formatCodeplugFile or codeplugText and hands it to
 * loadCodeplugFile. Afterwards it inspects the working image, the controls, the status and the
 * messages the IO recorded. Load failures spoil a saved image or its text and require a Refused
 * outcome, exactly one message and an unchanged working image. Save-side tests spoil the working
 * image directly and check that formatCodeplugFile refuses it or rewrites its derived bytes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"
#include "patch_bounds.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

using Recorder = test::RecordingIO;

// io is declared before dp because members are built in declaration order and dp is constructed
// with a reference to io.
struct Fixture {
    Recorder io;
    DataProcess dp{io};
    Fixture() { initialiseWorkingImage(dp); }
};

// A file's image as Save Codeplug writes it from the start-up codeplug.
CodeplugImage savedStartUpImage(std::string* text = nullptr) {
    // formatCodeplugFile rewrites the working image (checksums, the fill after the patch block)
    // before formatting it, so the image returned below is the one the text holds.
    Fixture f;
    auto out = formatCodeplugFile(f.dp);
    // The text is optional: callers that only need the image pass nothing.
    if (text)
        *text = *out;
    return f.dp.working;
}

// Splits on "\r\n" and drops each terminator; saved text ends with one, so no empty last element
// is produced.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

TEST(CodeplugFile, SavedTextHasItsFixedShape) {
    std::string text;
    const CodeplugImage img = savedStartUpImage(&text);
    // 128 data records of 42 characters ("S113", four address digits, 32 data digits, two checksum
    // digits) plus CRLF give 128 × 44 = 5632; the header and trailer add 24 each, so 5680. With
    // the 128 records that makes 130 lines.
    EXPECT_EQ(text.size(), 5680u);
    const auto l = lines(text);
    ASSERT_EQ(l.size(), 130u);
    EXPECT_EQ(l.front(), "S00900004B4F42414C5439");
    EXPECT_EQ(l.back(), "S90901004B4F42414C5438");
    const std::uint8_t zeros[16] = {};
    // The checksum is 0xFF minus the low byte of the sum: 0x13 + 0x07 + 0xF0 = 0x10A, low byte
    // 0x0A, 0xFF − 0x0A = 0xF5; record index 127 sits at address 127 × 16 = 0x7F0.
    EXPECT_EQ(recordChecksum(127, zeros), 0xF5);  // "S11307F0" + 32 zeros + "F5"
    EXPECT_EQ(l[1].substr(0, 8), "S1130000");
    // The two checksums are recomputed; the stamp and the save bit are the writer's.
    EXPECT_EQ(img.be16(0x0FE), imageChecksum16(img, 0x000, 0x0FE));
    EXPECT_EQ(img.be16(0x1FD), imageChecksum16(img, 0x100, 0x0FD));
    EXPECT_EQ(img.be24(0x1E4), 0u);
}

// A clean load records no messages and restores the image exactly; formatting again must reproduce
// the same text byte for byte.
TEST(CodeplugFile, RoundTripIsExactAndStable) {
    std::string first;
    const CodeplugImage saved = savedStartUpImage(&first);
    Fixture f;
    ASSERT_TRUE(loadCodeplugFile(f.dp, first).ok());
    EXPECT_TRUE(f.io.messages.empty());
    EXPECT_EQ(f.dp.working, saved);
    EXPECT_TRUE(f.dp.status.saveAndProgramAvailable());
    EXPECT_EQ(f.dp.controls.text("lblCodeplug_Version"), "R010210");
    EXPECT_TRUE(f.io.windowEnabled.empty()) << "a load leaves the window's state alone";
    const auto second = formatCodeplugFile(f.dp);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, first);
}

// lf keeps only line feeds and cr only carriage returns; both must normalise back to CRLF text. A
// NUL ends the text, and a final line without a terminator gets one.
TEST(CodeplugFile, BareLineFeedsAndCarriageReturnsLoadAlike) {
    std::string text;
    savedStartUpImage(&text);
    std::string lf, cr;
    for (char c : text) {
        if (c != '\r')
            lf.push_back(c);
        if (c != '\n')
            cr.push_back(c);
    }
    EXPECT_EQ(normaliseLineEnds(lf), text);
    EXPECT_EQ(normaliseLineEnds(cr), text);
    EXPECT_EQ(normaliseLineEnds(text + std::string(1, '\0') + "junk"), text);
    EXPECT_EQ(normaliseLineEnds("a\nb"), "a\r\nb\r\n");
}

// One non-digit in the version text makes the load store all six digits as zeros, and the label
// shows them after "R".
TEST(CodeplugFile, NonDigitVersionLoadsAsZeros) {
    CodeplugImage img = savedStartUpImage();
    img.setText(fm::kVersionText, "01A210");
    Fixture f;
    ASSERT_TRUE(loadCodeplugFile(f.dp, codeplugText(img)).ok());
    EXPECT_EQ(f.dp.working.text(fm::kVersionText, 6), "000000");
    EXPECT_EQ(f.dp.controls.text("lblCodeplug_Version"), "R000000");
}

// A load takes its derived state from the image's bytes and clears state left from before: the
// timer-edited flag and the firmware version of an earlier read.
TEST(CodeplugFile, LoadTakesTheValuesBesideTheImage) {
    CodeplugImage img = savedStartUpImage();
    img[0x600 + 1] = 0x07;  // patch level of the empty block, checksum redone below
    // The patch block's checksum at 0x602 covers its first two bytes, so changing 0x601 without
    // redoing it would refuse the load as a patch error.
    img.setBe16(0x602, imageChecksum16(img, 0x600, 2));
    img[fm::kBandByte] = 0x0A;  // VHF A
    img[fm::kSynthA] = 0;
    img[fm::kSynthB] = 0;
    img[fm::kOptionFlags] = 0x00;  // 4092 ticks a second
    Fixture f;
    f.dp.outOfRangeTimerEdited = true;
    f.dp.firmwareVersionAtRead = 10204;
    ASSERT_TRUE(loadCodeplugFile(f.dp, codeplugText(img)).ok());
    EXPECT_EQ(f.dp.patchLevel, 0x07);
    EXPECT_FALSE(f.dp.outOfRangeTimerEdited);
    EXPECT_EQ(f.dp.firmwareVersionAtRead, 0u);
    EXPECT_EQ(f.dp.bandGroup, 1);
    EXPECT_EQ(f.dp.subBand, 1);
    EXPECT_EQ(f.dp.bandGroupOfRecord, 1);
    EXPECT_FALSE(f.dp.ledTickScale);
    EXPECT_EQ(f.dp.working[fm::kSynthA], 0x39);  // derived for the new image
    // Patch level 7 marks the timer as kept in 5-second units when saved.
    ASSERT_TRUE(formatCodeplugFile(f.dp));
    EXPECT_TRUE(f.dp.working.bit(fm::kOptionFlags, fm::kOptionTimerIn5s));
}

// caption stays empty for every case except the later-version warning.
struct LoadFailure {
    const char* name;
    LoadReason reason;
    std::function<std::string(CodeplugImage&)> spoil;  // returns the text to load
    std::string message;
    std::string caption = {};
};

// Formats the image, lets edit change its lines, then rejoins them with a CRLF after every line,
// the last included.
std::string withRecordChanged(const CodeplugImage& img,
                              std::function<void(std::vector<std::string>&)> edit) {
    auto l = lines(codeplugText(img));
    edit(l);
    std::string out;
    for (const auto& s : l)
        out += s + "\r\n";
    return out;
}

TEST(CodeplugFile, EveryLoadFailureHasItsMessageAndChangesNothing) {
    const std::vector<LoadFailure> cases = {
        {"record checksum", LoadReason::RecordChecksum,
         [](CodeplugImage& i) {
             return withRecordChanged(i, [](auto& l) {
                 // l[5] is the record at address 0x0040; characters 40-41 are its checksum digits.
                 l[5][40] = 'F';
                 l[5][41] = 'F';
             });
         },
         filemsg::kRecordChecksum},
        {"lower-case checksum", LoadReason::RecordChecksum,
         [](CodeplugImage& i) {
             return withRecordChanged(i, [](auto& l) {
                 // The value stays the same in lower case, yet the loader accepts only upper-case
                 // hex digits.
                 EXPECT_EQ(l[1].substr(40), "C4");
                 l[1][40] = 'c';
             });
         },
         filemsg::kRecordChecksum},
        {"lower-case data digit", LoadReason::RecordChecksum,
         [](CodeplugImage& i) {
             return withRecordChanged(i, [](auto& l) {
                 // Byte 10 of the first record starts at character 8 + 2 × 10 = 28; lower-casing
                 // its second digit keeps the value but is refused.
                 EXPECT_EQ(l[1].substr(8 + 2 * 10, 2), "9B");
                 l[1][8 + 2 * 10 + 1] = 'b';
             });
         },
         filemsg::kRecordChecksum},
        {"wrong addresses with matching checksums", LoadReason::RecordChecksum,
         [](CodeplugImage& i) {
             return withRecordChanged(i, [&](auto& l) {
                 // Record 2 claims address 0x0030 and carries the checksum for it.
                 std::string& r = l[3];
                 r.replace(4, 4, "0030");
                 // The checksum is recomputed over the count, the new address bytes and the 16
                 // data bytes, so only the address's position in the file is wrong.
                 unsigned long sum = 0x13 + 0x00 + 0x30;
                 for (int b = 0; b < 16; ++b)
                     sum += std::stoul(r.substr(8 + 2 * b, 2), nullptr, 16);
                 char cs[3];
                 std::snprintf(cs, sizeof cs, "%02X", static_cast<unsigned>(0xFF - (sum & 0xFF)));
                 r.replace(40, 2, cs);
             });
         },
         filemsg::kRecordChecksum},
        {"records out of order", LoadReason::RecordChecksum,
         [](CodeplugImage& i) {
             // Both records keep valid checksums; only their addresses come in the wrong order.
             return withRecordChanged(i, [](auto& l) { std::swap(l[1], l[2]); });
         },
         filemsg::kRecordChecksum},
        {"pager id without its complement", LoadReason::PagerId,
         [](CodeplugImage& i) {
             i[fm::kPagerIdComplement] = 0x00;
             return codeplugText(i);
         },
         filemsg::kPagerId},
        {"FLEX pager", LoadReason::FlexPager,
         [](CodeplugImage& i) {
             i[fm::kPagerId] = 0xF0;
             i[fm::kPagerIdComplement] = 0x0F;
             return codeplugText(i);
         },
         filemsg::kFlex},
        {"later version", LoadReason::LaterVersion,
         [](CodeplugImage& i) {
             // One above the start-up stamp "010210".
             i.setText(fm::kVersionText, "010211");
             return codeplugText(i);
         },
         filemsg::kLaterVersion, "Warning"},
        {"band group 3", LoadReason::BadBandByte,
         [](CodeplugImage& i) {
             i[fm::kBandByte] = 0x06;
             return codeplugText(i);
         },
         "File Data Error,please Load new file codeplug or Read Pager again."},
        {"sub-band of another group", LoadReason::BadBandByte,
         [](CodeplugImage& i) {
             i[fm::kBandByte] = 0x22;
             return codeplugText(i);
         },
         "EEPROM Data Error,please\ncontact service center for further information."},
        {"no signature", LoadReason::NoSignature,
         [](CodeplugImage& i) {
             i[0x202] = 'X';
             return codeplugText(i);
         },
         filemsg::kNoSignature},
        {"FAT checksum", LoadReason::Fat,
         [](CodeplugImage& i) {
             i[fm::kFatChecksum] ^= 1;
             return codeplugText(i);
         },
         filemsg::kFileFat},
        {"patch block beyond the image", LoadReason::Fat,
         [](CodeplugImage& i) {
             // The FAT checksum is redone each time so that only the block's bounds cause the
             // refusal.
             i.setBe16(fm::kFatStart, 0x07FE);
             i[fm::kFatChecksum] = fatChecksum(i);
             return codeplugText(i);
         },
         filemsg::kFileFat},
        {"patch block too short", LoadReason::Fat,
         [](CodeplugImage& i) {
             i.setBe16(fm::kFatLength, 2);
             i[fm::kFatChecksum] = fatChecksum(i);
             return codeplugText(i);
         },
         filemsg::kFileFat},
        {"patch block checksum", LoadReason::Patch,
         [](CodeplugImage& i) {
             // 0x603 is the low byte of the checksum of the block 0x600-0x603.
             i[0x603] ^= 1;
             return codeplugText(i);
         },
         filemsg::kFilePatch},
        {"only 127 records", LoadReason::MissingRecord,
         [](CodeplugImage& i) {
             auto t = codeplugText(i);
             // Cutting before the last record leaves 127 whole records; the message names record
             // 128 as missing, not as cut short.
             return t.substr(0, t.find("S11307F0"));
         },
         missingRecordMessage(128, false)},
        {"text ends inside the last record", LoadReason::MissingRecord,
         [](CodeplugImage& i) {
             auto t = codeplugText(i);
             return t.substr(0, t.find("S11307F0") + 30);
         },
         missingRecordMessage(128, true)},
        {"empty text", LoadReason::MissingRecord, [](CodeplugImage&) { return std::string(); },
         missingRecordMessage(1, false)},
        // The last record whole but for its checksum digits, nothing after it.
        {"last record without its checksum", LoadReason::MissingRecord,
         [](CodeplugImage& i) {
             auto t = codeplugText(i);
             return t.substr(0, t.find("S11307F0") + 40);
         },
         missingRecordMessage(128, true)},
        {"last record without its last checksum digit", LoadReason::MissingRecord,
         [](CodeplugImage& i) {
             auto t = codeplugText(i);
             return t.substr(0, t.find("S11307F0") + 41);
         },
         missingRecordMessage(128, true)},
    };
    for (const LoadFailure& c : cases) {
        SCOPED_TRACE(c.name);
        CodeplugImage img = savedStartUpImage();
        const std::string text = c.spoil(img);
        Fixture f;
        // Progress is set so the check below can show that refusals leave it alone, except a patch
        // failure, which resets it to 0.
        f.dp.status.setProgress(40);
        const CodeplugImage before = f.dp.working;
        const LoadResult result = loadCodeplugFile(f.dp, text);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        EXPECT_EQ(result.reason, c.reason);
        ASSERT_EQ(f.io.messages.size(), 1u);
        EXPECT_EQ(f.io.messages[0].text, c.message);
        EXPECT_EQ(f.io.messages[0].caption, c.caption);
        EXPECT_EQ(f.dp.working, before);
        EXPECT_FALSE(f.dp.status.saveAndProgramAvailable());
        EXPECT_EQ(f.dp.controls.text("lblCodeplug_Version"), "R010210");
        EXPECT_EQ(f.dp.status.progress(), c.message == filemsg::kFilePatch ? 0 : 40);
    }
}

TEST(CodeplugFile, TextEndingRightAfterTheLastChecksumLoads) {
    std::string text;
    const CodeplugImage saved = savedStartUpImage(&text);
    Fixture f;
    ASSERT_TRUE(loadCodeplugFile(f.dp, text.substr(0, text.find("S11307F0") + 42)).ok());
    EXPECT_EQ(f.dp.working, saved);
}

TEST(CodeplugFile, PatchBlockBoundsOfTheFat) {
    // Each entry gives a FAT start and length and whether a load must accept them; the FAT
    // checksum is recomputed so the bounds alone decide.
    for (const test::PatchBounds& c : test::kPatchBounds) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.start << " " << c.length);
        CodeplugImage img = savedStartUpImage();
        img.setBe16(fm::kFatStart, c.start);
        img.setBe16(fm::kFatLength, c.length);
        img[fm::kFatChecksum] = fatChecksum(img);
        // Only blocks that fit in the image and have at least two bytes get contents. For start
        // 0x600 and length 4, covered is 2 and the checksum of 0x600-0x601 goes to 0x602.
        if (c.start + c.length <= CodeplugImage::kSize && c.length >= 2) {
            img[c.start] = 0x02;  // a byte, then the checksum of the bytes before it
            const std::size_t covered = c.length - 2;
            img.setBe16(c.start + covered, imageChecksum16(img, c.start, covered));
        }
        Fixture f;
        const LoadResult result = loadCodeplugFile(f.dp, codeplugText(img));
        EXPECT_EQ(result.ok(), c.sound);
        EXPECT_EQ(f.io.texts(), c.sound ? std::vector<std::string>{}
                                        : std::vector<std::string>{filemsg::kFileFat});
    }
}

TEST(CodeplugFile, AnIdAndItsComplementLoad) {
    CodeplugImage img = savedStartUpImage();
    img[fm::kPagerId] = 0x0F;
    img[fm::kPagerIdComplement] = 0xF0;
    Fixture f;
    EXPECT_TRUE(loadCodeplugFile(f.dp, codeplugText(img)).ok());
}

// Save-side failures use their own messages, distinct from the load messages kFileFat and
// kFilePatch.
TEST(CodeplugFile, WorkingImageChecksBeforeSaving) {
    struct Case {
        const char* name;
        std::function<void(CodeplugImage&)> spoil;
        const char* message;
    } const cases[] = {
        {"FAT checksum", [](CodeplugImage& i) { i[fm::kFatChecksum] ^= 0x10; }, filemsg::kFatError},
        {"FAT beyond the image",
         [](CodeplugImage& i) {
             // The start-up block begins at 0x600, so a length of 0x300 would reach 0x900, past
             // the 0x800-byte image.
             i.setBe16(fm::kFatLength, 0x0300);
             i[fm::kFatChecksum] = fatChecksum(i);
         },
         filemsg::kFatError},
        {"patch block checksum", [](CodeplugImage& i) { i[0x602] = 0; }, filemsg::kPatchError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.spoil(f.dp.working);
        EXPECT_FALSE(formatCodeplugFile(f.dp));
        ASSERT_EQ(f.io.messages.size(), 1u);
        EXPECT_EQ(f.io.messages[0].text, c.message);
    }
    // A passing check fills the patch area after the block with 0x60.
    Fixture f;
    // 0x700 lies after the start-up patch block, so a passing check overwrites it with the fill.
    f.dp.working[0x700] = 0x11;
    EXPECT_TRUE(checkWorkingImage(f.dp));
    EXPECT_EQ(f.dp.working[0x700], 0x60);
}

TEST(CodeplugFile, SavingFillsFromTheFirstByteAfterThePatchBlock) {
    Fixture f;
    CodeplugImage& img = f.dp.working;  // the block is 0x600-0x603
    img[0x5FF] = 0x11;
    img[0x604] = 0x22;
    img[0x7FF] = 0x33;
    const CodeplugImage before = img;
    ASSERT_TRUE(formatCodeplugFile(f.dp));
    EXPECT_EQ(img[0x5FF], 0x11) << "the fill starts after the block, not before it";
    for (std::size_t a = 0x600; a < 0x604; ++a)
        EXPECT_EQ(img[a], before[a]) << std::hex << a;
    for (std::size_t a = 0x604; a < CodeplugImage::kSize; ++a)
        ASSERT_EQ(img[a], 0x60) << std::hex << a;
}

TEST(CodeplugFile, SavingWritesTheDataRateFieldsOfThePllType) {
    // The rate parameters of 0x026 (bits 7-4), 0x024 (bits 7-6) and 0x02A
    // (bits 7-2): table A for PLL IC types 0, 1 and 3 by band group, table B
    // for type 2 in every band; here for POCSAG 2400.
    struct Fields {
        std::uint8_t b026, b024, b02A;
    };
    const Fields tableA[3] = {{0x20, 0x40, 0x7C}, {0xE0, 0x40, 0x60}, {0xE0, 0x40, 0x60}};
    const Fields tableB = {0x40, 0x80, 0x48};
    const std::uint8_t bandBytes[3] = {0x00, 0x0A, 0x24};  // 900, VHF A, UHF A
    const std::uint8_t typeBits[4] = {0x00, 0x10, 0x04, 0x14};
    for (int type = 0; type < 4; ++type) {
        for (int group = 0; group < 3; ++group) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " band group " << group);
            Fixture f;
            test::configureBoard(
                f.dp, {bandBytes[group], 0x9B, static_cast<std::uint8_t>(typeBits[type] | 0x02)});
            ASSERT_EQ(f.dp.controls.index("rgpPLLICOption"), type);
            CodeplugImage& img = f.dp.working;
            img.setField(fm::kRateAndDisabled, fm::kRateCodeMask, 7 << 5);
            // All three bytes start at 0xFF, so the low bits the save does not own must still read
            // as set afterwards.
            img[0x024] = 0xFF;
            img[0x026] = 0xFF;
            img[0x02A] = 0xFF;
            ASSERT_TRUE(formatCodeplugFile(f.dp));
            const Fields want = type == 2 ? tableB : tableA[group];
            EXPECT_EQ(img[0x026], want.b026 | 0x0F);
            EXPECT_EQ(img[0x024], want.b024 | 0x3F);
            EXPECT_EQ(img[0x02A], want.b02A | 0x03);
        }
    }
    // With no PLL IC item selected the fields stay as they were.
    Fixture f;
    // Index −1 leaves no PLL IC item selected.
    f.dp.controls.setIndex("rgpPLLICOption", -1);
    f.dp.working[0x02A] = 0xFF;
    ASSERT_TRUE(formatCodeplugFile(f.dp));
    EXPECT_EQ(f.dp.working[0x02A], 0xFF);
}

}  // namespace
}  // namespace halvernp
