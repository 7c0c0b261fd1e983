/*
 * Drives the pager's serial protocol on top of the TSerial port. Each public operation purges the
 * port, then sends a frame byte by byte through sendFrame. It reads and checks the pager's answer
 * and reports the outcome as a result enum. Block frames hold a command letter, a big-endian
 * address, the count less one, the data of a write and a 16-bit big-endian sum. The opening byte
 * of every stamp, read and write answer is judged by the shared failedOpening. Reads land in
 * rxBuffer and writes take their data from txBuffer, while progressTotal and chunkBase scale the
 * gauge that showProgress moves.
 */
#include "link/ioprocess.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDir>

#include "codeplug/fieldmap.h"
#include "codeplug/text.h"

namespace halvernp::inline link {

namespace {

namespace fm = fieldmap;

// The pager's text commands with the one answer byte that means success.
struct TextCommand {
    std::string_view text;
    std::uint8_t reply;
};
// Two commands share kAck as their reply, so a reply byte alone does not always name one command.
constexpr TextCommand kTextCommands[] = {
    {"SUj0", '0'},    {"SQarRF>", '>'}, {"SQarRFX", 'X'},
    {"SQarRFI", 'I'}, {"SUjP", kAck},   {"SQarRST", kAck},
};

// Checks the byte against every command's success answer, so sendCommand can tell another
// command's answer from a byte the protocol does not know.
bool isKnownReply(std::uint8_t byte) {
    return std::any_of(std::begin(kTextCommands), std::end(kTextCommands),
                       [byte](const TextCommand& c) { return c.reply == byte; });
}

// A pager that answers a text command with its identification string sends
// 18 bytes starting with the model prefix.
constexpr std::string_view kModelPrefix = "QM417-";
// readIdentificationString stops once it holds exactly this many bytes, the first one included.
constexpr std::size_t kIdentificationStringLength = 18;

// The firmware version an identification text names; nothing for a text too
// short to hold the six digits, or with anything but digits there.
std::optional<std::uint32_t> firmwareVersionIn(std::string_view text) {
    // The text needs at least kFirmwareDigitsAt + kFirmwareDigits = 17 characters, so a
    // 16-character text gives nothing.
    if (text.size() < kFirmwareDigitsAt + kFirmwareDigits)
        return std::nullopt;
    const std::string_view digits = text.substr(kFirmwareDigitsAt, kFirmwareDigits);
    if (!allDigits(digits))
        return std::nullopt;
    return static_cast<std::uint32_t>(digitsValue(digits));
}

// Gauge position of the first byte of each area.
struct ProgressRule {
    ProgressMode mode;
    double offset;
    bool addsChunkBase;  // writes of the patch block only
};
// showProgress picks a row by mode, so Off, which has no row, leaves the gauge alone. The offsets
// place block B after block A and the patch block after both.
constexpr ProgressRule kProgressRules[] = {
    {ProgressMode::BlockA, 0, false},
    {ProgressMode::BlockB, static_cast<double>(fm::kBlockA.size), false},
    {ProgressMode::PatchBlock, static_cast<double>(fm::kBlocksAB.size), true},
};

// The count goes on the wire less one, high bytes first. For example, 'r', address 0x01F7 and
// count 6 give 'r', 0x01, 0xF7, 0x00, 0x05. A count of 0 would wrap to 0xFFFF, which is why
// readBlock and writeBlock check the count first.
std::array<std::uint8_t, 5> frameHeader(char command, std::uint16_t address, std::size_t count) {
    const auto length = static_cast<std::uint16_t>(count - 1);
    return {static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length)};
}

// A block's checksum on the wire: the plain 16-bit sum of its data bytes,
// sent high byte first after them.
constexpr std::size_t kChecksumBytes = 2;

// The sum wraps modulo 65536. For example, bytes 0xFF and 0x02 give 0x0101, sent as 0x01, 0x01.
std::uint16_t frameSum(std::span<const std::uint8_t> data) {
    std::uint16_t sum = 0;
    for (std::uint8_t b : data)
        sum = static_cast<std::uint16_t>(sum + b);
    return sum;
}

// checksum must point at two readable bytes, high byte first, as they follow the data in a
// received frame.
bool frameChecksumOk(std::span<const std::uint8_t> data, const std::uint8_t* checksum) {
    const std::uint16_t sum = frameSum(data);
    return checksum[0] == (sum >> 8) && checksum[1] == (sum & 0xFF);
}

// Views the characters as bytes without copying, so the span lives only as long as the text behind
// it. The literals passed here last the whole run.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The byte that opens the pager's answer to a frame: ACK lets the exchange go
// on; no byte, NAK or any other byte ends it with the result of that name.
template <typename Result>
std::optional<Result> failedOpening(bool got, std::uint8_t first) {
    // The value of first is looked at only after a byte has arrived.
    if (!got)
        return Result::NoReply;
    if (first == kNak)
        return Result::Nak;
    if (first != kAck)
        return Result::UnexpectedReply;
    return std::nullopt;
}

// applicationDirPath needs a QCoreApplication object. Without one, the working directory is used
// instead.
std::string defaultProgramDirectory() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath().toStdString();
    return QDir::currentPath().toStdString();
}

}  // namespace

