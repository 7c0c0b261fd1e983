#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug/fieldmap.h"

namespace halvernp::inline codeplug {

class DataProcess;

enum class OptionPage { Address = 0, Standard = 1 };

// What a check box or radio group does when it is clicked or set by the
// program, beyond storing its place in the image.
enum class ClickEffect {
    Nothing,
    Bit,                  // store the box's state in its image bit
    CodeEnable,           // the code-enable sequence of code arg
    LedFlashForever,      // bit, and close or open the Set editor's repeat field
    BaudRate,             // data rate code, data-rate table A, status text
    BandOption,           // narrow band bit by item
    PllPresets,           // preset bytes of the PLL IC type
    AutoStepping,         // open or close the step direction and the I-D edits
    StepDirection,        // status text of the selected item
    OutOfRangeIndicator,  // bit, dependent controls, then as its Enter handler
    InvertData,           // bit, then as its Enter handler
};

// One check box or radio group of the option pages that has a click handler:
// what the click does, and where the image holds the control. The page fill
// reads the control from that place, the click stores it there, and the
// command line offers exactly these controls and the edits with a rule.
struct ControlRow {
    std::string name;
    OptionPage page = OptionPage::Address;
    ClickEffect effect = ClickEffect::Nothing;
    bool guarded = false;  // the click does nothing while the page is being filled
    int arg = 0;           // code 1-6 of a code's control
    // A check box's bit (set while checked, or while unchecked when
    // `inverted`), or the bits a radio group's item codes fill. A mask of 0:
    // the control has no place in the image.
    fieldmap::Offset offset = 0;
    std::uint8_t mask = 0;
    bool inverted = false;
    std::vector<std::uint8_t> itemCodes;  // a radio group's bits per item, within `mask`
    // Controls open to edits while the box is checked and closed while not.
    std::vector<std::string> dependents;

    bool inImage() const { return mask != 0; }
};

// Every control row, address page first.
const std::vector<ControlRow>& controlRows();
// The control's row, or nullptr.
const ControlRow* controlRow(std::string_view name);

// Sets the page's controls that the image holds from the working image, and
// opens or closes their dependents. A code's enable box is left to its code's
// fill, which also shows the address. Run it with the page-ready flag down so
// that the click handlers store nothing back.
void decodeControlRows(DataProcess& dp, OptionPage page);

// Stores the row's control as it stands in its place in the image; false when
// it stores nothing (no place, or a radio group with no item of its codes).
bool encodeControlRow(DataProcess& dp, const ControlRow& row);

}  // namespace halvernp::inline codeplug
