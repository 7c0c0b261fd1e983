#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace halvernp::inline codeplug {

class DataProcess;

inline constexpr int kCodeCount = 6;  // codes A-F, numbered 1-6

// POCSAG addresses are 21-bit; the pager refuses 0-7 and two gaps.
inline constexpr std::int64_t kLowestAddress = 8;
inline constexpr std::int64_t kHighestAddress = 2'097'151;
bool isLegalAddress(std::int64_t address);

// Seven digits with leading zeros, as the code fields show an address.
std::string addressText(std::int64_t address);

// The controls of code n's row.
struct CodeControls {
    std::string edit;       // edtCodeA ... edtCodeF
    std::string enableBox;  // chkCapCode1, chkSecondAddress, chkCapCode3 ... chkCapCode6
    std::string stepEdit;   // edtIncDec1 ... edtIncDec6
    // The ten controls that follow the enable box: the capcode edit, the four
    // alert boxes other than Voice, time, cadence, repeat count, Set and the
    // alert-time label.
    std::array<std::string, 10> row;
};
const CodeControls& codeControls(int code);

// The rule of a code field: reads the typed address, replaces an illegal one
// by its nearest default (message, illegal flag), refuses a duplicate of
// another enabled code (message, duplicate flag, focus) and stores the
// address. Returns true when the address was stored in the image.
bool commitAddressCode(DataProcess& dp, int code);

// True when code n's field holds the address of another enabled code; shows
// the message, raises the duplicate flag and asks for the focus. Clears the
// flag otherwise.
bool isDuplicateCode(DataProcess& dp, int code);

// Follows a change of code n's enable box: opens or closes its row and sets
// or clears the disabled flag. A code switched on whose address is a
// duplicate stays off: the message, then the box unticked and the row closed.
void setCodeEnabled(DataProcess& dp, int code, bool on);

// Follows chkAutoIncrementorDecrement: opens or closes the direction choice
// and the step fields of the enabled codes.
void setAutoStepping(DataProcess& dp, bool on);

// Reads code n's step field (0-8) into its step value.
void commitStepValue(DataProcess& dp, int code);

// After a programming run: steps every enabled code by its step value in the
// chosen direction, moving a code that lands on an illegal address back to
// the last legal one it passed, and commits them all unless two collide.
void stepCodesAfterProgramming(DataProcess& dp);

// True when two of the values that are not 0 are equal.
bool anyDuplicateCodes(const std::array<std::int64_t, kCodeCount>& values);

}  // namespace halvernp::inline codeplug
