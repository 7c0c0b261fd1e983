/*
 * Holds the help texts of the program's pages and F-key buttons and assembles the lines shown by
 * the help window and the About box. Topics live in one table built once from four per-scope
 * lists; each names the focus ids it covers, a title, and either its own texts or a shared text
 * whose {alert} and {settings} slots fillIn replaces. helpTopic finds a topic by scope and focus
 * id, and helpLines turns it into a title line plus body lines split at each newline.
 * buildHelpText joins the active page's topic with the command-button topic. Whether help opens at
 * all is decided separately by helpAvailable's id ranges, not by the topic table.
 */
#include "codeplug/help_text.h"

#include <algorithm>
#include <iterator>

#include "codeplug/dataprocess.h"

namespace halvernp::inline codeplug {

namespace {

using enum HelpScope;

// ---------------------------------------------------------------------------
// Shared texts. "{alert}" stands for the alert's name in quotes ('Code',
// 'Out of Range', 'Power On Alert'), "{settings}" for the settings it sums up.

struct SharedText {
    // The key that shared topics are looked up by in sharedTextLines.
    SharedHelp name;
    // Each entry becomes one or more lines; an embedded newline ends a line, so "multiplying
    // 5ms.\n" yields that line followed by a blank one.
    std::vector<std::string_view> texts;
};

// Built on the first call and kept for the program's life, so the references sharedTextLines
// returns stay valid. Only the first row with a given name is ever found.
const std::vector<SharedText>& sharedTexts() {
    static const std::vector<SharedText> table = {
        {SharedHelp::TimeAndCadence,
         {"The time of each bit of Cadence is the number of 'Time field'", "multiplying 5ms.\n",
          "The Time range is from 1 to 99.\n",
          "Cadence can only key-in 0 or 1, must contain 8 characters."}},
        {SharedHelp::Repeat,
         {"Repeat count means repeating times of 'Cadence'.\n",
          "The Repeat cnt range is from 0 to 99.\n",
          "'Alert time' is a calculated value display to show the total",
          "alert time for the {settings} alert settings. With this",
          "<Time-5ms>*5*8*<Repeat cnt>/1000 would tell the programmer",
          "how many seconds long the alert will be."}},
        {SharedHelp::CodeVib,
         {"When Vibrate is enabled, '[V]', the 'Code' of the pager vibrates",
          "for a specified alert duration when an alert condition occurs."}},
        {SharedHelp::AlertVib,
         {"When Vibrate is enabled, '[V]', the '{alert}' of the pager",
          "vibrates for a specified alert duration when an alert condition", "occurs."}},
        {SharedHelp::Beep,
         {"When BEEP is enabled, '[V]', the '{alert}' of the pager beep",
          "for a specified alert duration when an alert condition occurs."}},
        {SharedHelp::Led,
         {"When LED is enabled, '[V]', the '{alert}' of the pager LED",
          "for a specified light flash duration when an alert condition occurs."}},
    };
    return table;
}

// The words fillIn puts into the {alert} and {settings} slots of a text.
struct AlertWords {
    HelpAlert alert;
    std::string_view name;      // {alert}
    std::string_view settings;  // {settings}
};

// One row per alert. fillIn looks up the topic's alert here for every text, even texts without
// slots. For OutOfRange, the Repeat text's "for the {settings} alert settings" reads "for the Out
// of Range alert settings".
constexpr AlertWords kAlertWords[] = {
    {HelpAlert::Code, "Code", "different"},
    {HelpAlert::OutOfRange, "Out of Range", "Out of Range"},
    {HelpAlert::PowerOn, "Power On Alert", "Power On"},
};

// ---------------------------------------------------------------------------
// The topics of the standard page.

std::vector<HelpTopic> standardPageTopics() {
    // Topics keyed by the standard page's focus ids. Rows with an empty text list take their body
    // from the named shared text, filled in for Out of Range or Power On. These ids overlap the
    // address page's: 22 is edtChargeroff here and edtCadence1 there, which is why helpTopic
    // checks the scope before the id. helpLines emits a title unchanged, '|' included.
    return {
        {StandardPage,
         {{1, "chkOutofRangeIndicator"}},
         "[ ] Out of Range Indicator",
         {"When Out of Range Indicator is enabled, '[V]', the pager",
          "will beep, vibe and/or LED flash when an out of range",
          "condition exists per the Out of Range alert settings.\n",
          "The pager sets an out of range condition when it has lost",
          "synchronization with the POCSAG signal.\n",
          "The Out of Range Timer option appears with a default",
          "selection upon enabling this field."}},
        {StandardPage,
         {{3, "chkInvertData"}},
         "[ ] Invert Data",
         {"When Invert Data is enabled, '[V]', the incoming data received",
          "by the pager is inverted.\n",
          "NOTE: This option should normally be enabled. It should be",
          "disabled ONLY if the data is NOT inverted by the paging system."}},
        {StandardPage,
         {{22, "edtChargeroff"}},
         "Battery Charger off",
         {"Battery charge off means the voltage of the completing",
          "charging of the pager charge battery.\n",
          "The Battery Charger off range is from 1.00 to 1.50."}},
        {StandardPage,
         {{23, "edtRecharg"}},
         "Battery Recharge",
         {"Battery Recharge means the voltage of the starting",
          "charging of the pager charge battery.\n",
          "The Battery Recharge range is from 1.00 to 1.50."}},
        {StandardPage,
         {{24, "edtLowBatteryRecovery"}},
         "Low Battery Recovery",
         {"Low Battery Recovery means the recovery voltage of the low", "battery.\n",
          "The Low Battery Recovery range is from 1.00 to 1.50."}},
        {StandardPage,
         {{25, "edtLowBatteryWarning"}},
         "Low Battery Warning",
         {"Low Battery Warning means the warning voltage of the low", "battery.\n",
          "The Low Battery Warning range is from 1.00 to 1.50."}},
        {StandardPage,
         {{26, "edtBEEPFrequency"}},
         "BEEP Frequency",
         {"Frequency means the frequency of the speaker beeping.\n",
          "The BEEP Frequency range is from 1000 to 4000."}},
        {StandardPage,
         {{27, "chkResetkey"}},
         "[ ] Reset key",
         {"If the pager is powering on or receiving the message,",
          "you can press the reset key to turn off the alert,", "vibrate and LED light."}},
        {StandardPage,
         {{28, "edtOutofRangeTimer"}},
         "Out of Range|Out of Range Timer",
         {"Out of Range Timer specifies the length of time after an",
          "out of range condition exists that a beep, vibe and/or",
          "LED flash prompt is displayed.\n", "NOTE: The Out of Range Indicator must be selected",
          "in order to access these selections.\n", "The range must between 10 and 600."}},
        {StandardPage,
         {{29, "chkOutofRangeVIB"}},
         "[ ] Out of Range|VIB",
         {},
         SharedHelp::AlertVib,
         HelpAlert::OutOfRange},
        {StandardPage,
         {{30, "chkOutofRangeBEEP"}},
         "[ ] Out of Range|BEEP",
         {},
         SharedHelp::Beep,
         HelpAlert::OutOfRange},
        {StandardPage,
         {{32, "chkOutofRangeLED"}},
         "[ ] Out of Range|LED",
         {},
         SharedHelp::Led,
         HelpAlert::OutOfRange},
        {StandardPage,
         {{33, "edtOutofRangeTime"}, {34, "edtOutofRangeCadence"}},
         "Out of Range|Time and Cadence",
         {},
         SharedHelp::TimeAndCadence,
         HelpAlert::OutOfRange},
        {StandardPage,
         {{35, "edtOutofRangeRepeatcnt"}},
         "Out of Range|Repeat cnt and Alert time",
         {},
         SharedHelp::Repeat,
         HelpAlert::OutOfRange},
        {StandardPage,
         {{36, "chkPowerAlertVIB"}},
         "[ ] Power On Alert|VIB",
         {},
         SharedHelp::AlertVib,
         HelpAlert::PowerOn},
        {StandardPage,
         {{37, "chkPowerAlertBEEP"}},
         "[ ] Power On Alert|BEEP",
         {},
         SharedHelp::Beep,
         HelpAlert::PowerOn},
        {StandardPage,
         {{39, "chkPowerAlertLED"}},
         "[ ] Power On Alert|LED",
         {},
         SharedHelp::Led,
         HelpAlert::PowerOn},
        {StandardPage,
         {{40, "edtPowerAlertTime"}, {41, "edtPowerAlertCadence"}},
         "Power On Alert|Time and Cadence",
         {},
         SharedHelp::TimeAndCadence,
         HelpAlert::PowerOn},
        {StandardPage,
         {{42, "edtPowerAlertRepeatcnt"}},
         "Power On Alert|Repeat cnt and Alert time",
         {},
         SharedHelp::Repeat,
         HelpAlert::PowerOn},
        {StandardPage,
         {{43, "edtPowerLEDON"}},
         "Standby Power LED ON",
         {"The number of field of 'Standby Power LED ON' multiplying",
          "0.1 second is the period of time of light on the pager LED.\n",
          "The Standby Power LED ON range is from 1 to 30."}},
        {StandardPage,
         {{44, "edtPowerLEDOFF"}},
         "Standby Power LED OFF",
         {"The number of field of 'Standby Power LED OFF' multiplying",
          "0.1 second is the period of time of light off the pager LED.\n",
          "The Standby Power LED OFF range is from 1 to 100."}},
    };
}

// ---------------------------------------------------------------------------
// The topics of the address page; the code rows list codes A to F in order.

std::vector<HelpTopic> addressPageTopics() {
    // A field repeated for each code forms one topic whose id list names all six, so any code's
    // field opens the same text. The increment/decrement topic has an empty title, so topicTexts
    // emits only its body.
    return {
        {AddressPage,
         {{0, "edtSerialNumber"}},
         "Serial Number  0000000000",
         {"The Serial Number field is a read-only field that displays a",
          "pager's unique identification.  This field is not updated in the",
          "codeplug during pager interface to the programmer (read/program",
          "codeplug).  The field is not updated, so as to prevent field",
          "duplication among pagers.  Also, the field is not accessible by", "the programmer.\n",
          "NOTE:  The serial number is set at the factory and is only used",
          "for identification of a pager.  No two pager models are set to",
          "the same serial number.  The serial number only changes on the",
          "programmer display if a new codeplug has been loaded via disk or", "connected pager."}},
        {AddressPage,
         {{2, "edtFrequency"}},
         "Frequency",
         {"Frequency Ranges", "VHF A Band 143.0000 to 152.9999", "VHF B Band 152.0000 to 163.9999",
          "VHF C Band 163.0000 to 174.0000", "VHF D Band 137.0000 to 142.9999",
          "UHF A Band 450.0000 to 459.9999", "UHF B Band 460.0000 to 470.0000",
          "900        929.0000 to 932.0000\n",
          "This is a formatted field that accepts numeric input only, all",
          "other entries are ignored. The format is specified in MHz, and",
          "the decimal, '.' is fixed. A value of 000.00000 indicates an", "inactive frequency.\n"}},
        {AddressPage,
         {{4, "edtCodeA"},
          {9, "edtCodeB"},
          {34, "edtCodeC"},
          {45, "edtCodeD"},
          {56, "edtCodeE"},
          {67, "edtCodeF"}},
         "Code",
         {"The Code of your pager is actually the address of the pager.",
          "Depending on the type of pager, it may have the capability of",
          "having more than one address. This address is an identifying",
          "code.  When a pager recognizes its address, the pager knows",
          "that the transmitted message is intended for that pager.\n",
          "For POCSAG pagers the address is 7 digits long.  Valid digits",
          "are 0 - 9. The Code range is from 0,000,008 to 2,007,663,",
          "2,007,672 to 2,045,055 and 2,045,064 to 2,097,151.\n",
          "The frame is calculated as follows: Divide the code by 8. The",
          "remainder is the frame number. There is no frame restriction on",
          "the pagers; however, selecting codes in different frames can",
          "reduce the pager's battery life."}},
        {AddressPage,
         {{15, "chkCapCode1"},
          {8, "chkSecondAddress"},
          {35, "chkCapCode3"},
          {46, "chkCapCode4"},
          {57, "chkCapCode5"},
          {68, "chkCapCode6"}},
         "[ ] CapCode",
         {"When CapCode is enabled, '[V]', the code address",
          "becomes active in the pager. Also, the fields for the address",
          "and type become accessible for the code address."}},
        {AddressPage,
         {{14, "rgpCodingFormatBaudRate"}},
         "Baud Rate",
         {"There are three baud rates you can select from: POCSAG 512,",
          "POCSAG 1200, and POCSAG 2400. The baud rate selected must",
          "match the baud rate of the transmitting system.\n", "( ) POCSAG 512",
          "If POCSAG 512 is selected, the baud rate of the pocsag",
          "transmitting system should also be 512.\n", "( ) POCSAG 1200",
          "If POCSAG 1200 is selected, the baud rate of the pocsag",
          "transmitting system should also be 1200.\n", "( ) POCSAG 2400",
          "If POCSAG 2400 is selected, the baud rate of the pocsag",
          "transmitting system should also be 2400."}},
        {AddressPage,
         {{16, "chkDefaultAlert1"},
          {25, "chkDefaultAlert2"},
          {36, "chkDefaultAlert3"},
          {47, "chkDefaultAlert4"},
          {58, "chkDefaultAlert5"},
          {69, "chkDefaultAlert6"}},
         "[ ] Code|D-Alert",
         {"When D-Alert is enabled, '[V]', the 'Code' of the pager default",
          "alert for a specified alert duration when an alert condition occurs.\n",
          "When D-Alert is disabled, '[ ]', the list of the Extend ID of",
          "'Set button' will appear and can be set in different modes of", "the alert."}},
        {AddressPage,
         {{17, "chkVIB1"},
          {26, "chkVIB2"},
          {37, "chkVIB3"},
          {48, "chkVIB4"},
          {59, "chkVIB5"},
          {70, "chkVIB6"}},
         "[ ] Code|VIB",
         {},
         SharedHelp::CodeVib},
        {AddressPage,
         {{18, "chkBEEP1"},
          {27, "chkBEEP2"},
          {38, "chkBEEP3"},
          {49, "chkBEEP4"},
          {60, "chkBEEP5"},
          {71, "chkBEEP6"}},
         "[ ] Code|BEEP",
         {},
         SharedHelp::Beep},
        {AddressPage,
         {{20, "chkLED1"},
          {29, "chkLED2"},
          {40, "chkLED3"},
          {51, "chkLED4"},
          {62, "chkLED5"},
          {73, "chkLED6"}},
         "[ ] Code|LED",
         {},
         SharedHelp::Led},
        {AddressPage,
         {{21, "edtTime1"},
          {22, "edtCadence1"},
          {30, "edtTime2"},
          {31, "edtCadence2"},
          {41, "edtTime3"},
          {42, "edtCadence3"},
          {52, "edtTime4"},
          {53, "edtCadence4"},
          {63, "edtTime5"},
          {64, "edtCadence5"},
          {74, "edtTime6"},
          {75, "edtCadence6"}},
         "Code|Time and Cadence",
         {},
         SharedHelp::TimeAndCadence},
        {AddressPage,
         {{23, "edtRepeatcount1"},
          {32, "edtRepeatcount2"},
          {43, "edtRepeatcount3"},
          {54, "edtRepeatcount4"},
          {65, "edtRepeatcount5"},
          {76, "edtRepeatcount6"}},
         "Code|Repeat cnt and Alert time",
         {},
         SharedHelp::Repeat},
        {AddressPage,
         {{78, "chkAutoIncrementorDecrement"},
          {79, "rgpCapCodeAutoIncrementDecrement"},
          {80, "edtIncDec1"},
          {81, "edtIncDec2"},
          {82, "edtIncDec3"},
          {83, "edtIncDec4"},
          {84, "edtIncDec5"},
          {85, "edtIncDec6"}},
         "",
         {"Program Pager in that it performs an increment or decrement",
          "of the address after it has completed a successful write.\n",
          "The I-D range is from 0 to 8."}},
        {AddressPage,
         {{86, "chkLEDFlashforever"}},
         "[ ] LED Flash stay on",
         {"When 'LED Flash stay on' is enabled, '[V]', 'Repeat cnt' of",
          "'Post Alert LED Flash Settings' is disabled, 'Flash time' of",
          "'Post Alert LED Flash Settings' displays 'Stay on'. When pager",
          "completes receiving the message, as same, pager should be flashed",
          "LED stay on after key pressed during paging alert. Only when",
          "connect the pager and charger interface, pager stops flash LED."}},
    };
}

// ---------------------------------------------------------------------------
// The topics of the F-key buttons (command-button focus id).

std::vector<HelpTopic> commandTopics() {
    // One topic per F-key, with focus ids 1 to 5 matching kCommandHelpIds. These ids overlap the
    // standard page's ids 1 and 3 and are kept apart by scope.
    return {
        {CommandButton,
         {{1, "btnF3Read"}},
         "Read/Program|Read Pager",
         {"Read Pager starts the read transaction to read the codeplug from",
          "the pager. A dialog box appears on the desktop which displays",
          "the updated status of the pager read transaction.\n",
          "If the read operation is successful, all of the codeplug option",
          "windows open automatically on the desktop.\n",
          "F3 is the hot-key equivalent of Read Pager."}},
        {CommandButton,
         {{2, "btnF4Program"}},
         "Read/Program|Program Pager",
         {"Program Pager starts the write transaction of the loaded",
          "codeplug into the pager. A dialog box appears on the desktop",
          "and the status of the pager write transaction gets updated.\n",
          "F4 is the hot-key equivalent of Rrogram Pager."}},
        {CommandButton,
         {{3, "btnF7SaveAs"}},
         "File|Save Codeplug",
         {"Save Codeplug  opens a File dialog box interface so that",
          "a codeplug file may be selected to be saved. The file to save",
          "must be a valid codeplug file or else the save command cancels", "itself.\n",
          "F7 is the hot-key equivalent of Save Codeplug."}},
        {CommandButton,
         {{4, "btnF8Load"}},
         "File|Load Codeplug",
         {"Load Codeplug opens a File dialog box interface so that",
          "a codeplug file may be selected for loading. The file to load",
          "must be a valid codeplug file or else the load command cancels", "itself.\n",
          "If the load operation is successful, then all of the codeplug",
          "option windows open automatically on the desktop.\n",
          "F8 is the hot-key equivalent of Load Codeplug."}},
        {CommandButton,
         {{5, "btnF10Exit"}},
         "File|Exit",
         {"Exit quits the programmer operation and returns to WINDOWS.\n",
          "A prompt is displayed to make sure the user really wants to exit", "the programmer.\n",
          "F10 is the hot-key equivalent of Exit."}},
    };
}

// ---------------------------------------------------------------------------
// The Set editor's two topics.

std::vector<HelpTopic> setEditorTopics() {
    // These topics list no focus ids, so helpTopic never returns them; buildEditorHelpText picks
    // them by scope instead, in this order.
    return {
        {SetEditor,
         {},
         "Set|Time , Cadence , Repeat cnt and Flash time",
         {"The 'Time field' of 'Set button', 'LED1 Cadence field', 'LED2",
          "Cadence field' and 'Repeat cnt field' mean the flash set of pager",
          "LED after completing receiving the message.\n",
          "The time of each bit of Cadence is the number of 'Time field'", "multiplying 5ms.\n",
          "The Time range is from 1 to 99.\n",
          "Cadence can only key-in 0 or 1, must contain 16 characters.\n",
          "Repeat count means repeating times of 'Cadence'.\n",
          "The Repeat cnt range is from 0 to 99.\n",
          "When 'LED Flash stay on' is enabled, '[V]','Repeat cnt' is",
          "disabled, 'Flash time' displays 'Stay on'. When pager completes",
          "receiving the message, as same, pager should be flashed LED stay on",
          "after key pressed during paging alert. Only when connect the pager",
          "and charger interface, pager stops flash LED.\n",
          "When 'LED Flash stay on' is disabled, '[ ]','Flash time' is",
          "a calculated value display to show the total flash time for",
          "the different flash settings. With this",
          "<Time-5ms>*5*16*<Repeat cnt>/1000 would tell the programmer",
          "how many seconds long the flash LED will be.\n\n\n"}},
        {SetEditor,
         {},
         "Set|Extend ID and Extend ID function",
         {"Extend ID will appear when the D-Alert is disabled.\n",
          "The symbol from ?0 to ?F are the content of messages,",
          "consisting of 2 characters.\n",
          "The 'question mark ?' from ?0 to ?F can be input any",
          "number from 0 to F.\n",
          "When Extend ID is enabled, [V], Extend ID function can",
          "be set in different modes of the alert.\n",
          "Default Alert",
          "Run Default Alert.\n",
          "Alert X2",
          "Run Default Alert 2 times.\n",
          "Alert X3",
          "Run Default Alert 3 times.\n",
          "Alert X4",
          "Run Default Alert 4 times.\n",
          "Alert X16",
          "Run Default Alert 16 times.\n",
          "Alert X32",
          "Run Default Alert 32 times.\n",
          "Shutdown Pager",
          "When received the code, the Pager will turn off receiver,",
          "until the pager rest on charger and take back for service or",
          "re-install battery.\n",
          "Range Alert",
          "A kind of test mode, when receiving the Range Alert code,",
          "the unit will Alert as setting for help confirm the Halvern",
          "pager is in service range.\n",
          "Search Alert",
          "The feature help user to search the unit, when they forget",
          "where it is.\n",
          "Selftest Alert",
          "The test mode is designed for user easy to check Halvern",
          "pager whether work normal or not.\n",
          "Outrange ON and Outrange OFF",
          "Outrange setting is help to turn ON/OFF service range detection,",
          "when change the mode which do not affect the Codeplug, because",
          "that will reset to Codeplug setting when power on by remove from",
          "charger."}},
    };
}

// Joins the four lists in the order address, standard, command, Set editor. helpTopic returns the
// first match in this order, and buildEditorHelpText emits Set editor topics in it.
std::vector<HelpTopic> allTopics() {
    std::vector<HelpTopic> all;
    // The four builders share one signature, so the braced list deduces an initializer_list of
    // function pointers.
    for (auto part : {addressPageTopics, standardPageTopics, commandTopics, setEditorTopics}) {
        std::vector<HelpTopic> topics = part();
        // Moves each topic out of the temporary list instead of copying its title and text
        // vectors.
        std::move(topics.begin(), topics.end(), std::back_inserter(all));
    }
    return all;
}

// ---------------------------------------------------------------------------
// Which focus ids open the help window at all.

struct IdRange {
    // Both ends are inclusive: {14, 23} covers ten ids.
    int first;
    int last;
};

// Address focus ids that let the help window open. helpAvailable consults these lists, never the
// topic table; id 3, for instance, lies outside them.
constexpr IdRange kAddressHelpIds[] = {{0, 0},   {2, 2},   {4, 4},   {8, 9},   {14, 23}, {25, 32},
                                       {34, 43}, {45, 54}, {56, 65}, {67, 76}, {78, 86}};
// Standard-page ids that let help open: 1, 3 and 22 through 44.
constexpr IdRange kStandardHelpIds[] = {{1, 1}, {3, 3}, {22, 44}};
// Command-button ids 1 to 5, one per F-key topic.
constexpr IdRange kCommandHelpIds[] = {{1, 5}};

// Templated on the array size so each table is passed by reference with its length deduced.
template <std::size_t N>
bool inRanges(const IdRange (&ranges)[N], int id) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [id](const IdRange& r) { return id >= r.first && id <= r.last; });
}

