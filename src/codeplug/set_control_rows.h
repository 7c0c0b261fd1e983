#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug/fieldmap.h"

namespace halvernp::inline codeplug {

class DataProcess;

// The extended-ID functions: the list of a row offers positions 0 to 11; a
// stored function code names them as below. Codes 13 to 15 have names but no
// position, and code 1 has neither a name nor a position of its own (it shows
// as "Default Alert").
inline constexpr int kExtendIdRows = 16;
inline constexpr int kExtendIdListSize = 12;
// The stored code of a list position (0 for position 0, otherwise p + 1).
int extendIdCodeOf(int position);
// The list position a stored code selects, -1 when it selects none.
int extendIdPositionOf(int code);

// The hexadecimal digit that names extended-ID row 0 to 15 ("?5", "chkExtendID5").
char extendIdDigit(int row);

// One check box or list of the Set editor and its place in the record of the
// code being edited. The editor's fill reads the control from that place, its
// click stores it there, and the command line and the JSON listing offer
// these controls beside the editor's edits.
struct SetControlRow {
    std::string name;
    fieldmap::Offset offset = 0;  // in the code's record
    // A check box's bit, or the bits a list's item codes fill.
    std::uint8_t mask = 0;
    // A list: how many items it offers, the code each item stores, and the
    // item a stored code shows (-1 for none).
    int items = 0;
    int (*codeOf)(int item) = nullptr;
    int (*itemOf)(int code) = nullptr;
    // Bits a pick sets beside the item's code.
    std::uint8_t pickAlsoSets = 0;
    // Controls open to edits while the box is checked and closed while not.
    std::vector<std::string> dependents;

    bool isList() const { return codeOf != nullptr; }
};

// Every row, in the editor's tab order: the voice segment, then each
// extended ID's box and list.
const std::vector<SetControlRow>& setControlRows();
// The control's row, or nullptr.
const SetControlRow* setControlRow(std::string_view name);

// Sets every row's control from the record of code 1-6 and opens or closes
// its dependents. Run it with the editor's ready flag down, so that the click
// handlers store nothing back.
void decodeSetControlRows(DataProcess& dp, int code);

// Stores the row's control as it stands into the record of code 1-6, and
// opens or closes its dependents; false when it stores nothing (a list that
// shows no item).
bool encodeSetControlRow(DataProcess& dp, int code, const SetControlRow& row);

}  // namespace halvernp::inline codeplug
