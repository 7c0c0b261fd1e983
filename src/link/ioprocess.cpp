#include "link/ioprocess.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCoreApplication>
#include <QDir>

#include "codeplug/fieldmap.h"
#include "codeplug/text.h"

namespace halvernp {

namespace {

namespace fm = fieldmap;

// The pager's text commands with the one answer byte that means success.
struct TextCommand {
    std::string_view text;
    std::uint8_t reply;
};
constexpr TextCommand kTextCommands[] = {
    {"SUj0", '0'},    {"SQarRF>", '>'}, {"SQarRFX", 'X'},
    {"SQarRFI", 'I'}, {"SUjP", kAck},   {"SQarRST", kAck},
};

bool isKnownReply(std::uint8_t byte) {
    return std::any_of(std::begin(kTextCommands), std::end(kTextCommands),
                       [byte](const TextCommand& c) { return c.reply == byte; });
}

// A pager that answers a text command with its identification string sends
// 18 bytes starting with the model prefix.
constexpr std::string_view kModelPrefix = "QM417-";
constexpr std::size_t kIdentificationStringLength = 18;

// The firmware version is the six digits at positions 12 to 17 of the
// identification text.
constexpr std::size_t kFirmwareDigitsAt = 11;
constexpr std::size_t kFirmwareDigits = 6;

// Gauge position of the first byte of each area.
struct ProgressRule {
    ProgressMode mode;
    double offset;
    bool addsChunkBase;  // writes of the patch block only
};
constexpr ProgressRule kProgressRules[] = {
    {ProgressMode::BlockA, 0, false},
    {ProgressMode::BlockB, 256, false},
    {ProgressMode::PatchBlock, 511, true},
};

std::array<std::uint8_t, 5> frameHeader(char command, std::uint16_t address, std::size_t count) {
    const auto length = static_cast<std::uint16_t>(count - 1);
    return {static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length)};
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string defaultProgramDirectory() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath().toStdString();
    return QDir::currentPath().toStdString();
}

}  // namespace

IOProcess::IOProcess(std::string displayName, BytePort& port, Clock& clock, DataProcess& data)
    : TSerial(std::move(displayName), port, data.io),
      programDirectory(defaultProgramDirectory()),
      clock_(clock),
      data_(data) {}

void IOProcess::reopenPort() {
    purgePort();
    closePort();
    openPort(kPagerLine.baud, static_cast<std::uint8_t>(kPagerLine.parity), kPagerLine.dataBits,
             1.0);
    purgePort();
}

bool IOProcess::sendFrame(std::span<const std::uint8_t> bytes, std::uint32_t pauseMs,
                          const std::function<void(std::size_t)>& afterByte) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!writeByte(bytes[i]))
            return false;
        if (afterByte)
            afterByte(i);
        pause(pauseMs);
    }
    return true;
}

void IOProcess::showProgress(ProgressMode mode, std::size_t position, bool writing) {
    const auto rule = std::find_if(std::begin(kProgressRules), std::end(kProgressRules),
                                   [mode](const ProgressRule& r) { return r.mode == mode; });
    // Mode Off, or no total set yet: the gauge is not touched.
    if (rule == std::end(kProgressRules) || !(progressTotal > 0))
        return;

    double percent = 0;
    if (writing) {
        const double base = rule->addsChunkBase ? static_cast<double>(chunkBase) : 0.0;
        percent = std::trunc((base + static_cast<double>(position) + rule->offset) /
                             (progressTotal + 7) * 100);
    } else {
        percent =
            std::trunc((static_cast<double>(position) + rule->offset) / progressTotal * 100 + 0.5);
    }
    data_.status.setProgress(static_cast<int>(std::clamp(percent, 0.0, 100.0)));
}