// ---------------------------------------------------------------------------

std::string fillIn(std::string text, HelpAlert alert) {
    // Every alert a topic carries must have a row in kAlertWords, because the match is used
    // without a check against end.
    const auto words = std::find_if(std::begin(kAlertWords), std::end(kAlertWords),
                                    [alert](const AlertWords& w) { return w.alert == alert; });
    // Slots are replaced in this order, {alert} before {settings}.
    const std::pair<std::string_view, std::string_view> slots[] = {{"{alert}", words->name},
                                                                   {"{settings}", words->settings}};
    for (const auto& [slot, word] : slots) {
        // Only the first occurrence of each slot is replaced, and a text without the slot stays
        // unchanged. Example: the Beep text for Power On reads "the 'Power On Alert' of the pager
        // beep".
        if (const std::size_t at = text.find(slot); at != std::string::npos)
            text.replace(at, slot.size(), word);
    }
    return text;
}

// Called only for topics that name a shared text; that name must have a row in sharedTexts, since
// the match is used without a check.
const std::vector<std::string_view>& sharedTextLines(SharedHelp name) {
    const auto& table = sharedTexts();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [name](const SharedText& s) { return s.name == name; });
    // A reference into the static table, valid for the program's life.
    return it->texts;
}

// Splits a text at its line breaks: "a\n" gives "a" and an empty line.
void appendLines(std::vector<std::string>& lines, std::string_view text) {
    // When no newline is left, find returns npos and end - start is so large that substr takes the
    // rest of the text. "a\n" gives "a" and an empty line, "a\nb" gives "a" and "b", and a text
    // without a newline gives one line.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return;
        start = end + 1;
    }
}

