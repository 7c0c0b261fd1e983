/*
 * Drives FieldEditing over a DataProcess whose output goes to a RecordingIO, the way the window's
 * event handlers would. Entering a control sets its page's focus id and the status line. Leaving a
 * field runs its rule, which may rewrite the text, raise an error flag and ask for the focus back.
 * commitPendingEdit decides whether a command may go ahead past the field being edited. Check
 * boxes and radio groups write their bits into dp.working as soon as their state is set, unless
 * their page's ready flag is false. The cases run in order on one fixture, so a later case sees
 * what earlier ones stored.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "codeplug/dataprocess.h"
#include "codeplug/field_editing.h"
#include "codeplug/fieldmap.h"
#include "codeplug/pages.h"
#include "test_support.h"

namespace halvernp {
namespace {

// Messages are compared with the program's text character for character, so these strings must
// stay exactly as written.
constexpr const char* kDuplicate = "ERROR: Duplicate codes exists.";
constexpr const char* kTimeMessage =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.";
constexpr const char* kOutOfRangeText =
    "The pager will beep, vibrate and/or LED flash when an out of range condition exists per the "
    "Out of Range alert settings";
constexpr const char* kPrompt900 =
    "Enter the Frequency of the pager receiver (Numeric - 929.0000 ~ 932.0000)";

// The start-up codeplug with both pages filled and the address page shown,
// as the window stands once it is up.
class FieldEditingTest : public ::testing::Test {
  protected:
    // Members initialise in declaration order, so io must come before dp and dp before editing.
    // The start-up sequence fills the image, decodes both pages and shows the address page.
    FieldEditingTest() : dp(io), editing(dp) {
        initialiseWorkingImage(dp);
        decodePages(dp);
        editing.showActivePage();
        // Clearing here means each test sees only the messages its own steps produce.
        io.clear();
    }

    // Types a value into a field and leaves it, as the user does with Tab.
    ExitOutcome typeAndLeave(const std::string& field, const std::string& text) {
        // The field's rule runs in exit, not when the text is set, so the text is in place before
        // the rule reads it.
        editing.enter(field);
        dp.controls.setText(field, text);
        return editing.exit(field);
    }
    // Types a value into a field that keeps the focus.
    void typeInto(const std::string& field, const std::string& text) {
        editing.enter(field);
        dp.controls.setText(field, text);
    }

    test::RecordingIO io;
    DataProcess dp;
    FieldEditing editing;
};

TEST_F(FieldEditingTest, KeyFiltersLetInOnlyWhatTheFieldHolds) {
    struct Case {
        const char* field;
        char ch;
        bool accepted;
    };
    // Cadence fields take only 0 and 1, increment fields only 0 to 8, and frequency takes the
    // decimal point. Enter is refused by the filters because keyPress handles it.
    const Case cases[] = {
        {"edtCadence3", 'a', false},     {"edtCadence3", '2', false},
        {"edtCadence3", '0', true},      {"edtCadence3", '1', true},
        {"edtIncDec1", '9', false},      {"edtIncDec1", '8', true},
        {"edtFrequency", '.', true},     {"edtFrequency", '-', false},
        {"edtTime1", '.', false},        {"edtTime1", '\b', true},
        {"edtCodeB", 'x', false},        {"edtSerialNumber", 'q', true},
        {"edtSerialNumber", '-', false}, {"edtUp1", '.', true},
        {"edtUp1", 'x', false},          {"edtBEEPFrequency", '.', false},
        {"edtPagerPassword", ' ', true}, {"edtPagerPassword", '-', false},
        {"edtDisplayEntry", '-', true},  {"edtDisplayEntry", 'a', false},
        {"edtFrequency", '\r', false},   {"edtPagerPassword", '\r', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editing.acceptsKey(c.field, c.ch), c.accepted) << c.field << " '" << c.ch << "'";
}

TEST_F(FieldEditingTest, GuardedKeyFiltersStandAsideWhileTheirPageIsFilled) {
    // With both pages marked as not ready, the code A and Up1 filters let everything through. Code
    // B's filter has no such guard.
    dp.addressPageReady = false;
    dp.standardPageReady = false;
    EXPECT_TRUE(editing.acceptsKey("edtCodeA", 'x'));
    EXPECT_TRUE(editing.acceptsKey("edtUp1", 'x'));
    EXPECT_FALSE(editing.acceptsKey("edtCodeB", 'x'));

    // Nor does the Enter key run code A's rule then.
    dp.controls.setText("edtCodeA", "7");
    // keyPress returns false and shows no message, so code A's rule did not run on the illegal
    // address 7.
    EXPECT_FALSE(editing.keyPress("edtCodeA", '\r'));
    EXPECT_TRUE(io.messages.empty());
}

TEST_F(FieldEditingTest, EnterHandlersNameTheFieldAndExplainIt) {
    struct Case {
        const char* control;
        OptionPage page;
        int id;
        const char* status;  // nullptr: the status line is left as it was
    };
    // Ids are counted per page, so the address page and the standard page can each have an id 25.
    const Case cases[] = {
        {"edtCodeC", OptionPage::Address, 34,
         "Enter the pager Code C (Numeric - see HELP for valid ranges)"},
        {"chkSecondAddress", OptionPage::Address, 8, "Activate the second code in the pager"},
        {"chkDefaultAlert2", OptionPage::Address, 25,
         "Disable Default Alert in the SetB on Extend ID function visible"},
        {"chkVoice6", OptionPage::Address, 72,
         "Enable Voice in the SetF on the Voice segment visible"},
        {"edtCadence4", OptionPage::Address, 53,
         "Enter the pager Cadence for Code D (Numeric, 00,000,000-11,111,111)"},
        {"btnSet6", OptionPage::Address, 77,
         "Press Set in the Time, LED1 Cadence, LED2 Cadence, Repeat cnt and Extend ID"},
        {"edtIncDec4", OptionPage::Address, 83, "Enter the I-D for Code D (Numeric, 0~8)"},
        {"rgpCodingFormatBaudRate", OptionPage::Address, 14,
         "Set 1200 baud rate, the baud rate of the pocsag transmitting system should also be "
         "1200."},
        {"rgpCapCodeAutoIncrementDecrement", OptionPage::Address, 79,
         "Set CapCode Auto Increment, the auto an increment of the address."},
        {"edtSerialNumber", OptionPage::Address, 0, "Pager Serial Number (Read Only)"},
        {"edtLowBatteryWarning", OptionPage::Standard, 25,
         "Enter the pager Low Battery Warging (Numeric, 1.00-1.50)"},
        {"chkPowerAlertVoice", OptionPage::Standard, 38, "Enable Voice"},
        {"edtOutofRangeRepeatcnt", OptionPage::Standard, 35,
         "Enter the pager Repeat count for Out of Range Indicator (Numeric, 0-99)"},
        {"edtPowerLEDOFF", OptionPage::Standard, 44,
         "Enter the pager Standby Power LED OFF (Numeric, 1-100)"},
        {"edtPowerTime", OptionPage::Standard, 12, nullptr},
    };
    for (const Case& c : cases) {
        // A command button is entered first so that each case can show the field's enter clearing
        // the command focus to -1. The status text "before" shows whether the handler wrote a
        // prompt.
        editing.enterCommandButton("btnF3Read");
        editing.setStatusLine("before");
        editing.enter(c.control);
        const int id =
            c.page == OptionPage::Address ? editing.addressFocusId() : editing.standardFocusId();
        EXPECT_EQ(id, c.id) << c.control;
        EXPECT_EQ(editing.commandFocusId(), -1) << c.control;
        EXPECT_EQ(editing.statusLine(), c.status ? c.status : "before") << c.control;
    }
    // Controls whose Enter handlers do nothing leave everything as it was.
    editing.enter("chkMemoryCleanup");
    EXPECT_EQ(editing.statusLine(), "before");
}

TEST_F(FieldEditingTest, EveryFocusIdNamesOneFieldOfItsPage) {
    // Keying by page and id lets ids repeat across pages but fails on any repeat within one page.
    std::map<std::pair<OptionPage, int>, std::string> seen;
    for (const FieldSpec& f : fieldTable()) {
        EXPECT_TRUE(dp.controls.has(f.name)) << f.name;
        const auto [it, fresh] = seen.emplace(std::pair{f.page, f.id}, f.name);
        EXPECT_TRUE(fresh) << f.name << " and " << it->second << " share id " << f.id;
    }
    for (const ControlRow& c : controlRows())
        EXPECT_TRUE(dp.controls.has(c.name)) << c.name;
}

TEST_F(FieldEditingTest, TheFrequencyPromptFollowsTheBand) {
    struct Case {
        int group;
        int subBand;
        bool highSide;
        const char* range;  // nullptr: no prompt
    };
    // Group 1 sub-band 6 takes sub-band 7's range only when highSide is set. Sub-bands outside
    // each group's list give no prompt.
    const Case cases[] = {
        {0, 0, false, "929.0000 ~ 932.0000"},
        {1, 1, false, "143.0000 ~ 152.9999"},
        {1, 2, false, "152.0000 ~ 163.9999"},
        {1, 3, false, "163.0000 ~ 174.0000"},
        {1, 7, false, "137.0000 ~ 142.9999"},
        {1, 6, true, "137.0000 ~ 142.9999"},
        {1, 0, false, nullptr},
        {2, 4, false, "450.0000 ~ 459.9999"},
        {2, 5, false, "460.0000 ~ 470.0000"},
        {2, 1, false, nullptr},
        {3, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        const char* prompt = frequencyPrompt(c.group, c.subBand, c.highSide);
        if (!c.range) {
            EXPECT_EQ(prompt, nullptr) << c.group << "/" << c.subBand;
            continue;
        }
        ASSERT_NE(prompt, nullptr) << c.group << "/" << c.subBand;
        EXPECT_EQ(
            std::string(prompt),
            std::string("Enter the Frequency of the pager receiver (Numeric - ") + c.range + ")");
    }
}

TEST_F(FieldEditingTest, ShowingAPageResetsTheFocusToItsFirstField) {
    editing.enterCommandButton("btnF7SaveAs");
    // Showing a page puts the focus on its first field and clears the other page's focus and the
    // command focus. It also sets the status line to that field's prompt.
    editing.showPage(OptionPage::Standard);
    EXPECT_EQ(editing.standardFocusId(), 1);
    EXPECT_EQ(editing.addressFocusId(), -1);
    EXPECT_EQ(editing.commandFocusId(), -1);
    EXPECT_EQ(editing.statusLine(), kOutOfRangeText);

    // The text is typed but never left, so no rule stores it in the image.
    dp.controls.setText("edtFrequency", "931");  // typed, never left
    // The refill shows the image again and discards the unsaved 931. The status line gets the 900
    // band prompt because the start-up band group is 0.
    editing.showOtherPage();
    EXPECT_EQ(editing.activePage(), OptionPage::Address);
    EXPECT_EQ(editing.addressFocusId(), 2);
    EXPECT_EQ(editing.standardFocusId(), -1);
    EXPECT_EQ(editing.statusLine(), kPrompt900);
    // The page shows the image again, and a refused entry returns to it.
    EXPECT_EQ(dp.controls.text("edtFrequency"), "930.5125");
    EXPECT_EQ(dp.lastFrequencyText, "930.5125");
}

TEST_F(FieldEditingTest, LeavingAFieldRunsItsRuleAndSaysWhereTheFocusGoes) {
    struct Case {
        const char* field;
        const char* typed;
        bool rejected;
        bool focusBack;
        const char* shown;  // the field's text afterwards
    };
    // The first case shows the illegal address 7 replaced by 8 and padded to seven digits, and a
    // legal 123 only padded. Rejected entries either keep the text for correction or restore the
    // last good value. The beep frequency 4000 snaps to 3968, the frequency of the nearest code
    // (32). The serial number is refused but does not take the focus back.
    const Case cases[] = {
        {"edtCodeA", "7", true, true, "0000008"},
        {"edtCodeA", "123", false, false, "0000123"},
        {"edtCodeB", "1234565", true, true, "1234565"},  // code F's address
        {"edtFrequency", "1.2.3", true, true, "930.5125"},
        {"edtFrequency", "929.5", false, false, "929.5000"},
        {"edtTime1", "0", true, true, "1"},
        {"edtCadence1", "0101", true, true, "01010101"},
        {"edtRepeatcount2", "7", false, false, "7"},
        {"edtIncDec1", "5", false, false, "5"},
        {"edtSerialNumber", "QKAXABA123", true, false, "QKAXABA123"},
        {"edtOutofRangeTimer", "5", true, true, "10"},
        {"edtUp1", "1.6", true, true, "1.25"},
        {"edtBEEPFrequency", "4000", false, false, "3968"},
        {"edtPowerLEDON", "31", true, true, "30"},
        {"edtPowerCadence", "1", true, true, "1"},
    };
    for (const Case& c : cases) {
        const ExitOutcome out = typeAndLeave(c.field, c.typed);
        EXPECT_EQ(out.rejected, c.rejected) << c.field << "=" << c.typed;
        EXPECT_EQ(out.focusBack, c.focusBack) << c.field << "=" << c.typed;
        EXPECT_EQ(dp.controls.text(c.field), c.shown) << c.field << "=" << c.typed;
    }
    // Leaving a field clears the error flags its rule raised.
    EXPECT_FALSE(dp.edit.codeIllegal[0]);
    EXPECT_FALSE(dp.edit.frequencyReset);
    EXPECT_FALSE(dp.edit.serialNumberError);
    EXPECT_FALSE(dp.edit.outOfRangeTimerError);
    EXPECT_FALSE(dp.edit.batteryError[0]);
    EXPECT_FALSE(dp.edit.standbyLedError[0]);
    EXPECT_EQ(dp.stepValues[0], 5);
}

TEST_F(FieldEditingTest, TimeAndRepeatRefreshTheAlertTimeOnExitAndEnterKey) {
    // The alert time is time × repeat count × 8 × 5 ms, and the repeat count is 4 at this point.
    typeAndLeave("edtTime1", "99");
    EXPECT_EQ(dp.controls.text("lblAlerttime1"), "  15.84 Sec.");  // 99 x 8 x 4 x 5 ms
    typeInto("edtRepeatcount1", "99");
    // With 99 repeats the alert time becomes 99 × 99 × 40 ms = 392.04 s. The number is
    // right-aligned in six characters, so the first label has two leading spaces.
    EXPECT_FALSE(editing.keyPress("edtRepeatcount1", '\r'));
    EXPECT_EQ(dp.controls.text("lblAlerttime1"), "392.04 Sec.");
    EXPECT_EQ(editing.addressFocusId(), 23);  // the Enter key leaves the focus alone
}

TEST_F(FieldEditingTest, GuardedExitHandlersWaitForTheFill) {
    dp.controls.setText("edtCodeA", "7");
    dp.controls.setText("edtIncDec2", "4");
    // Only the address page is marked as not ready. Code A's exit then does nothing, while the
    // increment field's exit still stores its step.
    dp.addressPageReady = false;
    EXPECT_FALSE(editing.exit("edtCodeA").rejected);
    EXPECT_TRUE(io.messages.empty());
    editing.exit("edtIncDec2");  // not guarded
    EXPECT_EQ(dp.stepValues[1], 4);
}

TEST_F(FieldEditingTest, CommitProceedsOrAbandonsByTheFieldsRule) {
    struct Case {
        const char* field;
        const char* typed;
        CommitResult result;
        const char* message;       // the rule's message, nullptr for none
        const char* focusRequest;  // where the focus is asked to go
    };
    // Only these four Abandon cases stop a command. The three cadence and duplicate cases ask for
    // the focus back on the field, but the serial-number case leaves the request empty.
    const Case cases[] = {
        // The four situations that stop a command.
        {"edtSerialNumber", "QKAPABA12", CommitResult::Abandon,
         "*** Serial Number ***\nLength error! Please input again", ""},
        {"edtCodeB", "1234560", CommitResult::Abandon, kDuplicate, "edtCodeB"},
        {"edtCadence2", "01", CommitResult::Abandon,
         "Cadence must be a 8 digits binary NO.\nIt will be reset to 01010101", "edtCadence2"},
        {"edtOutofRangeCadence", "1", CommitResult::Abandon,
         "Cadence must be a 8 digits binary NO.\nIt will be reset to 01010101",
         "edtOutofRangeCadence"},
        // Every other rejection lets the command run with what the rule left.
        {"edtTime2", "0", CommitResult::Proceed, kTimeMessage, ""},
        {"edtCodeA", "7", CommitResult::Proceed,
         "Address 1 is an illegal POCSAG address! The nearest default will be used.", ""},
        {"edtPowerCadence", "1", CommitResult::Proceed, "Cadence must be a 8 digits binary NO.",
         ""},
        {"edtPowerAlertTime", "0", CommitResult::Proceed, kTimeMessage, ""},
        {"edtLowBatteryRecovery", "1.3", CommitResult::Proceed, nullptr, ""},
        {"edtFrequency", "930.5", CommitResult::Proceed, nullptr, ""},
    };
    for (const Case& c : cases) {
        const FieldSpec* entry = fieldSpec(c.field);
        ASSERT_NE(entry, nullptr) << c.field;
        // The page is switched only when needed, because showPage moves the focus and would hide a
        // stale id.
        if (editing.activePage() != entry->page)
            editing.showPage(entry->page);
        // Resetting io and the focus request makes each case's message and request its own.
        io.clear();
        dp.edit.focusRequest.clear();
        typeInto(c.field, c.typed);
        EXPECT_EQ(editing.commitPendingEdit(), c.result) << c.field << "=" << c.typed;
        if (c.message) {
            ASSERT_EQ(io.texts().size(), 1u) << c.field;
            EXPECT_EQ(io.texts()[0], c.message);
        } else {
            EXPECT_TRUE(io.messages.empty()) << c.field;
        }
        EXPECT_EQ(dp.edit.focusRequest, c.focusRequest) << c.field;
        // The focus id still names the field, so the technician can correct it.
        const int id = entry->page == OptionPage::Address ? editing.addressFocusId()
                                                          : editing.standardFocusId();
        EXPECT_EQ(id, entry->id) << c.field;
    }
    EXPECT_FALSE(dp.edit.serialNumberError);
    // The fine code fits hundredths − 50: 1.30 V is 130 − 50 = 80 = 0x50, as 1.40 V is 0x5A in the
    // conversion test.
    EXPECT_EQ(dp.working.byte(0x1EA), 0x50);  // Low Battery Recovery 1.30, fine code
}

TEST_F(FieldEditingTest, ADuplicateInCodeCStopsReadPagerAndKeepsItsId) {
    // Code C is off at start-up, so it is switched on first so that its field can be edited.
    dp.controls.setChecked("chkCapCode3", true);
    io.clear();
    // Code C's address is the 24-bit word at 0x018. An abandoned commit must leave that word
    // unchanged.
    const std::uint32_t before = dp.working.be24(0x018);
    typeInto("edtCodeC", "1234560");
    EXPECT_EQ(editing.commitPendingEdit(), CommitResult::Abandon);
    EXPECT_EQ(io.texts(), std::vector<std::string>{kDuplicate});
    EXPECT_EQ(editing.addressFocusId(), 34);
    EXPECT_EQ(dp.working.be24(0x018), before);
}

TEST_F(FieldEditingTest, AnEarlierDuplicateDoesNotStopTheCommitOfACorrectedCode) {
    typeAndLeave("edtCodeB", "1234560");  // refused: code A has it
    ASSERT_TRUE(dp.edit.codeDuplicate[1]);
    // An illegal address is replaced without a duplicate check, so the codeDuplicate flag raised
    // before does not stop this commit.
    typeInto("edtCodeB", "3");  // illegal: replaced by 8, no duplicate check
    EXPECT_EQ(editing.commitPendingEdit(), CommitResult::Proceed);
    // Addresses are stored shifted left by three bits, so address 8 is stored at 0x015 as 0x40.
    EXPECT_EQ(dp.working.be24(0x015), 8u << 3);
}

TEST_F(FieldEditingTest, ClickHandlersStoreTheirBits) {
    struct Case {
        const char* control;
        std::size_t offset;
        std::uint8_t mask;
    };
    // The six alert sets start at 0x100 and are spaced 0x1B bytes apart. Within a set, default
    // alert, VIB, BEEP, Voice and LED are the bits 0x10, 0x08, 0x04, 0x02 and 0x01.
    const Case cases[] = {
        {"chkDefaultAlert1", 0x100, 0x10},
        {"chkVIB2", 0x11B, 0x08},
        {"chkBEEP3", 0x136, 0x04},
        {"chkVoice4", 0x151, 0x02},
        {"chkLED5", 0x16C, 0x01},
        {"chkLED6", 0x187, 0x01},
        {"chkLEDFlashforever", 0x1E7, 0x04},
        {"chkInvertData", 0x024, 0x10},
        {"chkOutofRangeIndicator", 0x1A6, 0x80},
        {"chkOutofRangeVIB", 0x1A2, 0x08},
        {"chkOutofRangeBEEP", 0x1A2, 0x04},
        {"chkOutofRangeVoice", 0x1A2, 0x02},
        {"chkOutofRangeLED", 0x1A2, 0x01},
        {"chkPowerAlertVIB", 0x1A7, 0x08},
        {"chkPowerAlertBEEP", 0x1A7, 0x04},
        {"chkPowerAlertVoice", 0x1A7, 0x02},
        {"chkPowerAlertLED", 0x1A7, 0x01},
        {"chkResetkey", 0x1A7, 0x10},
        {"chkPowerLED", 0x221, 0x01},
    };
    for (const Case& c : cases) {
        // On, off, then on again covers both transitions. Comparing with a copy that has only this
        // bit changed proves that no other byte moved.
        for (const bool on : {true, false, true}) {
            const CodeplugImage before = dp.working;
            dp.controls.setChecked(c.control, on);
            EXPECT_EQ(dp.working.bit(c.offset, c.mask), on) << c.control;
            CodeplugImage expected = before;
            expected.setBits(c.offset, c.mask, on);
            EXPECT_TRUE(dp.working == expected) << c.control << ": other bytes changed";
        }
    }

    dp.controls.setIndex("rgpBandOption", 1);
    EXPECT_TRUE(dp.working.bit(0x1EC, 0x40));
    dp.controls.setIndex("rgpBandOption", 0);
    EXPECT_FALSE(dp.working.bit(0x1EC, 0x40));
}

// Every control the image holds, hidden ones included: the page fill shows
// its place in the image and a click stores the other state there, from
// either state to the other.
TEST_F(FieldEditingTest, EveryControlRowIsFilledFromTheImageAndStoredBack) {
    for (const ControlRow& row : controlRows()) {
        EXPECT_EQ(static_cast<int>(row.page), dp.controls.state(row.name).page) << row.name;
        if (!row.inImage())
            continue;
        if (row.itemCodes.empty()) {
            for (const bool start : {true, false}) {
                // An inverted row stores the opposite bit, so the bit is set to start XOR inverted
                // so that the box will read as start.
                dp.working.setBits(row.offset, row.mask, start != row.inverted);
                decodePages(dp);
                EXPECT_EQ(dp.controls.checked(row.name), start) << row.name;
                for (const std::string& dependent : row.dependents)
                    EXPECT_EQ(dp.controls.enabled(dependent), start)
                        << row.name << " " << dependent;

                dp.controls.setChecked(row.name, !start);
                EXPECT_EQ(dp.working.bit(row.offset, row.mask), !start != row.inverted)
                    << row.name << " clicked from " << start;
                for (const std::string& dependent : row.dependents)
                    EXPECT_EQ(dp.controls.enabled(dependent), !start)
                        << row.name << " " << dependent;
            }
            continue;
        }
        const std::size_t items = row.itemCodes.size();
        for (std::size_t item = 0; item < items; ++item) {
            dp.working.setField(row.offset, row.mask, row.itemCodes[item]);
            decodePages(dp);
            EXPECT_EQ(dp.controls.index(row.name), static_cast<int>(item)) << row.name;

            // The modulo makes the last item move to the first, so every radio item is both
            // decoded and stored.
            const std::size_t next = (item + 1) % items;
            dp.controls.setIndex(row.name, static_cast<int>(next));
            EXPECT_EQ(dp.working.byte(row.offset) & row.mask, row.itemCodes[next])
                << row.name << " item " << item << " to " << next;
        }
    }
    EXPECT_TRUE(io.messages.empty());
}

TEST_F(FieldEditingTest, GuardedClickHandlersStoreNothingWhileTheirPageIsFilled) {
    const CodeplugImage before = dp.working;
    dp.addressPageReady = false;
    dp.standardPageReady = false;
    dp.controls.setChecked("chkVIB1", !dp.controls.checked("chkVIB1"));
    dp.controls.setChecked("chkInvertData", !dp.controls.checked("chkInvertData"));
    dp.controls.setIndex("rgpCodingFormatBaudRate", 2);
    EXPECT_TRUE(dp.working == before);
    // The status line keeps the fixture's 900 prompt, so the guarded handlers did not write a
    // prompt either.
    EXPECT_EQ(editing.statusLine(), kPrompt900);
}

TEST_F(FieldEditingTest, RefillingThePageRunsNoCodeEnableSequence) {
    // Code B is shown disabled; the image then takes it back with code A's
    // address, as a load would.
    dp.controls.setChecked("chkSecondAddress", false);
    // In byte 0x025 a set bit marks a code as disabled, and 0x10 is code B. Clearing it re-enables
    // code B behind the check box.
    dp.working.setBits(0x025, 0x10, false);
    dp.working.setBe24(0x015, dp.working.be24(0x012));
    dp.controls.setText("edtCodeB", dp.controls.text("edtCodeA"));
    io.clear();
    const std::uint8_t disabledFlags = dp.working[0x025];
    // The refill sets the box from the image without the enable handler's duplicate check. That
    // check would have shown a message and set the disabled bit again.
    editing.showActivePage();
    EXPECT_TRUE(dp.controls.checked("chkSecondAddress"));
    EXPECT_TRUE(io.messages.empty());
    EXPECT_EQ(dp.working[0x025], disabledFlags);
    EXPECT_EQ(editing.addressFocusId(), 2);
}

TEST_F(FieldEditingTest, UncheckingACodeClosesItsRow) {
    dp.controls.setChecked("chkCapCode4", true);
    ASSERT_FALSE(dp.working.bit(0x025, 0x04));
    ASSERT_TRUE(dp.controls.enabled("edtCodeD"));
    dp.controls.setChecked("chkCapCode4", false);
    for (const char* name :
         {"edtCodeD", "chkDefaultAlert4", "chkVIB4", "chkBEEP4", "chkLED4", "edtTime4",
          "edtCadence4", "edtRepeatcount4", "btnSet4", "lblAlerttime4"})
        EXPECT_FALSE(dp.controls.enabled(name)) << name;
    // Unchecking sets code D's disabled bit 0x04. The focus and status go to the check box itself.
    EXPECT_TRUE(dp.working.bit(0x025, 0x04));
    EXPECT_EQ(editing.addressFocusId(), 46);
    EXPECT_EQ(editing.commandFocusId(), -1);
    EXPECT_EQ(editing.statusLine(), "Activate the fourth code in the pager");
    EXPECT_FALSE(editing.lastClickRefused());
}

TEST_F(FieldEditingTest, CheckingACodeThatDuplicatesAnotherKeepsItDisabled) {
    dp.controls.setText("edtCodeE", dp.controls.text("edtCodeA"));
    // Auto increment is switched on first so that edtIncDec5 has a reason to be enabled, which
    // shows that the refusal keeps it disabled.
    dp.controls.setChecked("chkAutoIncrementorDecrement", true);
    dp.controls.setChecked("chkCapCode5", true);
    EXPECT_EQ(io.texts(), std::vector<std::string>{kDuplicate});
    // The box and the row show what the image holds: code E stays off.
    EXPECT_FALSE(dp.controls.checked("chkCapCode5"));
    EXPECT_FALSE(dp.controls.enabled("edtCodeE"));
    EXPECT_FALSE(dp.controls.enabled("edtIncDec5"));
    EXPECT_TRUE(dp.working.bit(0x025, 0x02));
    EXPECT_TRUE(editing.lastClickRefused());
    EXPECT_EQ(editing.addressFocusId(), 57);
    EXPECT_EQ(dp.edit.focusRequest, "");
}

TEST_F(FieldEditingTest, BaudRateClickStoresTheRateCodeAndExplainsIt) {
    struct Case {
        int item;
        std::uint8_t code;
        const char* rate;
    };
    // The rate code takes the top three bits of 0x025. The cases end on 1200 so the page is left
    // with item 1.
    for (const Case& c : {Case{0, 0x20, "512"}, Case{2, 0xE0, "2400"}, Case{1, 0x40, "1200"}}) {
        dp.controls.setIndex("rgpCodingFormatBaudRate", c.item);
        EXPECT_EQ(dp.working[0x025] & 0xE0, c.code);
        EXPECT_EQ(editing.statusLine(), std::string("Set ") + c.rate +
                                            " baud rate, the baud rate of the pocsag transmitting "
                                            "system should also be " +
                                            c.rate + ".");
    }
    // The disabled flags below the rate code stay as they were.
    EXPECT_EQ(dp.working[0x025] & 0x1F, 0x0E);
    EXPECT_EQ(editing.addressFocusId(), 2);
}

TEST_F(FieldEditingTest, DependentControlsFollowTheirBoxes) {
    // Flash forever and the Set/repeat controls exclude each other, so the repeat side is disabled
    // while the box is checked.
    dp.controls.setChecked("chkLEDFlashforever", true);
    EXPECT_FALSE(dp.setRepeatEnabled);
    dp.controls.setChecked("chkLEDFlashforever", false);
    EXPECT_TRUE(dp.setRepeatEnabled);

    editing.showPage(OptionPage::Standard);
    editing.enter("edtOutofRangeTime");
    // Unchecking the indicator moves the focus from the field being edited to the indicator,
    // standard id 1, and shows its prompt.
    dp.controls.setChecked("chkOutofRangeIndicator", false);
    for (const char* name : {"edtOutofRangeTimer", "chkOutofRangeVIB", "chkOutofRangeBEEP",
                             "chkOutofRangeLED", "edtOutofRangeTime", "edtOutofRangeCadence",
                             "edtOutofRangeRepeatcnt", "lblOutofRangeAlerttime"})
        EXPECT_FALSE(dp.controls.enabled(name)) << name;
    EXPECT_EQ(editing.standardFocusId(), 1);
    EXPECT_EQ(editing.statusLine(), kOutOfRangeText);
    dp.controls.setChecked("chkOutofRangeIndicator", true);
    EXPECT_TRUE(dp.controls.enabled("edtOutofRangeCadence"));
    // Re-checking re-enables the row except its Voice box, which stays disabled.
    EXPECT_FALSE(dp.controls.enabled("chkOutofRangeVoice"));

    dp.controls.setChecked("chkAutoIncrementorDecrement", true);
    EXPECT_TRUE(dp.controls.enabled("rgpCapCodeAutoIncrementDecrement"));
    EXPECT_TRUE(dp.controls.enabled("edtIncDec1"));
    // Auto increment enables only the increment fields of codes that are on.
    EXPECT_FALSE(dp.controls.enabled("edtIncDec3"));  // code C is off
    dp.controls.setIndex("rgpCapCodeAutoIncrementDecrement", 1);
    EXPECT_EQ(editing.statusLine(),
              "Set CapCode Auto Decrement, the auto an decrement of the address.");
    EXPECT_EQ(editing.standardFocusId(), 1);  // the focus ids stay
}

TEST_F(FieldEditingTest, MouseDownOnTheHiddenPowerFieldsTakesTheLastFailedVoltage) {
    dp.edit.batteryError[1] = true;
    dp.edit.batteryError[4] = true;
    dp.edit.batteryError[9] = true;  // beyond the eight the handler looks at
    // With the second argument false, the handler changes nothing. With true, it takes id 18 and
    // clears the first eight battery error flags, so index 9 keeps its flag.
    editing.mouseDown("edtPowerTime", false);
    EXPECT_EQ(editing.standardFocusId(), -1);
    editing.mouseDown("edtPowerTime", true);
    EXPECT_EQ(editing.standardFocusId(), 18);
    EXPECT_FALSE(dp.edit.batteryError[1]);
    EXPECT_FALSE(dp.edit.batteryError[4]);
    EXPECT_TRUE(dp.edit.batteryError[9]);
    editing.mouseDown("edtDisplayEntry", true);
    EXPECT_EQ(editing.standardFocusId(), 10);
}

TEST_F(FieldEditingTest, CommandButtonsNameThemselves) {
    // A command button takes its own focus id and clears the page focus. Leaving it blanks the
    // status line.
    editing.enterCommandButton("btnF10Exit");
    EXPECT_EQ(editing.addressFocusId(), -1);
    EXPECT_EQ(editing.commandFocusId(), 5);
    EXPECT_EQ(editing.statusLine(), "Exit the programmer");
    editing.exitCommandButton("btnF10Exit");
    EXPECT_EQ(editing.statusLine(), "");

    editing.enter("edtTime1");
    // A click on a command button moves the focus from the field to the button's id, just as
    // entering it does.
    editing.commandButtonClicked("btnF4Program");
    EXPECT_EQ(editing.addressFocusId(), -1);
    EXPECT_EQ(editing.commandFocusId(), 2);

    editing.enter("edtTime1");
    // Entering the page tabs clears the page focus and blanks the status line.
    editing.enterPageTabs();
    EXPECT_EQ(editing.addressFocusId(), -1);
    EXPECT_EQ(editing.statusLine(), "");
}

}  // namespace
}  // namespace halvernp
