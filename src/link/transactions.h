#pragma once

#include "codeplug/outcome.h"

namespace halvernp {

class IOProcess;

// Texts of the Read Pager and Program Pager transactions.
namespace linkmsg {
inline constexpr const char* kFirmwareNotSupported =
    "ZAV not support this firmware version, please\ncontact service center for further information";
inline constexpr const char* kProtocolError =
    "*** Protocol Error ***\n\nNo line-echo detected!  Check\nhard-contact port is properly "
    "setup\nand "
    "connected.";
inline constexpr const char* kReadingFail = "Reading Fail";
inline constexpr const char* kProgrammingFail = "Programming Fail";
inline constexpr const char* kProgramingFail =
    "Programing Fail";  // the write failures' own spelling
inline constexpr const char* kLaterVersionRead =
    "This pager has been programmed with a later\nZAV version. It cannot be read by this ZAV.";
inline constexpr const char* kLaterVersionProgram =
    "This pager has been programmed with a later\nZAV version. It cannot be program by this ZAV.";
inline constexpr const char* kLaterPatchRead =
    "This pager has been programmed with a later\nPatch version. It cannot be read by this ZAV.";
inline constexpr const char* kLaterPatchProgram =
    "This pager has been programmed with a later\nPatch version. It cannot be program by this ZAV.";
inline constexpr const char* kFlexPager = "Pager ID is FLEX, ZAV is not support";
inline constexpr const char* kPagerIdError = "PAGER ID ERROR, Please Program Pager again.";
inline constexpr const char* kNotInitialised =
    "Codeplug Data Error, Please Programming Pager again";
inline constexpr const char* kEepromEmpty = "EEPROM empty";
inline constexpr const char* kFatError = "EEPROM Data Error, Please Update Codeplug.";
inline constexpr const char* kBlockChecksum = "Data Error, Please Update Pager Codeplug";
inline constexpr const char* kSerialNumberError =
    "Serail Number Error, Please Read Pager or Load Codeplug again.";
inline constexpr const char* kCodeplugRead = "Codeplug  has  been  Read!";
inline constexpr const char* kCodeplugProgrammed = "Codeplug  Programmed  Successfully!";
inline constexpr const char* kLedFlashQuestion =
    "This pager has not \"LED Flash stay on\" function. Does it continue programming?";
}  // namespace linkmsg

// Why Read Pager or Program Pager did not succeed. The outcome tells refused
// (a gate: the pager, its data or a field value), failed (the port or the
// link) or cancelled (the technician's answer).
enum class TransactionReason {
    None,
    NoPort,                // no port attached
    PendingEdit,           // the edit being committed stopped the command
    PortNotOpened,         // the port could not be opened or set up (a transaction:
                           // and the protocol-error box was answered Cancel)
    NoAnswer,              // the protocol-error box was answered Cancel
    FirmwareNotSupported,  // NAK in the identification
    VersionStampFailed,    // the codeplug version stamp could not be read
    LaterVersion,          // stamped by a later program version
    LaterPatch,            // a later patch level than the firmware allows
    FlexPager,
    PagerIdError,      // the ID byte and its complement disagree (Read Pager)
    NotInitialised,    // the pager was never programmed (Read Pager)
    BadBandByte,       // the pager's band byte names no band (Read Pager)
    BandMismatch,      // the pager's band differs from the codeplug's
    PagerBandUnknown,  // differs, naming no band: ends without a message
    EepromEmpty,       // no "PATCH" signature
    FatError,          // the pager's FAT is wrong or names no block
    BlockChecksum,     // a block read, or the image's patch block, fails its checksum
    SerialNumber,      // not ten digits or upper-case letters
    ReadFailed,        // a block read failed
    WriteFailed,       // a block write failed
    ResetFailed,       // the reset command was never acknowledged
    LedFlashDeclined,  // "LED Flash stay on" question answered No
    NoPatchSupport,    // the firmware takes no patch block: ends without a message
    PatchDoesNotFit,   // the image's FAT is wrong or names a block that cannot be written
};
using TransactionResult = Result<TransactionReason>;

// The two transactions a technician starts: Read Pager and Program Pager.
enum class Transaction { Read, Program };

// Read Pager: identifies the pager, refuses pagers it must not read, reads and
// verifies every area and only then takes the codeplug into the working image
// and shows it. Every ending is worded for the technician and returned.
TransactionResult readPager(IOProcess& io);

// Program Pager: adapts the working image to the connected pager (serial
// number, patch, LED tick scale, synthesizer words, Out of Range Timer,
// firmware field, checksums), writes it, resets the pager and steps the
// addresses when automatic increment or decrement is on.
TransactionResult programPager(IOProcess& io);

// Sends the reset command up to three times; Failed (ResetFailed, with its
// message and the gauge at 0) when the pager never acknowledged it.
TransactionResult resetPager(IOProcess& io);

}  // namespace halvernp
