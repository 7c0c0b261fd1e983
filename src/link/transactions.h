#pragma once

#include "codeplug/outcome.h"
#include "link/link_messages.h"

namespace halvernp::inline link {

class IOProcess;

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

}  // namespace halvernp::inline link
