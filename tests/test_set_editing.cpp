/*
 * Tests the Set editor, which edits one code's record under the caption Set A, Set B and so on by
 * code number. It checks how opening fills the controls from the record bytes without writing
 * anything, and which groups the alert flags show. It checks how boxes, lists and edits store
 * back, the status lines, focus ids and keys of each control, and how the rules on Enter, exit and
 * close replace bad values. RecordStep tables then walk every control both ways, through the
 * window and through command-line assignments. The last tests check the setX.control keys and the
 * errors for what the editor does not offer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codeplug/controls.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/set_editing.h"
#include "session/assignments.h"
#include "session/session.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

// The Time rule's and the 16-digit cadence rule's messages, compared as exact text.
constexpr const char* kTimeMessage =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.";
constexpr const char* kCadence16Message =
    "Cadence must be a 16 digits binary NO.\nIt will be reset to 0101010101010101";

// Absolute image offset of one Extend ID byte: the code's record start, plus the field offset,
// plus the row; code 1's row 7 is the byte read back at 0x112.
std::size_t extendId(int code, int row) {
    return fm::codeRecord(code) + fm::record::kExtendedIds + static_cast<std::size_t>(row);
}

// The start-up codeplug as the window has it once it is up, with the Set
// editor beside it.
class SetEditingTest : public ::testing::Test {
  protected:
    // Drops what the Session showed while starting, so each test counts only its own messages.
    SetEditingTest() { io.clear(); }

    DataProcess& dp() { return session.data(); }
    CodeplugImage& image() { return session.data().working; }
    ControlModel& model() { return session.data().controls; }
    // Changes the image and shows the address page afresh, as after a load.
    void setAlertFlags(int code, std::uint8_t flags) {
        image()[fm::codeRecord(code) + fm::record::kAlertFlags] = flags;
        session.editing().showPage(OptionPage::Address);
    }

    test::RecordingIO io;
    Session session{io};
    // SetEditing works on the session's own DataProcess, so its stores land in the image the tests
    // read.
    SetEditing set{session.data()};
};

TEST_F(SetEditingTest, OpeningFillsFromTheCodesRecordAndStoresNothing) {
    setAlertFlags(2, 0x01);  // LED only: Extend ID shown, no Voice Segment
    const std::size_t b = fm::codeRecord(2);
    // Offsets from the record start hold the following. Byte 4 is the voice segment, one more than
    // its list index (3 → index 2). Byte 5 is the time, one less than shown (9 → "10"). Bytes 6–7
    // and 8–9 are the LED cadences, big-endian (0x0F 0xF0 → 0000111111110000). Byte 10 is the
    // repeat, and bytes 11 on are the sixteen Extend ID rows.
    const std::vector<std::uint8_t> record = {0x01, 0x18, 0x55, 0x04, 3,    9,    0x0F, 0xF0, 0xAA,
                                              0x55, 7,    0x85, 0x01, 0x8D, 0x0C, 0x80, 0x7F, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
    for (std::size_t i = 0; i < record.size(); ++i)
        image()[b + i] = record[i];
    // Set A first, so that opening Set B changes boxes and lists: the fill
    // must not run their handlers into the image.
    set.open(1);
    const CodeplugImage before = image();
    set.open(2);
    // Opening B must leave the whole image as it was and show no message.
    EXPECT_EQ(image(), before);
    EXPECT_TRUE(io.messages.empty());

    EXPECT_EQ(set.caption(), "Set B");
    EXPECT_EQ(model().text("edtSetTime"), "10");
    EXPECT_EQ(model().text("edtSetLED1Cadence"), "0000111111110000");
    EXPECT_EQ(model().text("edtSetLED2Cadence"), "1010101001010101");
    EXPECT_EQ(model().text("edtSetRepeat"), "7");
    EXPECT_EQ(model().text("lblSetAlerttime"), "    5.60 Sec.");
    EXPECT_EQ(model().index("cboSetVoiceSegment"), 2);

    struct Row {
        int row;
        bool on;
        int position;
    };
    // Bit 0x80 of a row's byte checks its box and enables its list; the low bits pick the list
    // position, -1 where the code has no entry.
    const Row rows[] = {
        {0, true, 4},                    // 0x85: Alert X16
        {1, false, 0},                   // code 1 shows as Default Alert
        {2, true, -1},                   // code 13 (Voice ON) has no place in the list
        {3, false, 11},                  // Outrange OFF
        {4, true, 0},   {5, false, -1},  // code 127
        {15, true, -1},
    };
    for (const Row& r : rows) {
        const std::string digit(1, extendIdDigit(r.row));
        EXPECT_EQ(model().checked("chkExtendID" + digit), r.on) << r.row;
        EXPECT_EQ(model().enabled("cboExtendIDfunction" + digit), r.on) << r.row;
        EXPECT_EQ(model().index("cboExtendIDfunction" + digit), r.position) << r.row;
    }
    // As the window comes up: the Time field has the focus.
    EXPECT_EQ(set.focusId(), 1);
    EXPECT_EQ(set.statusLine(), "Enter the pager Time for Set B (Numeric, 1-99)");
    EXPECT_FALSE(set.shown("edtExtendIDfunction0"));
}

TEST_F(SetEditingTest, TheGroupsFollowTheCodesDAlertAndVoiceBoxes) {
    struct Case {
        std::uint8_t flags;
        bool extendIds;
        bool voice;
    };
    // 0x02 shows both groups. The D-Alert bit 0x10 hides the Extend IDs even with 0x02 set, which
    // still brings the voice list. LED2 cadence shows in every case.
    const Case cases[] = {{0x10, false, false}, {0x02, true, true}, {0x12, false, true}};
    for (const Case& c : cases) {
        setAlertFlags(3, c.flags);
        set.open(3);
        EXPECT_EQ(set.caption(), "Set C");
        EXPECT_EQ(set.shown("chkExtendIDF"), c.extendIds) << int(c.flags);
        EXPECT_EQ(set.shown("cboSetVoiceSegment"), c.voice) << int(c.flags);
        EXPECT_TRUE(set.shown("edtSetLED2Cadence"));
    }
}

TEST_F(SetEditingTest, ListPositionsAndFunctionCodes) {
    // Codes 0 and 1 share position 0, codes 2 to 12 sit one place lower, and 13 and up have none;
    // back from a position, 0 gives code 0 and any other p gives p + 1.
    const std::pair<int, int> codeToPosition[] = {{0, 0},   {1, 0},   {2, 1},   {5, 4},
                                                  {12, 11}, {13, -1}, {15, -1}, {127, -1}};
    for (auto [code, position] : codeToPosition)
        EXPECT_EQ(extendIdPositionOf(code), position) << code;
    const std::pair<int, int> positionToCode[] = {{0, 0}, {1, 2}, {4, 5}, {11, 12}};
    for (auto [position, code] : positionToCode)
        EXPECT_EQ(extendIdCodeOf(position), code) << position;
    // Names reach past the list: code 15 has a name but no position, and 16 has neither.
    EXPECT_EQ(extendIdFunctionName(1), "Default Alert");
    EXPECT_EQ(extendIdFunctionName(12), "Outrange OFF");
    EXPECT_EQ(extendIdFunctionName(15), "Change Capcode");
    EXPECT_EQ(extendIdFunctionName(16), "");
}

TEST_F(SetEditingTest, PickingAFunctionStoresItsCodeWithTheEnableBit) {
    setAlertFlags(2, 0x01);
    image()[extendId(2, 5)] = 0x80;
    image()[extendId(2, 6)] = 0x81;  // code 1: stays until an entry is picked
    image()[extendId(2, 7)] = 0x8D;  // code 13: no entry selected
    set.open(2);
    // Opening leaves code 1 as it is; only a pick rewrites it.
    EXPECT_EQ(image()[extendId(2, 6)], 0x81);

    // Position 4 is code 5, stored with 0x80 as 0x85, and the box shows checked.
    model().pick("cboExtendIDfunction5", 4);
    EXPECT_EQ(image()[extendId(2, 5)], 0x85);
    EXPECT_TRUE(model().checked("chkExtendID5"));
    EXPECT_EQ(set.statusLine(), "Set the pager Extend ID5 function for Set B to Alert X16");

    // Picking the entry shown already stores it.
    model().pick("cboExtendIDfunction6", 0);
    EXPECT_EQ(image()[extendId(2, 6)], 0x80);

    // Entering the list names the stored function, Voice ON for code 13, though no entry is
    // selected; picking position 2 stores code 3.
    set.enter("cboExtendIDfunction7");
    EXPECT_EQ(set.statusLine(), "Set the pager Extend ID7 function for Set B to Voice ON");
    model().pick("cboExtendIDfunction7", 2);
    EXPECT_EQ(image()[extendId(2, 7)], 0x83);
}

TEST_F(SetEditingTest, TheRowsBoxEnablesTheIdAndItsListKeepingTheFunction) {
    setAlertFlags(1, 0x01);
    image()[extendId(1, 7)] = 0x83;
    set.open(1);
    set.enter("chkExtendID7");
    EXPECT_EQ(set.statusLine(), "Enable the Extend ID function on the pager");
    // Unchecking clears only bit 0x80 of code 1's row 7 byte and disables the list; checking sets
    // the bit back, with function 0x03 kept throughout.
    model().setChecked("chkExtendID7", false);
    EXPECT_EQ(image()[0x112], 0x03);
    EXPECT_FALSE(model().enabled("cboExtendIDfunction7"));
    model().setChecked("chkExtendID7", true);
    EXPECT_EQ(image()[0x112], 0x83);
    EXPECT_TRUE(model().enabled("cboExtendIDfunction7"));
}

TEST_F(SetEditingTest, PickingAVoiceSegmentStoresItsNumber) {
    setAlertFlags(6, 0x02);
    image()[fm::codeRecord(6) + fm::record::kVoiceSegment] = 0;  // no segment
    set.open(6);
    EXPECT_EQ(model().index("cboSetVoiceSegment"), -1);
    set.enter("cboSetVoiceSegment");
    EXPECT_EQ(set.statusLine(), "Set the pager Voice Segment for Set F");
    // Index 9 is stored as 10 at 0x18B, code F's voice byte, and the status names Voice
    // Segment#10.
    model().pick("cboSetVoiceSegment", 9);
    EXPECT_EQ(image()[0x18B], 10);
    EXPECT_EQ(set.statusLine(), "Set the pager Voice Segment for Set F to Voice Segment#10");
}

TEST_F(SetEditingTest, TheFourEditsTheirFocusIdsStatusTextsAndKeys) {
    set.open(4);
    struct Case {
        const char* edit;
        int id;
        const char* status;
        char accepted;
        char refused;
    };
    // The hidden edtExtendIDfunction3 answers with the Repeat field's id and status. Every edit
    // takes backspace and refuses Enter, and the cadences take only 0 and 1.
    const Case cases[] = {
        {"edtSetTime", 1, "Enter the pager Time for Set D (Numeric, 1-99)", '7', '.'},
        {"edtSetLED1Cadence", 2,
         "Enter the pager LED1 Cadence for Set D (Numeric, "
         "0,000,000,000,000,000-1,111,111,111,111,111)",
         '1', '2'},
        {"edtSetLED2Cadence", 3,
         "Enter the pager LED2 Cadence for Set D (Numeric, "
         "0,000,000,000,000,000-1,111,111,111,111,111)",
         '0', 'a'},
        {"edtSetRepeat", 4, "Enter the pager Repeat count for Set D (Numeric, 0-99)", '9', '-'},
        {"edtExtendIDfunction3", 4, "Enter the pager Repeat count for Set D (Numeric, 0-99)", '5',
         'x'},
    };
    for (const Case& c : cases) {
        set.enter(c.edit);
        EXPECT_EQ(set.focusId(), c.id) << c.edit;
        EXPECT_EQ(set.statusLine(), c.status) << c.edit;
        EXPECT_TRUE(set.keyPress(c.edit, c.accepted)) << c.edit;
        EXPECT_FALSE(set.keyPress(c.edit, c.refused)) << c.edit;
        EXPECT_FALSE(set.keyPress(c.edit, '\r')) << c.edit;
        EXPECT_TRUE(set.keyPress(c.edit, '\b')) << c.edit;
    }
    set.enter("btnExit");
    EXPECT_EQ(set.statusLine(), "Exit the Set D");
    set.enter("btnHelp");
    EXPECT_EQ(set.statusLine(), "");
    EXPECT_EQ(set.focusId(), 4);  // the buttons keep the last edit's id
}

TEST_F(SetEditingTest, RulesOnEnterAndExitWithTheFlashTime) {
    set.open(1);
    set.enter("edtSetTime");
    model().setText("edtSetTime", "20");
    set.enterKey("edtSetTime");
    EXPECT_EQ(image()[0x105], 19);
    EXPECT_EQ(model().text("lblSetAlerttime"), "  12.80 Sec.");  // 20 x 16 x 8 x 5 ms

    // 0 is below the 1 to 99 range. The exit is rejected and the focus is asked back, the message
    // shows once, and the field is reset to 1, stored as 0.
    model().setText("edtSetTime", "0");
    const ExitOutcome out = set.exit("edtSetTime");
    EXPECT_TRUE(out.rejected);
    EXPECT_EQ(dp().edit.focusRequest, "edtSetTime");
    EXPECT_EQ(io.texts(), std::vector<std::string>{kTimeMessage});
    EXPECT_EQ(model().text("edtSetTime"), "1");
    EXPECT_EQ(image()[0x105], 0);

    set.enter("edtSetLED1Cadence");
    model().setText("edtSetLED1Cadence", "1010101010101010");
    EXPECT_FALSE(set.exit("edtSetLED1Cadence").rejected);
    // 1010101010101010 is stored big-endian as 0xAAAA.
    EXPECT_EQ(image().be16(0x106), 0xAAAA);
}

TEST_F(SetEditingTest, ClosingCommitsTheEditLastEnteredAndStillCloses) {
    EXPECT_FALSE(set.close().rejected);  // nothing entered yet: nothing to commit
    EXPECT_TRUE(io.messages.empty());

    set.open(2);
    set.enter("edtSetLED2Cadence");
    model().setText("edtSetLED2Cadence", "11110000");
    // close commits the last edit entered: eight digits fail the 16-digit rule, the message shows,
    // and the field and the LED2 bytes at code B's record plus 8 become 0101010101010101, 0x5555.
    const ExitOutcome out = set.close();
    EXPECT_TRUE(out.rejected);
    ASSERT_EQ(io.messages.size(), 1u);
    EXPECT_EQ(io.messages[0].text, kCadence16Message);
    EXPECT_EQ(io.messages[0].caption, "Wrong cadence pattern");
    EXPECT_EQ(model().text("edtSetLED2Cadence"), "0101010101010101");
    EXPECT_EQ(image().be16(0x11B + 8), 0x5555);
}

TEST_F(SetEditingTest, RepeatIsClosedWhileTheLedFlashesForever) {
    // With the LED flashing forever, the repeat edit is disabled and the alert time reads Stay on;
    // reopening after unchecking enables it again.
    model().setChecked("chkLEDFlashforever", true);
    set.open(1);
    EXPECT_FALSE(model().enabled("edtSetRepeat"));
    EXPECT_EQ(model().text("lblSetAlerttime"), "   Stay on");
    model().setChecked("chkLEDFlashforever", false);
    set.open(1);
    EXPECT_TRUE(model().enabled("edtSetRepeat"));
}

// --- every control that stands for record bits, both ways -------------------

// One look at a control of the Set editor: the record bytes from `offset`
// before, the control as the opened editor shows them (as an assignment
// names it: "on"/"off", an item index, a text), the change made to it, and
// the record bytes it leaves.
struct RecordStep {
    std::string control;
    // Offset within a code's record, not within the image.
    fm::Offset offset;
    // One or two bytes written from offset before the editor opens.
    std::vector<std::uint8_t> before;
    // Expected state after opening, in the form shownValue gives.
    std::string shown;
    // The assignment value, or the change made in the window.
    std::string value;
    // Bytes expected afterwards; every other image byte must stay as it was.
    std::vector<std::uint8_t> after;
    std::string dependent = {};  // the list a box opens and closes
};

// Builds the steps for one code; walk repeats them for every code.
std::vector<RecordStep> recordSteps() {
    std::vector<RecordStep> steps;
    for (int row = 0; row < kExtendIdRows; ++row) {
        const std::string digit(1, extendIdDigit(row));
        const fm::Offset at = fm::record::kExtendedIds + static_cast<fm::Offset>(row);
        // The function bits are left alone by the box, whatever they hold.
        const auto function = static_cast<std::uint8_t>(0x31 + row);
        const std::string box = "chkExtendID" + digit;
        const std::string list = "cboExtendIDfunction" + digit;
        // 0x31 + row gives each row its own low bits; the box must flip only bit 0x80 and keep
        // them.
        steps.push_back({box, at, {function}, "off", "on", {std::uint8_t(0x80 | function)}, list});
        steps.push_back({box, at, {std::uint8_t(0x80 | function)}, "on", "off", {function}, list});
        // Every item from the one before it; the code table's edges besides.
        for (int p = 0; p < kExtendIdListSize; ++p) {
            // Each list step starts at position p and picks the next, the last wrapping to 0, so
            // every position is both shown and stored.
            const int next = (p + 1) % kExtendIdListSize;
            steps.push_back({list,
                             at,
                             {std::uint8_t(0x80 | extendIdCodeOf(p))},
                             std::to_string(p),
                             std::to_string(next),
                             {std::uint8_t(0x80 | extendIdCodeOf(next))}});
        }
        // Edges: code 1 shows as position 0 and picking 0 stores code 0 (0x80); 0x8C shows 11;
        // code 13 and 0xFF show no entry, and a pick stores the picked entry's code.
        steps.push_back({list, at, {0x81}, "0", "0", {0x80}});
        steps.push_back({list, at, {0x8C}, "11", "10", {0x8B}});
        steps.push_back({list, at, {0x8D}, "-1", "11", {0x8C}});
        steps.push_back({list, at, {0xFF}, "-1", "0", {0x80}});
    }
    const std::string voice = "cboSetVoiceSegment";
    for (int p = 0; p < 10; ++p)
        steps.push_back({voice,
                         fm::record::kVoiceSegment,
                         {std::uint8_t(p + 1)},
                         std::to_string(p),
                         std::to_string((p + 1) % 10),
                         {std::uint8_t((p + 1) % 10 + 1)}});
    // Voice index p is stored as p + 1, so stored 0 and 11 fall outside and show -1.
    steps.push_back({voice, fm::record::kVoiceSegment, {0}, "-1", "0", {1}});
    steps.push_back({voice, fm::record::kVoiceSegment, {11}, "-1", "9", {10}});

    // Time is stored one less than shown, 1 to 99 as 0 to 98; repeat is stored as shown.
    steps.push_back({"edtSetTime", fm::record::kSetTime, {0}, "1", "99", {98}});
    steps.push_back({"edtSetTime", fm::record::kSetTime, {98}, "99", "1", {0}});
    steps.push_back({"edtSetRepeat", fm::record::kSetRepeat, {0}, "0", "99", {99}});
    steps.push_back({"edtSetRepeat", fm::record::kSetRepeat, {99}, "99", "0", {0}});
    for (const auto& [edit, at] : {std::pair{"edtSetLED1Cadence", fm::record::kLed1Cadence},
                                   std::pair{"edtSetLED2Cadence", fm::record::kLed2Cadence}}) {
        // Each cadence gets a mixed pattern and both all-ones and all-zeros, as two bytes
        // big-endian.
        steps.push_back(
            {edit, at, {0x0F, 0xF0}, "0000111111110000", "1000000000000001", {0x80, 0x01}});
        steps.push_back({edit, at, {0xFF, 0xFF}, "1111111111111111", "0000000000000000", {0, 0}});
        steps.push_back(
            {edit, at, {0x00, 0x00}, "0000000000000000", "1111111111111111", {0xFF, 0xFF}});
    }
    return steps;
}

// A control's state as an assignment names it.
std::string shownValue(const ControlModel& c, const std::string& control) {
    // Check boxes read as on or off, lists as their index, anything else as its text.
    const ControlState& s = c.state(control);
    switch (s.kind) {
        case ControlKind::CheckBox:
            return s.checked ? "on" : "off";
        case ControlKind::DropDownList:
            return std::to_string(s.index);
        default:
            return s.text;
    }
}

class SetRecordWalk : public SetEditingTest {
  protected:
    // Writes the bytes at the step's offset in the given code's record.
    void setRecord(int code, const RecordStep& s, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            image()[fm::codeRecord(code) + s.offset + i] = bytes[i];
    }
    // The technician's change in the opened editor: a click, a pick, or a
    // text typed and left.
    void changeInWindow(const RecordStep& s) {
        // Boxes are clicked and lists picked directly; edits are entered, typed and left, and
        // leaving must be accepted.
        switch (model().state(s.control).kind) {
            case ControlKind::CheckBox:
                model().setChecked(s.control, s.value == "on");
                break;
            case ControlKind::DropDownList:
                model().pick(s.control, std::stoi(s.value));
                break;
            default:
                set.enter(s.control);
                model().setText(s.control, s.value);
                EXPECT_FALSE(set.exit(s.control).rejected) << s.control;
        }
    }
    // Both ways for every set: the record's bits fill the control, and the
    // change stores exactly the step's bytes.
    void walk(bool commandLine) {
        // For each code and step: write before, open, and check the control shows it and its list
        // follows the box. Then change it and compare the whole image with the opened image plus
        // after, so no other byte may move.
        for (int code = 1; code <= kCodeCount; ++code)
            for (const RecordStep& s : recordSteps()) {
                const std::string what = setControlKey(code, s.control) + " from " + s.shown;
                setRecord(code, s, s.before);
                set.open(code);
                EXPECT_EQ(shownValue(model(), s.control), s.shown) << what;
                if (!s.dependent.empty()) {
                    EXPECT_EQ(model().enabled(s.dependent), s.shown == "on") << what;
                }

                CodeplugImage expected = image();
                for (std::size_t i = 0; i < s.after.size(); ++i)
                    expected[fm::codeRecord(code) + s.offset + i] = s.after[i];
                // commandLine chooses the setX.control assignment, which must be taken as typed,
                // over the window change.
                if (commandLine) {
                    const AssignmentResult r =
                        applyAssignments(session, {{setControlKey(code, s.control), s.value}});
                    EXPECT_EQ(r.status, AssignmentStatus::AsTyped) << what << ": " << r.error;
                } else {
                    changeInWindow(s);
                }
                EXPECT_EQ(image(), expected) << what << " to " << s.value;
                if (!s.dependent.empty()) {
                    EXPECT_EQ(model().enabled(s.dependent), s.value == "on") << what;
                }
            }
        // No rule fires in any step of the walk.
        EXPECT_TRUE(io.messages.empty());
    }
};

// The start-up image hides the Extend ID or the Voice Segment group of
// some codes: the editor fills and stores them all the same.
TEST_F(SetRecordWalk, EachControlInTheWindowHiddenOnesIncluded) {
    // The walk covers whatever the command line offers in the editor.
    const std::vector<RecordStep> steps = recordSteps();
    // Every option the command line offers for the Set editor must be covered by some step.
    for (const std::string& option : setEditorOptions())
        EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [&](const RecordStep& s) {
            return s.control == option;
        })) << option;
    walk(false);
}

// Every code enabled with both groups shown, so that an assignment can reach
// each control.
TEST_F(SetRecordWalk, EachControlByAssignment) {
    // Each code gets only the voice flag and is enabled, so both groups show and its Set button
    // works; assignments refuse hidden or disabled controls, as the errors below show.
    for (int code = 1; code <= kCodeCount; ++code) {
        image()[fm::codeRecord(code) + fm::record::kAlertFlags] = fm::alertflag::kVoice;
        image().setBits(fm::codeDisabledByte(code), fm::codeDisabledMask(code), false);
    }
    session.editing().showPage(OptionPage::Address);
    walk(true);
}

TEST(SetControlKeys, NameACodesEditorControl) {
    // Codes take upper-case letters after "set", B for code 2 and F for code 6; G, a lower-case
    // letter, a missing letter or a missing dot is refused.
    EXPECT_EQ(setControlKey(2, "chkExtendID5"), "setB.chkExtendID5");
    const auto key = parseSetControlKey("setF.cboSetVoiceSegment");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->code, 6);
    EXPECT_EQ(key->control, "cboSetVoiceSegment");
    for (const char* bad : {"setG.edtSetTime", "setb.edtSetTime", "set.edtSetTime", "setB",
                            "setBedtSetTime", "edtSetTime"})
        EXPECT_FALSE(parseSetControlKey(bad)) << bad;
}

// --- set assignments --------------------------------------------------------

class SetAssignmentTest : public ::testing::Test {
  protected:
    // Lines the run reports go into stored; the tests check the result and the messages instead.
    AssignmentResult run(const std::vector<Assignment>& assignments) {
        return applyAssignments(session, assignments,
                                [this](const std::string& line) { stored.push_back(line); });
    }

    test::RecordingIO io;
    Session session{io};
    std::vector<std::string> stored;
};

TEST_F(SetAssignmentTest, AreAppliedAsInTheCodesEditor) {
    // chkDefaultAlert2 off clears code B's D-Alert bit first, so its Extend ID row 5 shows.
    // Position 4 then stores 0x85 at 0x12B, the cadence lands at code B's record plus 6, and Set
    // F's time 5 is stored as 4.
    const AssignmentResult r = run({{"chkDefaultAlert2", "off"},
                                    {"setB.chkExtendID5", "on"},
                                    {"setB.cboExtendIDfunction5", "4"},
                                    {"setB.edtSetLED1Cadence", "0000111111110000"},
                                    {"setF.edtSetTime", "5"}});
    EXPECT_EQ(r.status, AssignmentStatus::AsTyped) << r.error;
    const CodeplugImage& img = session.data().working;
    EXPECT_EQ(img[0x12B], 0x85);
    EXPECT_EQ(img.be16(0x11B + 6), 0x0FF0);
    EXPECT_EQ(img[0x187 + 5], 4);
    EXPECT_TRUE(io.messages.empty());
}

TEST_F(SetAssignmentTest, AReplacedValueIsReportedByItsRule) {
    // Two digits fail the 16-digit rule, so the value is replaced by the reset pattern, the run
    // reports Replaced and the rule's message shows.
    const AssignmentResult r = run({{"setF.edtSetLED2Cadence", "01"}});
    EXPECT_EQ(r.status, AssignmentStatus::Replaced);
    EXPECT_EQ(io.texts(), std::vector<std::string>{kCadence16Message});
    EXPECT_EQ(session.data().working.be16(0x187 + 8), 0x5555);
}

TEST_F(SetAssignmentTest, WhatTheEditorDoesNotOfferStopsTheRun) {
    const CodeplugImage before = session.data().working;
    struct Case {
        std::vector<Assignment> assignments;
        const char* error;
    };
    // Each case runs alone against the same session and must stop as Unusable with this exact
    // error. The causes are hidden groups, a disabled Set button or list, refused characters, too
    // much text, an index out of range, a label, an unknown code and a bare control name.
    const Case cases[] = {
        {{{"setB.chkExtendID5", "on"}},
         "setB.chkExtendID5: Set B does not show chkExtendID5, as in the window"},
        {{{"setF.cboSetVoiceSegment", "9"}},
         "setF.cboSetVoiceSegment: Set F does not show cboSetVoiceSegment, as in the window"},
        {{{"setC.edtSetTime", "5"}},
         "setC.edtSetTime: btnSet3 is disabled at this point, as in the window"},
        {{{"chkDefaultAlert2", "off"}, {"setB.cboExtendIDfunction5", "4"}},
         "setB.cboExtendIDfunction5 is disabled at this point, as in the window"},
        {{{"setB.edtSetTime", "a"}},
         "setB.edtSetTime=a: the field does not take the character \"a\""},
        // A character beyond ASCII is named whole, as typed; one that shows
        // nothing by its code.
        {{{"setB.edtSetTime", "1\u00e9"}},
         "setB.edtSetTime=1\u00e9: the field does not take the character \"\u00e9\""},
        {{{"setB.edtSetTime", "\u20ac"}},
         "setB.edtSetTime=\u20ac: the field does not take the character \"\u20ac\""},
        {{{"setB.edtSetTime", "1\t"}},
         "setB.edtSetTime=1\t: the field does not take the character U+0009"},
        {{{"setB.edtSetLED1Cadence", "01010101010101010"}},
         "setB.edtSetLED1Cadence=01010101010101010: the field holds at most 16 characters"},
        {{{"setB.cboSetVoiceSegment", "10"}},
         "setB.cboSetVoiceSegment=10: the item index must be 0 to 9"},
        {{{"setB.lblSetAlerttime", "1"}}, "setB.lblSetAlerttime is not an option that can be set"},
        {{{"setG.edtSetTime", "1"}}, "unknown option setG.edtSetTime"},
        {{{"edtSetTime", "1"}},
         "edtSetTime is a control of the Set editor: name it setA.edtSetTime to setF.edtSetTime"},
    };
    for (const Case& c : cases) {
        const AssignmentResult r = run(c.assignments);
        EXPECT_EQ(r.status, AssignmentStatus::Unusable) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
    // Only the D-Alert box of code B changed on the way.
    CodeplugImage expected = before;
    // The fourth case applied chkDefaultAlert2=off before its second assignment failed, and that
    // change stays in the image.
    expected[0x11B] &= static_cast<std::uint8_t>(~0x10);
    EXPECT_EQ(session.data().working, expected);
}

}  // namespace
}  // namespace halvernp