// A null topic, as helpTopic returns for an id that no topic lists, adds nothing.
void appendTopic(std::vector<std::string>& lines, const HelpTopic* topic) {
    if (topic != nullptr) {
        std::vector<std::string> more = helpLines(*topic);
        std::move(more.begin(), more.end(), std::back_inserter(lines));
    }
}

// "010210" as the About box shows it: "01.02.10".
std::string dottedVersion(std::string_view digits) {
    // Takes the digits in pairs; the input is expected to hold six digits.
    return std::string(digits.substr(0, 2)) + "." + std::string(digits.substr(2, 2)) + "." +
           std::string(digits.substr(4, 2));
}

constexpr const char* kMakerLine = "halvernp \u2014 programming tool for Halvern POCSAG pagers";
constexpr const char* kRightsNotice = "Copyright (C) the halvernp developers. All rights reserved.";

}  // namespace

// Built once on the first call; the pointers helpTopic returns point into this vector and stay
// valid.
const std::vector<HelpTopic>& helpTopics() {
    static const std::vector<HelpTopic> table = allTopics();
    return table;
}

// Returns the first topic in table order whose scope matches and whose field list holds the id, or
// nullptr. Checking the scope first keeps an id shared between pages from finding another page's
// topic.
const HelpTopic* helpTopic(HelpScope scope, int id) {
    for (const HelpTopic& topic : helpTopics()) {
        if (topic.scope != scope)
            continue;
        const auto& fields = topic.fields;
        if (std::any_of(fields.begin(), fields.end(),
                        [id](const HelpField& f) { return f.id == id; }))
            return &topic;
    }
    return nullptr;
}