int IOProcess::identifyPager() {
    purgePort();
    if (!sendFrame(bytesOf("SUjV"), kIdentifyPauseMs))
        return linkresult::kFailed;

    std::uint8_t lengthByte = 0;
    if (!readByte(lengthByte))
        return linkresult::kFailed;
    // The length is a signed byte; a text longer than the reply buffer holds
    // is refused before any of it is read.
    const int length = static_cast<std::int8_t>(lengthByte);
    if (length <= 0 || static_cast<std::size_t>(length) > kMaxIdentificationLength)
        return linkresult::kFailed;

    std::string text;
    std::uint8_t sum = 0;
    for (int i = 0; i < length; ++i) {
        std::uint8_t byte = 0;
        if (!readByte(byte))
            return linkresult::kFailed;
        if (byte == kNak)
            return linkresult::kNak;
        sum = static_cast<std::uint8_t>(sum + byte);
        text.push_back(static_cast<char>(byte));
    }
    std::uint8_t checksum = 0;
    if (!readByte(checksum) || checksum != sum)
        return linkresult::kFailed;

    identificationText = text;
    data_.status.showFirmwareText(text);

    // A text too short to hold the six digits, or with anything but digits
    // there, names no firmware version.
    if (text.size() < kFirmwareDigitsAt + kFirmwareDigits)
        return linkresult::kFailed;
    const std::string_view digits =
        std::string_view(text).substr(kFirmwareDigitsAt, kFirmwareDigits);
    if (!allDigits(digits))
        return linkresult::kFailed;
    data_.firmwareVersion = static_cast<std::uint32_t>(digitsValue(digits));
    return linkresult::kOk;
}

int IOProcess::readVersionStamp() {
    purgePort();
    const auto header =
        frameHeader('r', static_cast<std::uint16_t>(fm::kVersionText), fm::kVersionTextLength);
    if (!sendFrame(header, kFramePauseMs))
        return linkresult::kFailed;

    std::uint8_t first = 0;
    if (!readByte(first))
        return linkresult::kNoReply;
    if (first == kNak)
        return linkresult::kNak;
    if (first != kAck)
        return linkresult::kUnexpected;

    std::array<std::uint8_t, fm::kVersionTextLength + 2> reply{};
    for (std::uint8_t& byte : reply)
        if (!readByte(byte))
            return linkresult::kNoReply;

    std::uint16_t sum = 0;
    std::string text;
    for (std::size_t i = 0; i < fm::kVersionTextLength; ++i) {
        sum = static_cast<std::uint16_t>(sum + reply[i]);
        text.push_back(static_cast<char>(reply[i]));
    }
    pagerVersionText = allDigits(text) ? text : "000000";

    const std::size_t at = fm::kVersionTextLength;
    if (reply[at] != (sum >> 8) || reply[at + 1] != (sum & 0xFF))
        return linkresult::kBadChecksum;

    pagerVersion = static_cast<std::uint32_t>(digitsValue(pagerVersionText));
    programVersion = kProgramVersion;
    return linkresult::kOk;
}

int IOProcess::readBlock(std::uint16_t address, std::size_t count, ProgressMode mode) {
    if (count < 1 || count > kMaxReadCount)
        return linkresult::kFailed;

    purgePort();
    if (!sendFrame(frameHeader('r', address, count), kFramePauseMs))
        return linkresult::kFailed;
    pause(kFramePauseMs);
    rxBuffer.fill(0);

    std::uint8_t first = 0;
    if (!readByte(first))
        return linkresult::kNoReply;
    data_.status.processPendingMessages();
    if (first == kNak)
        return linkresult::kNak;
    if (first != kAck)
        return linkresult::kFailed;

    std::uint16_t sum = 0;
    for (std::size_t p = 0; p < count + 2; ++p) {
        if (!readByte(rxBuffer[p]))
            return linkresult::kNoReply;
        if (p < count)
            sum = static_cast<std::uint16_t>(sum + rxBuffer[p]);
        showProgress(mode, p, false);
    }
    if (rxBuffer[count] != (sum >> 8) || rxBuffer[count + 1] != (sum & 0xFF))
        return linkresult::kBadChecksum;
    return linkresult::kOk;
}