// The display name and data.io go to TSerial. The clock and the data are kept by reference, so
// both must outlive this object.
IOProcess::IOProcess(std::string displayName, BytePort& port, Clock& clock, DataProcess& data)
    : TSerial(std::move(displayName), port, data.io),
      programDirectory(defaultProgramDirectory()),
      clock_(clock),
      data_(data) {}

// Purging before the close drops what is still queued on the old line, and purging after the open
// drops what the open left. A transaction therefore starts with both buffers empty.
void IOProcess::reopenPort() {
    purgePort();
    closePort();
    openPort(kPagerLine.baud, static_cast<std::uint8_t>(kPagerLine.parity), kPagerLine.dataBits,
             1.0);
    purgePort();
}

void IOProcess::drainUntilQuiet(std::uint32_t quietMs) {
    // The usual per-byte wait is saved and restored, so the quiet period holds only for this
    // drain.
    const std::uint32_t byteWait = byteWaitMs();
    setByteWaitMs(quietMs);
    std::uint8_t byte = 0;
    // Each read waits at most quietMs. The first timeout ends the loop, and kRxBufferSize reads
    // bound it when the line never falls silent.
    for (std::size_t n = 0; n < kRxBufferSize && readByte(byte); ++n) {
    }
    setByteWaitMs(byteWait);
    purgePort();
}

bool IOProcess::sendFrame(std::span<const std::uint8_t> bytes, std::uint32_t pauseMs,
                          const std::function<void(std::size_t)>& afterByte) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint64_t handedOverUs = clock_.tickUs();
        // A byte that fails ends the frame at once; the bytes before it have already gone.
        if (!writeByte(bytes[i]))
            return false;
        // afterByte runs before the pause, so the gauge moves as soon as a byte is handed over.
        if (afterByte)
            afterByte(i);
        clock_.sleepSinceUs(handedOverUs, pauseMs);
    }
    return true;
}

void IOProcess::showProgress(ProgressMode mode, std::size_t position, bool writing) {
    const auto rule = std::find_if(std::begin(kProgressRules), std::end(kProgressRules),
                                   [mode](const ProgressRule& r) { return r.mode == mode; });
    // Mode Off, or no total set yet: the gauge is not touched.
    if (rule == std::end(kProgressRules) || !(progressTotal > 0))
        return;

    // Reading rounds half up over progressTotal. Writing truncates over progressTotal + 7, the
    // five header and two checksum bytes of a frame, because writeBlock's positions count the
    // header. For example, position 499 with progressTotal 1000 and offset 0 gives 49.9 + 0.5 =
    // 50.4 → 50 when reading, and 499 / 1007 = 49.55 → 49 when writing.
    double percent = 0;
    if (writing) {
        // chunkBase carries the gauge on from one patch chunk to the next instead of restarting
        // it. Other modes ignore it.
        const double base = rule->addsChunkBase ? static_cast<double>(chunkBase) : 0.0;
        percent = std::trunc((base + static_cast<double>(position) + rule->offset) /
                             (progressTotal + 7) * 100);
    } else {
        percent =
            std::trunc((static_cast<double>(position) + rule->offset) / progressTotal * 100 + 0.5);
    }
    // The clamp holds positions past the data, such as a last frame's checksum bytes, at 100.
    data_.status.setProgress(static_cast<int>(std::clamp(percent, 0.0, 100.0)));
}