std::vector<std::string> topicTexts(const HelpTopic& topic) {
    std::vector<std::string> texts;
    // A topic with an empty title, like the increment/decrement one, starts directly with its
    // body.
    if (!topic.title.empty())
        texts.emplace_back(topic.title);
    // The body is the topic's own texts, or the named shared text when one is given; both pass
    // through fillIn.
    const auto& body =
        topic.shared == SharedHelp::None ? topic.texts : sharedTextLines(topic.shared);
    for (std::string_view text : body)
        texts.push_back(fillIn(std::string(text), topic.alert));
    return texts;
}

std::vector<std::string> helpLines(const HelpTopic& topic) {
    std::vector<std::string> lines;
    // A text holding newlines yields several lines, so a topic can have more lines than texts.
    for (const std::string& text : topicTexts(topic))
        appendLines(lines, text);
    return lines;
}

// Only the active page's focus id is used; the command-button topic follows whenever its id has
// one. Example: on the address page with address focus 2 and command focus 1, the Frequency topic
// comes first, then Read Pager. Ids without topics contribute nothing, so the result can be empty.
std::vector<std::string> buildHelpText(OptionPage activePage, int addressFocusId,
                                       int standardFocusId, int commandFocusId) {
    std::vector<std::string> lines;
    // The two page checks exclude each other, so at most one page topic is added.
    if (activePage == OptionPage::Standard)
        appendTopic(lines, helpTopic(StandardPage, standardFocusId));
    if (activePage == OptionPage::Address)
        appendTopic(lines, helpTopic(AddressPage, addressFocusId));
    // Appended after the page topic on every page.
    appendTopic(lines, helpTopic(CommandButton, commandFocusId));
    return lines;
}

