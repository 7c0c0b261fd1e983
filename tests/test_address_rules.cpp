/*
 * Checks the address page's edit rules. commitAddressCode pads a typed address to seven digits,
 * replaces one outside the legal ranges with a default and a message, refuses a duplicate of
 * another enabled code, and otherwise stores it times 8 with the disable bit cleared.
 * setCodeEnabled, setAutoStepping and commitStepValue cover check boxes and step fields;
 * stepCodesAfterProgramming moves each enabled code by its step. The fixture fills the page from
 * the start-up image, then clears edit flags, focus request and messages, so checks see only the
 * call under test; loops call SetUp again.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "codeplug/address_codec.h"
#include "codeplug/address_rules.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

// Indexed by code minus one.
const char* const kEdits[] = {"edtCodeA", "edtCodeB", "edtCodeC",
                              "edtCodeD", "edtCodeE", "edtCodeF"};

std::string illegal(int code) {
    return "Address " + std::to_string(code) +
           " is an illegal POCSAG address! The nearest default will be used.";
}

bool disabledBit(const DataProcess& dp, int code) {
    return dp.working.bit(fm::codeDisabledByte(code), fm::codeDisabledMask(code));
}

// The default codeplug on the address page: codes A, B and F enabled
// (1234560, 1234561, 1234565), C, D and E disabled.
class AddressRules : public ::testing::Test {
  protected:
    void SetUp() override {
        initialiseWorkingImage(dp);
        fillAddressPage(dp);
        dp.edit.codeIllegal = {};
        dp.edit.codeDuplicate = {};
        dp.edit.focusRequest.clear();
        io.clear();
    }
    // Puts addresses into the image (0 = code disabled) and refills the page.
    void setCodes(const std::array<std::int64_t, kCodeCount>& addresses) {
        for (int n = 1; n <= kCodeCount; ++n) {
            const std::int64_t a = addresses[static_cast<std::size_t>(n - 1)];
            if (a != 0)
                dp.working.setBe24(fm::addressWord(n), static_cast<std::uint32_t>(a << 3));
            dp.working.setBits(fm::codeDisabledByte(n), fm::codeDisabledMask(n), a == 0);
        }
        fillAddressPage(dp);
        io.clear();
    }
    // Undoes setCodes' shift, dropping the low three bits.
    std::int64_t stored(int code) const { return dp.working.be24(fm::addressWord(code)) >> 3; }

    test::RecordingIO io;
    DataProcess dp{io};
};

struct CodeCase {
    int code;
    const char* typed;
    const char* shown;
    std::uint32_t word;
    bool illegalValue;
};

TEST_F(AddressRules, CommitNormalisesReplacesAndStores) {
    // Rows expect 7 and empty text to become 8, 2007668 to become 2007663, 2045060 to become
    // 2045055, and anything above 2097151, of any length, to become 2097151.
    const CodeCase cases[] = {
        {1, "8", "0000008", 0x000040, false},
        {1, "2097151", "2097151", 0xFFFFF8, false},
        {1, "0000123", "0000123", 0x0003D8, false},
        {1, "2007663", "2007663", 2007663u << 3, false},
        {1, "2007672", "2007672", 2007672u << 3, false},
        {2, "7", "0000008", 0x000040, true},
        {1, "", "0000008", 0x000040, true},
        {3, "2007668", "2007663", 2007663u << 3, true},
        {4, "2045060", "2045055", 2045055u << 3, true},
        {6, "3000000", "2097151", 0xFFFFF8, true},
        {5, "99999999999999999999999999", "2097151", 0xFFFFF8, true},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(std::string(kEdits[c.code - 1]) + " <- " + c.typed);
        SetUp();
        dp.controls.setText(kEdits[c.code - 1], c.typed);

        // A replaced value still commits: true is returned, the illegal flag set and one message
        // given.
        EXPECT_TRUE(commitAddressCode(dp, c.code));

        EXPECT_EQ(dp.controls.text(kEdits[c.code - 1]), c.shown);
        EXPECT_EQ(dp.working.be24(fm::addressWord(c.code)), c.word);
        EXPECT_FALSE(disabledBit(dp, c.code));
        EXPECT_EQ(dp.edit.codeIllegal[static_cast<std::size_t>(c.code - 1)], c.illegalValue);
        EXPECT_EQ(io.texts(), c.illegalValue ? std::vector<std::string>{illegal(c.code)}
                                             : std::vector<std::string>{});
    }
}

TEST_F(AddressRules, DuplicateOfAnEnabledCodeIsRefusedAndKeepsTheDisableBit) {
    dp.controls.setText("edtCodeA", "123");
    ASSERT_TRUE(commitAddressCode(dp, 1));
    const CodeplugImage before = dp.working;

    // 0123 equals A's 123, so the commit is refused: the field keeps the digits unpadded, the
    // image is unchanged and focus goes back to B.
    dp.controls.setText("edtCodeB", "0123");
    EXPECT_FALSE(commitAddressCode(dp, 2));
    EXPECT_EQ(io.texts(), std::vector<std::string>{"ERROR: Duplicate codes exists."});
    EXPECT_EQ(dp.controls.text("edtCodeB"), "123");  // unpadded
    EXPECT_EQ(dp.working, before);
    EXPECT_TRUE(dp.edit.codeDuplicate[1]);
    EXPECT_EQ(dp.edit.focusRequest, "edtCodeB");

    // Switching B off and on again while the duplicate remains.
    dp.controls.setChecked("chkSecondAddress", false);
    setCodeEnabled(dp, 2, false);
    EXPECT_TRUE(disabledBit(dp, 2));
    EXPECT_FALSE(dp.controls.enabled("edtCodeB"));
    EXPECT_FALSE(dp.controls.enabled("lblAlerttime2"));
    dp.controls.setChecked("chkSecondAddress", true);
    io.clear();
    // Enabling runs the duplicate check; with A still 123 the box is unchecked and the row
    // disabled, matching the image's disable bit.
    setCodeEnabled(dp, 2, true);
    EXPECT_EQ(io.texts(), std::vector<std::string>{"ERROR: Duplicate codes exists."});
    // The box and the row show what the image holds: the code stays off.
    EXPECT_TRUE(disabledBit(dp, 2));
    EXPECT_FALSE(dp.controls.checked("chkSecondAddress"));
    EXPECT_FALSE(dp.controls.enabled("edtCodeB"));
    EXPECT_FALSE(dp.controls.enabled("btnSet2"));
    EXPECT_FALSE(dp.controls.enabled("chkVoice2"));

    // A different address clears the flag and the bit.
    dp.controls.setText("edtCodeB", "124");
    io.clear();
    // A clean commit clears both the duplicate flag and the disable bit the refused enable left.
    EXPECT_TRUE(commitAddressCode(dp, 2));
    EXPECT_FALSE(dp.edit.codeDuplicate[1]);
    EXPECT_FALSE(disabledBit(dp, 2));
    EXPECT_TRUE(io.messages.empty());
}

TEST_F(AddressRules, DisabledCodesTakeNoPartInTheDuplicateCheck) {
    // Code C is disabled and shows 1234562.
    ASSERT_EQ(dp.controls.text("edtCodeC"), "1234562");
    // C is disabled, so A may take its address without a message.
    dp.controls.setText("edtCodeA", "1234562");
    EXPECT_TRUE(commitAddressCode(dp, 1));
    EXPECT_TRUE(io.messages.empty());
    EXPECT_EQ(stored(1), 1234562);
    // Enabling C now finds the duplicate and leaves C switched off in the image.
    dp.controls.setChecked("chkCapCode3", true);
    // The check runs on enabling C, flags C and keeps its disable bit.
    setCodeEnabled(dp, 3, true);
    EXPECT_TRUE(dp.edit.codeDuplicate[2]);
    EXPECT_TRUE(disabledBit(dp, 3));
}

TEST_F(AddressRules, AnIllegalValueIsReplacedWithoutADuplicateCheck) {
    setCodes({8, 1234561, 0, 0, 0, 0});
    // The replacement 8 equals A's address, yet only the illegal message is expected: a replaced
    // value is not checked for duplicates.
    dp.controls.setText("edtCodeB", "3");
    EXPECT_TRUE(commitAddressCode(dp, 2));
    EXPECT_EQ(io.texts(), std::vector<std::string>{illegal(2)});
    EXPECT_EQ(stored(2), 8);
}

TEST_F(AddressRules, AutoSteppingOpensTheStepFieldsOfEnabledCodes) {
    dp.controls.setChecked("chkAutoIncrementorDecrement", true);
    // Step fields open only for codes enabled in the start-up image: A, B and F.
    setAutoStepping(dp, true);
    EXPECT_TRUE(dp.controls.enabled("rgpCapCodeAutoIncrementDecrement"));
    const bool expected[] = {true, true, false, false, false, true};
    for (int n = 1; n <= kCodeCount; ++n)
        EXPECT_EQ(dp.controls.enabled("edtIncDec" + std::to_string(n)), expected[n - 1]) << n;

    // Switching a code off closes its step field while stepping is on.
    dp.controls.setChecked("chkCapCode6", false);
    setCodeEnabled(dp, 6, false);
    EXPECT_FALSE(dp.controls.enabled("edtIncDec6"));
    EXPECT_TRUE(disabledBit(dp, 6));

    dp.controls.setChecked("chkAutoIncrementorDecrement", false);
    setAutoStepping(dp, false);
    EXPECT_FALSE(dp.controls.enabled("rgpCapCodeAutoIncrementDecrement"));
    EXPECT_FALSE(dp.controls.enabled("edtIncDec1"));
}

TEST_F(AddressRules, StepValueComesFromItsField) {
    // Empty or non-numeric text gives 0 and 9 gives 8; the field is rewritten with the kept value.
    const std::pair<const char*, int> cases[] = {{"", 0}, {"5", 5}, {"8", 8}, {"9", 8}, {"x", 0}};
    for (const auto& [typed, value] : cases) {
        dp.controls.setText("edtIncDec4", typed);
        commitStepValue(dp, 4);
        EXPECT_EQ(dp.stepValues[3], value) << typed;
        EXPECT_EQ(dp.controls.text("edtIncDec4"), std::to_string(value)) << typed;
    }
}

struct StepCase {
    const char* name;
    int direction;                                // item of rgpCapCodeAutoIncrementDecrement
    std::array<std::int64_t, kCodeCount> before;  // 0 = disabled
    std::array<int, kCodeCount> steps;
    std::array<std::int64_t, kCodeCount> after;
    std::vector<std::string> messages;
};

// Starts with a newline, so notices of several codes join into one message, as in the row passing
// both ends.
std::string notice(int code, std::int64_t landed, std::int64_t replacement) {
    return "\nAddress " + std::to_string(code) + "(" + std::to_string(landed) +
           ") is an illegal POCSAG address! The nearest default(" + std::to_string(replacement) +
           ") will be used.";
}
const std::string kStepDuplicate =
    "ERROR: Duplicate codes exists. It will be reset to correct value.";

// Disabled C keeps its address despite a step of 8. A landing of 2007668 going up becomes 2007663;
// 2007667 going down becomes 2007672. A stepping onto C's 108 keeps every code with one message,
// while A and B moving 100 to 108 and 108 to 116 together do not collide, so codes are compared
// after all move.
const StepCase kStepCases[] = {
    {"plain increment",
     0,
     {100, 200, 0, 0, 0, 300},
     {1, 2, 8, 0, 0, 8},
     {101, 202, 0, 0, 0, 308},
     {}},
    {"increment into the first gap",
     0,
     {2007660, 0, 0, 0, 0, 0},
     {8, 0, 0, 0, 0, 0},
     {2007663, 0, 0, 0, 0, 0},
     {notice(1, 2007668, 2007663)}},
    {"decrement into the first gap",
     1,
     {2007675, 0, 0, 0, 0, 0},
     {8, 0, 0, 0, 0, 0},
     {2007672, 0, 0, 0, 0, 0},
     {notice(1, 2007667, 2007672)}},
    {"past both ends and the second gap",
     0,
     {2097150, 2045050, 0, 0, 0, 0},
     {8, 8, 0, 0, 0, 0},
     {2097151, 2045055, 0, 0, 0, 0},
     {notice(1, 2097158, 2097151) + notice(2, 2045058, 2045055)}},
    {"decrement below the lowest",
     1,
     {10, 0, 0, 0, 0, 0},
     {5, 0, 0, 0, 0, 0},
     {8, 0, 0, 0, 0, 0},
     {notice(1, 5, 8)}},
    {"decrement below zero",
     1,
     {3, 0, 0, 0, 0, 0},
     {8, 0, 0, 0, 0, 0},
     {8, 0, 0, 0, 0, 0},
     {notice(1, -5, 8)}},
    {"increment of an already illegal address",
     0,
     {3, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0},
     {8, 0, 0, 0, 0, 0},
     {"Address 1 is an illegal POCSAG address! The nearest default will be used."}},
    {"collision keeps every code",
     0,
     {100, 0, 108, 0, 0, 0},
     {8, 0, 0, 0, 0, 0},
     {100, 0, 108, 0, 0, 0},
     {kStepDuplicate}},
    {"moving onto a neighbour's old address",
     0,
     {100, 108, 0, 0, 0, 0},
     {8, 8, 0, 0, 0, 0},
     {108, 116, 0, 0, 0, 0},
     {}},
};

TEST_F(AddressRules, StepAfterProgramming) {
    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setCodes(c.before);
        dp.controls.setIndex("rgpCapCodeAutoIncrementDecrement", c.direction);
        for (int n = 1; n <= kCodeCount; ++n)
            dp.stepValues[static_cast<std::size_t>(n - 1)] =
                c.steps[static_cast<std::size_t>(n - 1)];
        const CodeplugImage before = dp.working;

        stepCodesAfterProgramming(dp);

        EXPECT_EQ(io.texts(), c.messages);
        // With no address to change, the whole image must match byte for byte.
        if (c.before == c.after) {
            EXPECT_EQ(dp.working, before);
        }
        for (int n = 1; n <= kCodeCount; ++n) {
            const auto i = static_cast<std::size_t>(n - 1);
            if (c.before[i] == 0) {
                EXPECT_EQ(dp.working.be24(fm::addressWord(n)), before.be24(fm::addressWord(n)))
                    << n;
                continue;
            }
            EXPECT_EQ(stored(n), c.after[i]) << n;
            // The field's padded text, e.g. 0000008, parses to the stored address.
            EXPECT_EQ(std::stoll(dp.controls.text(kEdits[i])), c.after[i]) << n;
            // No code stays flagged, even after a notice or duplicate message.
            EXPECT_FALSE(dp.edit.codeIllegal[i]) << n;
            EXPECT_FALSE(dp.edit.codeDuplicate[i]) << n;
        }
    }
}

// Zero never collides; any two equal non-zero entries do, wherever they sit.
TEST(AddressRulesDuplicates, OnlyEqualNonZeroValuesCollide) {
    EXPECT_FALSE(anyDuplicateCodes({0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(anyDuplicateCodes({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(anyDuplicateCodes({1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(anyDuplicateCodes({0, 0, 9, 9, 0, 0}));
}

}  // namespace
}  // namespace halvernp