IdentifyResult IOProcess::identifyPager() {
    purgePort();
    if (!sendFrame(bytesOf("SUjV"), kIdentifyPauseMs))
        return IdentifyResult::SendFailed;

    std::uint8_t lengthByte = 0;
    if (!readByte(lengthByte))
        return IdentifyResult::NoReply;
    // The length is a signed byte; a text longer than the reply buffer holds
    // is refused before any of it is read.
    const int length = static_cast<std::int8_t>(lengthByte);
    if (length <= 0 || static_cast<std::size_t>(length) > kMaxIdentificationLength)
        return IdentifyResult::BadReply;

    std::string text;
    // The checksum is an 8-bit wrapping sum of the text bytes only, unlike the 16-bit sum of block
    // frames.
    std::uint8_t sum = 0;
    for (int i = 0; i < length; ++i) {
        std::uint8_t byte = 0;
        if (!readByte(byte))
            return IdentifyResult::NoReply;
        // A NAK byte anywhere in the text ends the identification, even in the middle.
        if (byte == kNak)
            return IdentifyResult::Nak;
        sum = static_cast<std::uint8_t>(sum + byte);
        text.push_back(static_cast<char>(byte));
    }
    std::uint8_t checksum = 0;
    if (!readByte(checksum))
        return IdentifyResult::NoReply;
    if (checksum != sum)
        return IdentifyResult::BadReply;

    // The text is stored and shown before the version is looked for, so a NoFirmwareVersion result
    // still leaves it in identificationText and the label.
    identificationText = text;
    data_.status.showFirmwareText(text);
    const auto firmware = firmwareVersionIn(text);
    if (!firmware)
        return IdentifyResult::NoFirmwareVersion;
    // firmwareVersion changes only on Identified; every other result keeps the earlier value.
    data_.firmwareVersion = *firmware;
    return IdentifyResult::Identified;
}

StampResult IOProcess::readVersionStamp() {
    purgePort();
    const auto header = frameHeader('r', static_cast<std::uint16_t>(fm::kVersionTextArea.address),
                                    fm::kVersionTextArea.size);
    if (!sendFrame(header, kFramePauseMs))
        return StampResult::SendFailed;

    std::uint8_t first = 0;
    const bool got = readByte(first);
    if (const auto failure = failedOpening<StampResult>(got, first))
        return *failure;

    // The stamp and its two checksum bytes are all read before any of them is judged.
    std::array<std::uint8_t, fm::kVersionTextLength + kChecksumBytes> reply{};
    for (std::uint8_t& byte : reply)
        if (!readByte(byte))
            return StampResult::NoReply;

    const std::span<const std::uint8_t> stamp(reply.data(), fm::kVersionTextLength);
    const std::string text(stamp.begin(), stamp.end());
    // pagerVersionText is set before the checksum test, so a BadChecksum result still leaves the
    // received text, or kNoVersionText, there. pagerVersion and programVersion change only on
    // Read.
    pagerVersionText = allDigits(text) ? text : fm::kNoVersionText;
    if (!frameChecksumOk(stamp, reply.data() + stamp.size()))
        return StampResult::BadChecksum;

    pagerVersion = static_cast<std::uint32_t>(digitsValue(pagerVersionText));
    programVersion = kProgramVersion;
    return StampResult::Read;
}

ReadResult IOProcess::readBlock(std::uint16_t address, std::size_t count, ProgressMode mode) {
    // The bounds keep count + 2 bytes inside rxBuffer and count − 1 inside the header's 16 bits.
    if (count < 1 || count > kMaxReadCount)
        return ReadResult::BadCount;

    purgePort();
    if (!sendFrame(frameHeader('r', address, count), kFramePauseMs))
        return ReadResult::SendFailed;
    pause(kFramePauseMs);
    // Zeroing first means bytes past this read's count never hold data from an earlier read.
    rxBuffer.fill(0);

    std::uint8_t first = 0;
    const bool got = readByte(first);
    // Pending status messages are handled only once the pager has begun to answer.
    if (got)
        data_.status.processPendingMessages();
    if (const auto failure = failedOpening<ReadResult>(got, first))
        return *failure;

    // Positions 0 to count + 1 cover the data and the two checksum bytes, and each byte moves the
    // gauge.
    for (std::size_t p = 0; p < count + kChecksumBytes; ++p) {
        if (!readByte(rxBuffer[p]))
            return ReadResult::NoReply;
        showProgress(mode, p, false);
    }
    if (!frameChecksumOk(std::span<const std::uint8_t>(rxBuffer.data(), count),
                         rxBuffer.data() + count))
        return ReadResult::BadChecksum;
    return ReadResult::Read;
}