int IOProcess::writeBlock(std::uint16_t address, std::size_t count, ProgressMode mode) {
    if (count < 1 || count > kMaxWriteCount)
        return linkresult::kFailed;

    purgePort();
    std::vector<std::uint8_t> frame;
    frame.reserve(count + 7);
    const auto header = frameHeader('w', address, count);
    frame.insert(frame.end(), header.begin(), header.end());
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        frame.push_back(txBuffer[i]);
        sum = static_cast<std::uint16_t>(sum + txBuffer[i]);
    }
    frame.push_back(static_cast<std::uint8_t>(sum >> 8));
    frame.push_back(static_cast<std::uint8_t>(sum));

    const bool sent = sendFrame(frame, kFramePauseMs, [&](std::size_t i) {
        if (i >= header.size())
            showProgress(mode, i, true);
    });
    if (!sent)
        return linkresult::kFailed;

    pause(kWriteAnswerPauseMs);
    if (mode == ProgressMode::PatchBlock || mode == ProgressMode::BlockB)
        data_.status.processPendingMessages();

    std::uint8_t answer = 0;
    if (!readByte(answer))
        return linkresult::kNoReply;
    if (answer == kNak)
        return linkresult::kNak;
    if (answer != kAck)
        return linkresult::kFailed;

    // The pager now programs its EEPROM and then sends ACK or 0x0C. Other
    // bytes and empty reads are passed over until 10 s have gone.
    const std::uint64_t start = clock_.tickMs();
    for (;;) {
        std::uint8_t byte = 0;
        const bool got = readByte(byte);
        if (got && (byte == kAck || byte == kDone))
            return linkresult::kOk;
        // A port that closed under us (cable pulled) brings no more bytes.
        if (!got && !port().isOpen())
            return linkresult::kNoCompletion;
        const std::uint64_t now = clock_.tickMs();
        const std::uint64_t elapsed = now >= start ? now - start : start - now;
        if (elapsed >= kWriteCompletionMs)
            return linkresult::kNoCompletion;
    }
}

int IOProcess::sendCommand(std::string_view command) {
    const auto* known = std::find_if(std::begin(kTextCommands), std::end(kTextCommands),
                                     [command](const TextCommand& c) { return c.text == command; });
    if (known == std::end(kTextCommands))
        return linkresult::kFailed;

    purgePort();
    if (!sendFrame(bytesOf(known->text), kCommandPauseMs))
        return linkresult::kFailed;
    std::uint8_t answer = 0;
    if (!readByte(answer))
        return linkresult::kFailed;
    if (isKnownReply(answer))
        return answer == known->reply ? linkresult::kOk : linkresult::kFailed;

    if (answer == static_cast<std::uint8_t>(kModelPrefix.front())) {
        // The pager is sending its identification string instead.
        std::string identification(1, static_cast<char>(answer));
        while (identification.size() < kIdentificationStringLength) {
            std::uint8_t byte = 0;
            if (!readByte(byte))
                return linkresult::kFailed;
            if (byte == kNak)
                return linkresult::kNak;
            const std::size_t at = identification.size();
            if (at < kModelPrefix.size() && byte != static_cast<std::uint8_t>(kModelPrefix[at]))
                return linkresult::kFailed;
            identification.push_back(static_cast<char>(byte));
        }
        data_.io.message(identification);
        return linkresult::kOk;
    }

    // An answer the protocol does not know: say it once more.
    if (!sendFrame(bytesOf(known->text), kCommandPauseMs))
        return linkresult::kFailed;
    if (!readByte(answer))
        return linkresult::kFailed;
    return isKnownReply(answer) && answer == known->reply ? linkresult::kOk : linkresult::kFailed;
}

}  // namespace halvernp
