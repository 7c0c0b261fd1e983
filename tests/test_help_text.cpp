/*
 * Exercises help text building, checking which topics each focus id selects on the address page,
 * the standard page and the command buttons, and how many lines each produces. It also checks how
 * texts split into lines, the alert named by texts shared between fields, exact wording, and the
 * two-topic Set editor help. Further tests check that the topic table agrees with helpAvailable in
 * both directions, and that no combined help text exceeds the line count the help window deletes.
 * The last tests follow the focus of a FieldEditing and check the about box.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codeplug/dataprocess.h"
#include "codeplug/field_editing.h"
#include "codeplug/help_text.h"
#include "test_support.h"

namespace halvernp {
namespace {

using Lines = std::vector<std::string>;

// Where `wanted` stands in `lines`, each found after the one before;
// lines.size() for one that is missing.
std::vector<std::size_t> positionsInOrder(const Lines& lines, const Lines& wanted) {
    // Each search resumes at the previous match, so a heading repeated in wanted may match the
    // same line again. Once one heading is missing, from stays at lines.end() and every later
    // heading reports lines.size() too.
    std::vector<std::size_t> at;
    auto from = lines.begin();
    for (const std::string& w : wanted) {
        from = std::find(from, lines.end(), w);
        at.push_back(static_cast<std::size_t>(from - lines.begin()));
    }
    return at;
}

// An id of -1 means nothing of that kind is focused, and a lineCount of 0 means no help is shown
// at all.
struct FocusCase {
    const char* what;
    OptionPage page;
    int addressId;
    int standardId;
    int commandId;
    Lines headings;  // the first line of each topic shown, in order
    std::size_t lineCount;
};

// The line counts include the empty line after every text written with a
// trailing "\n": the 13 texts of "Code" show as 15 lines.
TEST(HelpText, FocusIdsSelectTopics) {
    const OptionPage A = OptionPage::Address;
    const OptionPage S = OptionPage::Standard;
    // Topics of page and command add up: "Frequency" with "File|Load Codeplug" gives 25 lines and
    // Load Codeplug alone 10, so the Frequency topic has 15. Voice boxes, Set buttons, ids past
    // the table and ids given for the other page yield nothing.
    const FocusCase cases[] = {
        {"edtCodeC", A, 34, -1, -1, {"Code"}, 15},
        {"edtCodeF", A, 67, -1, -1, {"Code"}, 15},
        {"chkSecondAddress", A, 8, -1, -1, {"[ ] CapCode"}, 4},
        {"baud rate", A, 14, -1, -1, {"Baud Rate"}, 16},
        {"edtCadence6", A, 75, -1, -1, {"Code|Time and Cadence"}, 7},
        {"I-D edit: no title line",
         A,
         83,
         -1,
         -1,
         {"Program Pager in that it performs an increment or decrement"},
         4},
        {"page topic, then command topic", A, 2, -1, 4, {"Frequency", "File|Load Codeplug"}, 25},
        {"btnF8Load after the frequency", A, -1, -1, 4, {"File|Load Codeplug"}, 10},
        {"Voice box of code A", A, 19, -1, -1, {}, 0},
        {"Voice box and F3", A, 19, -1, 1, {"Read/Program|Read Pager"}, 9},
        {"Set button", A, 24, -1, -1, {}, 0},
        {"address id past the last", A, 87, -1, -1, {}, 0},
        {"nothing focused", A, -1, -1, -1, {}, 0},
        {"standard id on the address page", A, -1, 1, -1, {}, 0},
        {"address id on the standard page", S, 4, -1, -1, {}, 0},
        {"Out of Range Indicator and Exit",
         S,
         -1,
         1,
         5,
         {"[ ] Out of Range Indicator", "File|Exit"},
         17},
        {"edtChargeroff", S, -1, 22, -1, {"Battery Charger off"}, 5},
        {"hidden battery edit edtUp1", S, -1, 14, -1, {}, 0},
        {"Out of Range Voice", S, -1, 31, -1, {}, 0},
        {"Power On Voice", S, -1, 38, -1, {}, 0},
        {"edtOutofRangeRepeatcnt", S, -1, 35, -1, {"Out of Range|Repeat cnt and Alert time"}, 9},
        {"standard id past the last", S, -1, 45, -1, {}, 0},
        {"command id 0", S, -1, -1, 0, {}, 0},
        {"command id 6", S, -1, -1, 6, {}, 0},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Lines lines = buildHelpText(c.page, c.addressId, c.standardId, c.commandId);
        EXPECT_EQ(lines.size(), c.lineCount);
        // With no headings, only the empty line count is checked.
        if (c.headings.empty())
            continue;
        // The first heading must open the text; the rest need only follow in order.
        EXPECT_EQ(lines.front(), c.headings.front());
        for (std::size_t at : positionsInOrder(lines, c.headings))
            EXPECT_LT(at, lines.size());
    }
}

TEST(HelpText, EmptyLineFollowsEveryTrailingLineBreak) {
    const Lines frequency = buildHelpText(OptionPage::Address, 2, -1, -1);
    const Lines tail(frequency.begin() + 7, frequency.end());
    const Lines expected = {"UHF B Band 460.0000 to 470.0000",
                            "900        929.0000 to 932.0000",
                            "",
                            "This is a formatted field that accepts numeric input only, all",
                            "other entries are ignored. The format is specified in MHz, and",
                            "the decimal, '.' is fixed. A value of 000.00000 indicates an",
                            "inactive frequency.",
                            ""};
    EXPECT_EQ(tail, expected);

    // No line holds a line break of its own.
    for (const HelpTopic& topic : helpTopics()) {
        // Each topic's text must come already split, with the breaks used as line ends.
        for (const std::string& line : helpLines(topic))
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

// Texts shared by several alert fields must name the alert of the field that has focus.
TEST(HelpText, SharedTextsSpeakOfTheirAlert) {
    const Lines powerOnLed = buildHelpText(OptionPage::Standard, -1, 39, -1);
    EXPECT_EQ(powerOnLed,
              (Lines{"[ ] Power On Alert|LED",
                     "When LED is enabled, '[V]', the 'Power On Alert' of the pager LED",
                     "for a specified light flash duration when an alert condition occurs."}));

    const Lines outOfRangeVib = buildHelpText(OptionPage::Standard, -1, 29, -1);
    EXPECT_EQ(
        outOfRangeVib,
        (Lines{"[ ] Out of Range|VIB",
               "When Vibrate is enabled, '[V]', the 'Out of Range' of the pager",
               "vibrates for a specified alert duration when an alert condition", "occurs."}));

    const Lines codeBeep = buildHelpText(OptionPage::Address, 71, -1, -1);
    ASSERT_EQ(codeBeep.size(), 3u);
    EXPECT_EQ(codeBeep[1], "When BEEP is enabled, '[V]', the 'Code' of the pager beep");

    struct RepeatCase {
        OptionPage page;
        int id;
        const char* line;
    };
    // Each of these topics has nine lines, and the seventh names the alert it belongs to.
    const RepeatCase repeatCases[] = {
        {OptionPage::Address, 23, "alert time for the different alert settings. With this"},
        {OptionPage::Standard, 35, "alert time for the Out of Range alert settings. With this"},
        {OptionPage::Standard, 42, "alert time for the Power On alert settings. With this"},
    };
    for (const RepeatCase& c : repeatCases) {
        // Address ids go in the first id slot and standard ids in the second.
        const Lines lines = c.page == OptionPage::Address ? buildHelpText(c.page, c.id, -1, -1)
                                                          : buildHelpText(c.page, -1, c.id, -1);
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[6], c.line);
    }
}

// Each text must appear as a whole line exactly as written here, spelling included.
TEST(HelpText, TextsKeptLetterForLetter) {
    const std::pair<Lines, const char*> cases[] = {
        {buildHelpText(OptionPage::Address, 0, -1, -1), "Serial Number  0000000000"},
        {buildHelpText(OptionPage::Address, -1, -1, 2),
         "F4 is the hot-key equivalent of Rrogram Pager."},
        {buildHelpText(OptionPage::Address, -1, -1, 3),
         "Save Codeplug  opens a File dialog box interface so that"},
        {buildHelpText(OptionPage::Standard, -1, 28, -1), "The range must between 10 and 600."},
        {buildHelpText(OptionPage::Address, 4, -1, -1),
         "are 0 - 9. The Code range is from 0,000,008 to 2,007,663,"},
        {buildHelpText(OptionPage::Address, 14, -1, -1),
         "If POCSAG 1200 is selected, the baud rate of the pocsag"},
        {buildEditorHelpText(), "When 'LED Flash stay on' is enabled, '[V]','Repeat cnt' is"},
    };
    for (const auto& [lines, text] : cases)
        EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end()) << text;
}

// The Set editor has its own builder that takes no focus ids.
TEST(HelpText, EditorShowsBothOfItsTopics) {
    const Lines lines = buildEditorHelpText();
    ASSERT_EQ(lines.size(), 83u);
    EXPECT_EQ(lines.front(), "Set|Time , Cadence , Repeat cnt and Flash time");
    EXPECT_EQ(lines.back(), "charger.");

    // "...flash LED will be.\n\n\n" leaves three empty lines before the second topic.
    const auto second =
        std::find(lines.begin(), lines.end(), "Set|Extend ID and Extend ID function");
    ASSERT_NE(second, lines.end());
    // The four lines before the second topic's title are the first topic's last text line and
    // three empty lines.
    EXPECT_EQ(Lines(second - 4, second),
              (Lines{"how many seconds long the flash LED will be.", "", "", ""}));
    // Within the second topic, fifteen lines past its title, the "Alert X2" entry is followed by
    // its one line and an empty line.
    EXPECT_EQ(Lines(second + 15, second + 18),
              (Lines{"Alert X2", "Run Default Alert 2 times.", ""}));

    // The editor's topics answer to no focus id of the main window.
    EXPECT_EQ(helpTopic(HelpScope::SetEditor, 1), nullptr);
}

// The table's titles follow the help window's conventions, and every field
// with a topic is one that opens the help window.
TEST(HelpText, TopicTableIsConsistent) {
    // Collects every (scope, id) pair the table lists, so duplicates fail here and the scan below
    // can compare against it.
    std::set<std::pair<HelpScope, int>> seen;
    for (const HelpTopic& topic : helpTopics()) {
        const std::string title(topic.title);
        for (const HelpField& field : topic.fields) {
            SCOPED_TRACE(std::string(field.control));
            EXPECT_TRUE(seen.insert({topic.scope, field.id}).second) << "id listed twice";
            // Looking an id up must return the very table entry that lists it, not merely an equal
            // one.
            EXPECT_EQ(helpTopic(topic.scope, field.id), &topic);
            const bool checkBox = field.control.starts_with("chk");
            // A titled topic starts with "[ ] " exactly when its control is a check box; untitled
            // topics, such as the I-D edit's, are not checked.
            if (!title.empty()) {
                EXPECT_EQ(title.starts_with("[ ] "), checkBox) << title;
            }
            const int id = field.id;
            // Each scope answers through its own slot of helpAvailable, and editor topics must not
            // list fields with ids at all.
            switch (topic.scope) {
                case HelpScope::AddressPage:
                    EXPECT_TRUE(helpAvailable(id, -1, -1));
                    break;
                case HelpScope::StandardPage:
                    EXPECT_TRUE(helpAvailable(-1, id, -1));
                    break;
                case HelpScope::CommandButton:
                    EXPECT_TRUE(helpAvailable(-1, -1, id));
                    break;
                case HelpScope::SetEditor:
                    ADD_FAILURE() << "the editor's topics carry no id";
                    break;
            }
        }
    }

    // Every field that opens the help window has a topic, but the Voice boxes.
    const std::set<int> addressVoice = {19, 28, 39, 50, 61, 72};
    const std::set<int> standardVoice = {31, 38};
    // From -1 to 100, helpAvailable must be true exactly where a topic exists, except for the
    // Voice ids, which open the window with nothing in it.
    for (int id = -1; id <= 100; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(helpAvailable(id, -1, -1) && !addressVoice.contains(id),
                  seen.contains({HelpScope::AddressPage, id}));
        EXPECT_EQ(helpAvailable(-1, id, -1) && !standardVoice.contains(id),
                  seen.contains({HelpScope::StandardPage, id}));
        EXPECT_EQ(helpAvailable(-1, -1, id), seen.contains({HelpScope::CommandButton, id}));
    }
}

TEST(HelpText, HelpWindowOpensForFieldsWithHelp) {
    EXPECT_TRUE(helpAvailable(19, -1, -1));   // Voice box: opens, shows nothing
    EXPECT_TRUE(helpAvailable(-1, 38, -1));   // Power On Voice likewise
    EXPECT_FALSE(helpAvailable(24, -1, -1));  // Set button A
    EXPECT_FALSE(helpAvailable(77, -1, -1));  // Set button F
    EXPECT_FALSE(helpAvailable(1, -1, -1));   // no address field 1
    EXPECT_FALSE(helpAvailable(-1, 21, -1));  // hidden battery edit
    EXPECT_FALSE(helpAvailable(-1, -1, -1));
    EXPECT_FALSE(helpAvailable(-1, -1, 6));
    EXPECT_TRUE(helpAvailable(-1, -1, 5));
}

// A page topic together with a command topic gives the longest texts, because their lines add up,
// so every pairing is measured.
TEST(HelpText, EveryHelpTextFitsWhatTheWindowDeletes) {
    std::size_t longest = buildEditorHelpText().size();
    for (int addressId = 0; addressId <= 86; ++addressId) {
        for (int commandId = 1; commandId <= 5; ++commandId)
            longest = std::max(longest,
                               buildHelpText(OptionPage::Address, addressId, -1, commandId).size());
    }
    for (int standardId = 1; standardId <= 44; ++standardId) {
        for (int commandId = 1; commandId <= 5; ++commandId)
            longest = std::max(
                longest, buildHelpText(OptionPage::Standard, -1, standardId, commandId).size());
    }
    EXPECT_LE(longest, kHelpLinesDeletedAfterClose);
}

// The FieldEditing overload takes its ids from the field or button last entered.
TEST(HelpText, FollowsTheFieldEditingFocus) {
    test::RecordingIO io;
    DataProcess dp(io);
    FieldEditing editing(dp);
    editing.enter("edtCodeC");
    const Lines code = buildHelpText(editing);
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(code.front(), "Code");
    EXPECT_TRUE(helpAvailable(editing));

    // Entering a button replaces the field focus; otherwise the Code topic would still come first.
    editing.enterCommandButton("btnF8Load");
    EXPECT_EQ(buildHelpText(editing).front(), "File|Load Codeplug");
}

// An empty caption makes the message box show the application title.
TEST(HelpText, AboutBox) {
    const Message about = aboutMessage();
    EXPECT_TRUE(about.caption.empty());  // a plain message: the application title
    EXPECT_EQ(about.buttons, Buttons::Ok);
    const std::string& text = about.text;
    EXPECT_TRUE(text.starts_with("============ Information ============\n\nhalvernp "));
    EXPECT_NE(text.find("\n\nHalvern POCSAG Pager Programming Software\n\nVersion R01.02.10\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("the halvernp developers"), std::string::npos);
    EXPECT_EQ(text.find("Quillon"), std::string::npos);
}

}  // namespace
}  // namespace halvernp
