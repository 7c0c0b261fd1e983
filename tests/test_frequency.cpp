/*
 * Exercises the frequency commit, the text parser, the register word formatter and the register
 * decoder against a DataProcess configured for a given receiver board. Each commit case types a
 * text into the frequency field and calls commitFrequency. It then checks four things: the
 * messages shown, the text left in the field, the reset and focus flags, and either the R and N
 * words and search flags written to the working image or that the image stayed byte for byte as it
 * was.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/frequency.h"
#include "codeplug/synth.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

// A recorder that also notes what the frequency field held when each message
// appeared.
class FieldSnoopIO : public test::RecordingIO {
  public:
    // Records the field text before handing the message on, so a test can see whether the field
    // changed before or after the message appeared; nothing is recorded while dp is null.
    Answer show(const Message& message) override {
        if (dp != nullptr)
            fieldAtMessage.push_back(dp->controls.text("edtFrequency"));
        return RecordingIO::show(message);
    }
    // Stays null until the test assigns it, which it can only do after the DataProcess has been
    // built around this recorder.
    const DataProcess* dp = nullptr;
    std::vector<std::string> fieldAtMessage;
};

// Receiver boards: band byte and synthesizer bytes A and B before the presets.
using test::Board;
constexpr Board k900Type1{0x00, 0x9B, 0x12};  // the default image
constexpr Board k900Type2{0x00, 0x00, 0x04};  // 12.8 MHz crystal
constexpr Board k900Type3{0x00, 0x89, 0x16};
constexpr Board kVhfAType0{0x0A, 0x39, 0x42};
constexpr Board kVhfAType2{0x0A, 0x00, 0x44};
constexpr Board kVhfAType3{0x0A, 0x20, 0x56};
constexpr Board kUhfAType0{0x24, 0x3B, 0x42};
constexpr Board kVhfNoSubBand{0x02, 0x39, 0x42};  // band group 1 without a sub-band

// Every test sets up its board through this one call.
void configure(DataProcess& dp, const Board& board) {
    test::configureBoard(dp, board);
}

// A reset message is this prefix followed by the band's default channel text, for example kReset +
// "148.5125" on the VHF A boards.
const std::string kReset =
    "*** Invalid Frequency ***\nFrequency was out of range!\nIt will be reset to ";
// The leading spaces and the wording are part of the expected text and are compared exactly.
std::string notSupported(const std::string& text) {
    return "                            ** ERROR **\n(" + text +
           ") Frequency is not support by this pager.";
}

// One typed frequency, the board it is typed on, and everything commitFrequency must leave behind.
struct CommitCase {
    const char* name;
    Board board;
    std::string typed;
    std::vector<std::string> messages;
    std::string shown;  // field text after the rule
    // Words and flags stored; none when the image must stay as it was.
    std::optional<std::uint32_t> rWord;
    // Read only when rWord holds a value; refused cases put 0 here.
    std::uint32_t nWord;
    std::uint8_t flags;
};

// An empty message list means the text was taken as typed, though the field may be rewritten to
// four fraction digits ("148.515" becomes "148.5150"). "previous" as the shown text means the
// field went back to lastFrequencyText. Five fraction digits lose the whole fraction, so
// "930.51250" stores 930.0000. A board without a sub-band skips the range test, so "200" is
// stored.
const CommitCase kCommitCases[] = {
    {"900 SM5170", k900Type1, "930.5125", {}, "930.5125", 0x040011, 0x8A5C80, 2},
    {"VHF A FS8107", kVhfAType0, "148.5125", {}, "148.5125", 0x001A31, 0x004F72, 2},
    {"UHF A FS8107", kUhfAType0, "455.5125", {}, "455.5125", 0x003461, 0x010F52, 2},
    {"900 MB15E03", k900Type3, "930.5125", {}, "930.5125", 0x011001, 0x0452E4, 2},
    {"VHF A MB15E03", kVhfAType3, "148.515", {}, "148.5150", 0x014179, 0x018D3C, 0},
    {"VHF A FS8108", kVhfAType2, "148.5125", {}, "148.5125", 0x001A31, 0x009EE4, 2},
    {"900 FS8108", k900Type2, "930.5125", {}, "930.5125", 0x003001, 0x022972, 2},
    {"synthesized above the request", k900Type1, "930.515", {}, "930.5150", 0x04D111, 0xA69A00, 1},
    {"five fraction digits dropped", k900Type1, "930.51250", {}, "930.0000", 0x040011, 0x8A4800, 2},
    {"out of range resets",
     kVhfAType0,
     "200",
     {kReset + "148.5125"},
     "148.5125",
     0x001A31,
     0x004F72,
     2},
    {"whole MHz of four digits",
     k900Type1,
     "9300",
     {kReset + "930.5125"},
     "930.5125",
     0x040011,
     0x8A5C80,
     2},
    {"too long for 32 bits",
     k900Type1,
     "123456789012345",
     {kReset + "930.5125"},
     "930.5125",
     0x040011,
     0x8A5C80,
     2},
    {"dot first reads 0",
     k900Type1,
     ".5",
     {kReset + "930.5125"},
     "930.5125",
     0x040011,
     0x8A5C80,
     2},
    {"not a number", k900Type1, "93a.5", {kReset + "930.5125"}, "930.5125", 0x040011, 0x8A5C80, 2},
    {"empty 900", k900Type1, "", {kReset + "930.5125"}, "930.5125", 0x040011, 0x8A5C80, 2},
    {"empty VHF", kVhfAType0, "", {kReset + "148.5125"}, "148.5125", 0x001A31, 0x004F72, 2},
    {"off the raster",
     kVhfAType0,
     "148.5137",
     {notSupported("148.5137")},
     "previous",
     std::nullopt,
     0,
     0},
    {"two dots",
     k900Type1,
     "1.2.3",
     {"                    ** ERROR **\n(1.2.3) is not a valid floating point value."},
     "previous",
     std::nullopt,
     0,
     0},
    {"empty without a band", kVhfNoSubBand, "", {notSupported("")}, "previous", std::nullopt, 0, 0},
    {"no band, not a number",
     kVhfNoSubBand,
     "14x",
     {notSupported("14x")},
     "previous",
     std::nullopt,
     0,
     0},
    {"no band, no range test", kVhfNoSubBand, "200", {}, "200.0000", 0x001A31, 0x006FA0, 2},
};

// Makes gtest print only the case name instead of dumping the struct's bytes.
void PrintTo(const CommitCase& c, std::ostream* os) {
    *os << c.name;
}

class FrequencyCommit : public ::testing::TestWithParam<CommitCase> {};

TEST_P(FrequencyCommit, StoresWordsOrRefuses) {
    const CommitCase& c = GetParam();
    FieldSnoopIO io;
    DataProcess dp(io);
    configure(dp, c.board);
    // Gives refused commits a known earlier text to restore into the field.
    dp.lastFrequencyText = "previous";
    dp.controls.setText("edtFrequency", c.typed);
    // A copy is taken so a refused commit can be compared against the untouched image.
    const CodeplugImage before = dp.working;

    const bool stored = commitFrequency(dp);

    EXPECT_EQ(io.texts(), c.messages);
    EXPECT_EQ(dp.controls.text("edtFrequency"), c.shown);
    // Both resets and refusals show one message, and either one must raise frequencyReset and ask
    // for focus on the field; a quiet commit must do neither.
    const bool replaced = !c.messages.empty();
    EXPECT_EQ(dp.edit.frequencyReset, replaced);
    EXPECT_EQ(dp.edit.focusRequest, replaced ? "edtFrequency" : "");
    EXPECT_EQ(stored, c.rWord.has_value());
    if (c.rWord) {
        EXPECT_EQ(dp.working.be24(fm::kRWord), *c.rWord);
        EXPECT_EQ(dp.working.be24(fm::kNWord), c.nWord);
        // Only the search flag bits of the SynthB byte may change; every other bit must match the
        // image as it was before the commit.
        EXPECT_EQ(dp.working[fm::kSynthB] & fm::kSynthBSearchFlags, c.flags);
        EXPECT_EQ(dp.working[fm::kSynthB] & ~fm::kSynthBSearchFlags,
                  before[fm::kSynthB] & ~fm::kSynthBSearchFlags);
        // The R and N edit fields must show the stored words in the form registerWordText gives.
        EXPECT_EQ(dp.controls.text("edtR"), registerWordText(*c.rWord));
        EXPECT_EQ(dp.controls.text("edtN"), registerWordText(c.nWord));
        EXPECT_EQ(dp.lastFrequencyText, c.shown);
    } else {
        // A refused commit must not touch a single byte of the working image.
        EXPECT_EQ(dp.working, before);
    }
}

INSTANTIATE_TEST_SUITE_P(FrequencyCases, FrequencyCommit, ::testing::ValuesIn(kCommitCases),
                         [](const auto& testInfo) {
                             // gtest allows only letters, digits and underscores in parameter
                             // names, so "out of range resets" becomes "out_of_range_resets".
                             std::string name = testInfo.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(FrequencyCommitBands, EachBandTakesItsEdgesAndResetsJustPastThem) {
    // Every band's lowest and highest frequency is taken as typed; 100 Hz
    // beyond either is out of range and resets to the band's channel. The
    // MB15E03 boards reach every 2.5 kHz channel.
    struct Band {
        const char* name;
        Board board;
        const char* low;
        const char* high;
        const char* belowLow;
        const char* aboveHigh;
        const char* reset;
    };
    // Each row gives a board, the band's edge frequencies, texts 100 Hz outside each edge, and the
    // default channel the band resets to.
    const Band bands[] = {
        {"900", {0x00, 0x89, 0x16}, "929.0000", "932.0000", "928.9999", "932.0001", "930.5125"},
        {"VHF A", {0x0A, 0x20, 0x56}, "143.0000", "152.9875", "142.9999", "152.9876", "148.5125"},
        {"VHF B", {0x12, 0x20, 0x56}, "152.0000", "163.9875", "151.9999", "163.9876", "158.5125"},
        {"VHF C", {0x1A, 0x20, 0x56}, "163.0000", "174.0000", "162.9999", "174.0001", "168.5125"},
        {"VHF D above",
         {0x32, 0x20, 0x76},
         "137.0000",
         "142.9875",
         "136.9999",
         "142.9876",
         "140.5125"},
        {"VHF D", {0x3A, 0x20, 0x56}, "137.0000", "142.9875", "136.9999", "142.9876", "140.5125"},
        {"UHF A", {0x24, 0x20, 0x56}, "450.0000", "459.9875", "449.9999", "459.9876", "455.5125"},
        {"UHF B", {0x2C, 0x20, 0x56}, "460.0000", "470.0000", "459.9999", "470.0001", "465.5125"},
    };
    for (const Band& band : bands) {
        for (const char* typed : {band.low, band.high, band.belowLow, band.aboveHigh}) {
            // Compares pointers, not text; this works because typed walks over the very pointers
            // stored in band.
            const bool inside = typed == band.low || typed == band.high;
            SCOPED_TRACE(std::string(band.name) + " " + typed);
            test::RecordingIO io;
            DataProcess dp(io);
            configure(dp, band.board);
            dp.controls.setText("edtFrequency", typed);
            // A reset still stores the band's channel, so commitFrequency reports success even for
            // the out-of-range texts.
            EXPECT_TRUE(commitFrequency(dp));
            EXPECT_EQ(io.texts(), inside ? std::vector<std::string>{}
                                         : std::vector<std::string>{kReset + band.reset});
            EXPECT_EQ(dp.controls.text("edtFrequency"), inside ? typed : band.reset);
        }
    }
}

// On the 900 board the reset message appears while the field still holds the empty typed text. On
// the VHF A board the field already holds the reset channel when the message appears.
TEST(FrequencyCommitOrder, The900BandWarnsBeforeTheFieldChangesOtherBandsAfter) {
    for (const auto& [board, fieldDuringMessage] :
         {std::pair{k900Type1, std::string()}, std::pair{kVhfAType0, std::string("148.5125")}}) {
        FieldSnoopIO io;
        DataProcess dp(io);
        // Set only after dp exists, because DataProcess needs the recorder at construction.
        io.dp = &dp;
        configure(dp, board);
        dp.controls.setText("edtFrequency", "");
        commitFrequency(dp);
        EXPECT_EQ(io.fieldAtMessage, std::vector<std::string>{fieldDuringMessage});
    }
}

// The preset 12.5 kHz spacing is replaced by 6.25 kHz after a commit on this board, so
// commitFrequency takes the spacing from its channel search rather than keeping the value it
// found.
TEST(FrequencyCommitOrder, ChannelSpacingFollowsTheSearchTable) {
    test::RecordingIO io;
    DataProcess dp(io);
    configure(dp, kVhfAType2);
    dp.synth.spacingHz = 12'500;
    dp.controls.setText("edtFrequency", "148.5125");
    commitFrequency(dp);
    EXPECT_EQ(dp.synth.spacingHz, 6'250);
}

// Whole MHz above 1000 read as 1000: "9300" gives 1'000'000'000 Hz, and the 20-digit whole part
// keeps its ".25" as 1'000'250'000 Hz. Empty text and text starting with a dot read as 0, and a
// second dot or a letter is rejected.
TEST(FrequencyParse, TextToHertz) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"148.5125", 148'512'500u},
        {"148.5", 148'500'000u},
        {"929", 929'000'000u},
        {"9300", 1'000'000'000u},
        {"930.51250", 930'000'000u},
        {"148.", 148'000'000u},
        {".5", 0u},
        {"1000.5", 1'000'500'000u},
        {"99999999999999999999.25", 1'000'250'000u},
        {"", 0u},
        {"14a", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto& [text, hz] : cases)
        EXPECT_EQ(parseFrequencyText(text), hz) << text;
    // Register words print as six upper-case hex digits padded with zeros.
    EXPECT_EQ(registerWordText(0x001A31), "001A31");
    EXPECT_EQ(registerWordText(0x8A5C80), "8A5C80");
}

// With N 0x8A5C80 and R 0x040011, the first commit case's words, the decoder gives back 930.5125.
// An R word of zero gives "0.0000" rather than dividing by it.
TEST(FrequencyDecode, AZeroRWordShowsZeroInsteadOfDividingByIt) {
    test::RecordingIO io;
    DataProcess dp(io);
    configure(dp, k900Type1);
    EXPECT_EQ(frequencyFromRegisters(dp, 0x8A5C80, 0x000000), "0.0000");
    EXPECT_EQ(frequencyFromRegisters(dp, 0x8A5C80, 0x040011), "930.5125");
}

// The decoder reads the injection side from the band byte on every call and writes it into
// dp.synth.injection.
TEST(FrequencyDecode, InjectionSideComesFromTheSubBandBits) {
    test::RecordingIO io;
    DataProcess dp(io);
    configure(dp, Board{0x32, 0x39, 0x62});  // VHF D, oscillator above
    ASSERT_EQ(dp.synth.injection, 1);
    // 140.5125 MHz with the oscillator 21.4 MHz above: N = 161.9125 MHz / 12.5 kHz.
    EXPECT_EQ(frequencyFromRegisters(dp, 12953 << 1, (419 << 4) | 1), "140.5125");
    // With the oscillator below, the same words now decode to 161.9125 + 21.4 = 183.3125 MHz
    // instead of 161.9125 − 21.4 = 140.5125 MHz.
    dp.working[fm::kBandByte] = 0x3A;  // sub-band 7: oscillator below
    EXPECT_EQ(frequencyFromRegisters(dp, 12953 << 1, (419 << 4) | 1), "183.3125");
    EXPECT_EQ(dp.synth.injection, 0);
}

}  // namespace
}  // namespace halvernp