// Reads the active page and the three focus ids from the editing state and delegates.
std::vector<std::string> buildHelpText(const FieldEditing& editing) {
    return buildHelpText(editing.activePage(), editing.addressFocusId(), editing.standardFocusId(),
                         editing.commandFocusId());
}

// Ignores every focus id and returns all Set editor topics back to back.
std::vector<std::string> buildEditorHelpText() {
    std::vector<std::string> lines;
    for (const HelpTopic& topic : helpTopics()) {
        if (topic.scope == SetEditor)
            appendTopic(lines, &topic);
    }
    return lines;
}

// True when any of the three ids lies in its range list, whatever page is active; it does not
// check that a topic exists for that id.
bool helpAvailable(int addressFocusId, int standardFocusId, int commandFocusId) {
    return inRanges(kAddressHelpIds, addressFocusId) ||
           inRanges(kStandardHelpIds, standardFocusId) || inRanges(kCommandHelpIds, commandFocusId);
}

bool helpAvailable(const FieldEditing& editing) {
    return helpAvailable(editing.addressFocusId(), editing.standardFocusId(),
                         editing.commandFocusId());
}

// Joins a fixed header, the maker line, the product line, the dotted program version after an "R",
// and the rights notice, with blank lines between them.
std::string aboutText() {
    return std::string("============ Information ============\n\n") + kMakerLine + "\n\n" +
           "Halvern POCSAG Pager Programming Software\n\n" + "Version R" +
           dottedVersion(kProgramVersionText) + "\n\n" + kRightsNotice;
}

// The About text with no icon, an Ok button and Ok as its answer.
Message aboutMessage() {
    return Message{aboutText(), {}, Icon::None, Buttons::Ok, Answer::Ok};
}

}  // namespace halvernp::inline codeplug
