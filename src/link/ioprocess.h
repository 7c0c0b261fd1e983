#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "codeplug/dataprocess.h"
#include "link/byteport.h"
#include "link/clock.h"
#include "link/tserial.h"

namespace halvernp::inline link {

// The firmware version is the six digits at positions 12 to 17 of the
// pager's identification text.
inline constexpr std::size_t kFirmwareDigitsAt = 11;
inline constexpr std::size_t kFirmwareDigits = 6;

// Control bytes of the pager's protocol.
inline constexpr std::uint8_t kAck = 0x06;   // accepted; also: a write has finished
inline constexpr std::uint8_t kNak = 0x15;   // refused
inline constexpr std::uint8_t kDone = 0x0C;  // the other completion byte after a write

// What became of each pager operation. The protocol's "no valid reply" of
// an identification, for example, is told apart here by why it was not valid.
enum class IdentifyResult {
    Identified,
    Nak,                // NAK in place of a text byte: the pager refused
    SendFailed,         // a byte could not be sent (no port)
    NoReply,            // a byte of the answer did not come
    BadReply,           // a length out of range or a wrong checksum
    NoFirmwareVersion,  // the text (shown) holds no six digits at positions 12-17
};
enum class StampResult {
    Read,
    SendFailed,
    Nak,
    NoReply,
    BadChecksum,
    UnexpectedReply,  // neither ACK nor NAK
};
enum class ReadResult {
    Read,  // the data are in rxBuffer
    SendFailed,
    Nak,
    NoReply,
    BadChecksum,
    UnexpectedReply,  // neither ACK nor NAK
    BadCount,         // a count the buffer cannot take: nothing was sent
};
enum class WriteResult {
    Written,
    SendFailed,
    Nak,
    NoReply,
    UnexpectedReply,  // neither ACK nor NAK
    NoCompletion,     // no completion byte within 10 s of the ACK
    BadCount,         // a count the buffer cannot take: nothing was sent
};
enum class CommandResult {
    Acknowledged,  // the command's own answer, or the identification string
    SendFailed,
    NoReply,
    WrongReply,      // another command's answer, a twice unknown one, a bad string
    Nak,             // NAK inside an identification string
    UnknownCommand,  // not one of the pager's text commands: nothing was sent
};

// How a block transfer moves the progress gauge. A transaction runs the
// gauge once from 0 to 100 over its first 256 bytes (block A), the next 255
// (block B) and the patch block.
enum class ProgressMode { Off = 0, PatchBlock = 1, BlockB = 3, BlockA = 4 };

// The pager link: the serial port plus the pager's command protocol. Every
// operation begins with a purge, so nothing left over from an earlier
// exchange reaches the next one, and sends each byte with the protocol's
// fixed pause after it, counted from the moment the byte was handed to the
// port: the next byte never goes sooner, and the time the port takes over a
// byte is not added to the pause.
class IOProcess : public TSerial {
  public:
    static constexpr std::size_t kRxBufferSize = 2200;
    static constexpr std::size_t kTxBufferSize = 2193;
    // Data and two checksum bytes fill the receive buffer; header, data and
    // checksum fit in a 2200-byte frame.
    static constexpr std::size_t kMaxReadCount = kRxBufferSize - 2;
    static constexpr std::size_t kMaxWriteCount = kRxBufferSize - 7;
    static constexpr std::size_t kMaxIdentificationLength = 49;
    static constexpr std::uint32_t kWriteCompletionMs = 10000;

    // The pauses after each byte sent.
    static constexpr std::uint32_t kIdentifyPauseMs = 25;
    static constexpr std::uint32_t kFramePauseMs = 10;
    static constexpr std::uint32_t kCommandPauseMs = 50;
    static constexpr std::uint32_t kWriteAnswerPauseMs = 500;

    IOProcess(std::string displayName, BytePort& port, Clock& clock, DataProcess& data);

    // "SUjV": the pager answers with a length byte, its identification text
    // and a checksum. Shows the text in the firmware label and takes the six
    // digits at text positions 12-17 as firmwareVersion.
    IdentifyResult identifyPager();

    // Reads the six-character codeplug version stamp at 0x1F7 into
    // pagerVersionText ("000000" unless all six are digits).
    StampResult readVersionStamp();

    // Reads count (1-2198) bytes at address into rxBuffer, followed by their
    // two checksum bytes.
    ReadResult readBlock(std::uint16_t address, std::size_t count, ProgressMode mode);

    // Writes count (1-2193) bytes of txBuffer at address and waits up to 10 s
    // for the pager to finish.
    WriteResult writeBlock(std::uint16_t address, std::size_t count, ProgressMode mode);

    // Sends one of the pager's text commands ("SQarRST", ...) and checks its
    // one-byte answer; a pager that answers with its identification string
    // has it shown.
    CommandResult sendCommand(std::string_view command);

    // Purge, close, open at 1200 8N1, purge: how every transaction starts.
    void reopenPort();

    // Reads and drops what the pager still sends until the line has been
    // silent for quietMs (at most a buffer's worth), then purges.
    void drainUntilQuiet(std::uint32_t quietMs);

    void pause(std::uint32_t ms) { clock_.sleepMs(ms); }
    DataProcess& data() { return data_; }
    Clock& clock() { return clock_; }

    std::array<std::uint8_t, kRxBufferSize> rxBuffer{};
    std::array<std::uint8_t, kTxBufferSize> txBuffer{};
    // Byte total that scales the gauge during block transfers.
    double progressTotal = 0;
    // Offset of the patch chunk being written (0, 255, 510, ...).
    std::size_t chunkBase = 0;

    // The codeplug of the last successful Read Pager as the pager gave it,
    // before it was fitted to this program (the Standby Power LED scale of
    // its firmware): what a backup of the read keeps.
    CodeplugImage codeplugAsRead;

    // Runs once in a Program Pager, just before its first block write: from
    // then on the pager is being written.
    std::function<void()> writingBegins;

    // The pager may still be waiting for the rest of a block whose write was
    // cut off, or still be sending its answer to it: the next transaction
    // repeats its first identification once, quietly, when it goes unanswered
    // or is answered with garbage, after the line has fallen silent (by then
    // the pager has given up on the block and listens again).
    bool resyncFirst = false;

    std::string identificationText;
    std::string pagerVersionText = "000000";
    std::uint32_t pagerVersion = 0;
    std::uint32_t programVersion = kProgramVersion;

    // The directory of the program, where the file dialogs start.
    std::string programDirectory;

  private:
    // Sends the bytes with the pause after each one, counted from the moment
    // the byte was handed to the port; afterByte(i) runs once byte i has gone.
    // False when a byte could not be sent.
    bool sendFrame(std::span<const std::uint8_t> bytes, std::uint32_t pauseMs,
                   const std::function<void(std::size_t)>& afterByte = {});
    void showProgress(ProgressMode mode, std::size_t position, bool writing);
    // The answer to a block write: ACK, then the completion byte.
    WriteResult awaitWriteCompletion();
    // The rest of an identification string whose first byte has come.
    CommandResult readIdentificationString(std::uint8_t first);

    Clock& clock_;
    DataProcess& data_;
};

}  // namespace halvernp::inline link