WriteResult IOProcess::writeBlock(std::uint16_t address, std::size_t count, ProgressMode mode) {
    // kMaxWriteCount equals kTxBufferSize (2193), so copying count bytes stays inside txBuffer.
    // The frame of count + 7 bytes stays within 2200.
    if (count < 1 || count > kMaxWriteCount)
        return WriteResult::BadCount;

    purgePort();
    const auto header = frameHeader('w', address, count);
    std::vector<std::uint8_t> frame(header.begin(), header.end());
    frame.insert(frame.end(), txBuffer.data(), txBuffer.data() + count);
    const std::uint16_t sum = frameSum(std::span<const std::uint8_t>(txBuffer.data(), count));
    frame.push_back(static_cast<std::uint8_t>(sum >> 8));
    frame.push_back(static_cast<std::uint8_t>(sum));

    // Header bytes at i = 0 to 4 leave the gauge alone. Data and checksum bytes move it, with i
    // counted from the frame's start.
    const bool sent = sendFrame(frame, kFramePauseMs, [&](std::size_t i) {
        if (i >= header.size())
            showProgress(mode, i, true);
    });
    if (!sent)
        return WriteResult::SendFailed;

    pause(kWriteAnswerPauseMs);
    // Pending status messages are handled only after patch-block and block-B writes.
    if (mode == ProgressMode::PatchBlock || mode == ProgressMode::BlockB)
        data_.status.processPendingMessages();
    return awaitWriteCompletion();
}

WriteResult IOProcess::awaitWriteCompletion() {
    std::uint8_t answer = 0;
    const bool answered = readByte(answer);
    if (const auto failure = failedOpening<WriteResult>(answered, answer))
        return *failure;

    // The pager now programs its EEPROM and then sends ACK or 0x0C. Other
    // bytes and empty reads are passed over until 10 s have gone.
    const std::uint64_t start = clock_.tickMs();
    // Each pass waits at most one byte wait inside readByte, which paces the loop.
    for (;;) {
        std::uint8_t byte = 0;
        const bool got = readByte(byte);
        if (got && (byte == kAck || byte == kDone))
            return WriteResult::Written;
        // A port that closed under us (cable pulled) brings no more bytes.
        if (!got && !port().isOpen())
            return WriteResult::NoCompletion;
        const std::uint64_t now = clock_.tickMs();
        // The difference is taken either way round, so a tick reading below start still gives a
        // small elapsed time instead of a wrapped one.
        const std::uint64_t elapsed = now >= start ? now - start : start - now;
        if (elapsed >= kWriteCompletionMs)
            return WriteResult::NoCompletion;
    }
}

CommandResult IOProcess::sendCommand(std::string_view command) {
    // Only texts from kTextCommands are ever sent. Anything else returns UnknownCommand before the
    // port is touched.
    const auto* known = std::find_if(std::begin(kTextCommands), std::end(kTextCommands),
                                     [command](const TextCommand& c) { return c.text == command; });
    if (known == std::end(kTextCommands))
        return CommandResult::UnknownCommand;

    // Sends the command and reads the answer byte; the failure, if any.
    std::uint8_t answer = 0;
    const auto exchangeFails = [&]() -> std::optional<CommandResult> {
        if (!sendFrame(bytesOf(known->text), kCommandPauseMs))
            return CommandResult::SendFailed;
        if (!readByte(answer))
            return CommandResult::NoReply;
        return std::nullopt;
    };

    purgePort();
    if (const auto failure = exchangeFails())
        return *failure;
    // A known byte decides at once. For example, "SUj0" answered with '>' gives WrongReply.
    if (isKnownReply(answer))
        return answer == known->reply ? CommandResult::Acknowledged : CommandResult::WrongReply;
    // An answer equal to the model prefix's first character starts an identification string rather
    // than a one-byte reply.
    if (answer == static_cast<std::uint8_t>(kModelPrefix.front()))
        return readIdentificationString(answer);

    // An answer the protocol does not know: say it once more.
    if (const auto failure = exchangeFails())
        return *failure;
    return isKnownReply(answer) && answer == known->reply ? CommandResult::Acknowledged
                                                          : CommandResult::WrongReply;
}

CommandResult IOProcess::readIdentificationString(std::uint8_t first) {
    // first has already matched the prefix's first character in sendCommand.
    std::string identification(1, static_cast<char>(first));
    while (identification.size() < kIdentificationStringLength) {
        std::uint8_t byte = 0;
        if (!readByte(byte))
            return CommandResult::NoReply;
        if (byte == kNak)
            return CommandResult::Nak;
        const std::size_t at = identification.size();
        // Only positions 1 to 5 are held to the prefix. The remaining 12 bytes are taken as they
        // come.
        if (at < kModelPrefix.size() && byte != static_cast<std::uint8_t>(kModelPrefix[at]))
            return CommandResult::WrongReply;
        identification.push_back(static_cast<char>(byte));
    }
    data_.io.message(identification);
    return CommandResult::Acknowledged;
}

}  // namespace halvernp::inline link
