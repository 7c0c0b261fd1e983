/*
 * Wraps another byte port and logs one stamped line for each open, close, byte written, byte read
 * and purge. Every public method first makes the call on the inner port, then builds its text and
 * hands it to line(), and returns the inner result unchanged. line() stamps each entry with the
 * milliseconds since construction. A log write that fails only clears good_, so the link never
 * sees it.
 */
#include "link/trace_port.h"

#include <cstdio>

namespace halvernp::inline link {

namespace {

std::string hexByte(std::uint8_t byte) {
    char text[3];
    // Three chars hold two hex digits and the terminator, so 0x5A gives "5A".
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
    return text;
}

// The byte in hex, and as a character when it prints as one, so that the
// pager's text commands and identification read as text.
std::string byteText(std::uint8_t byte) {
    std::string text = hexByte(byte);
    // Only printable ASCII 0x20 to 0x7E gets its character: 0x53 gives "53  S", while 0x06 gives
    // just "06".
    if (byte >= 0x20 && byte < 0x7F) {
        text += "  ";
        text += static_cast<char>(byte);
    }
    return text;
}

const char* openErrorText(OpenError error) {
    switch (error) {
        case OpenError::None:
            return "ok";
        case OpenError::Busy:
            return "failed, the device is busy";
        case OpenError::NotFound:
            return "failed, no such device";
        case OpenError::NoPermission:
            return "failed, no permission";
        case OpenError::SettingsRejected:
            return "failed, the line settings were refused";
        case OpenError::NotSerialDevice:
            return "failed, not a serial device";
        case OpenError::Other:
            break;
    }
    // Other, and any value outside the listed cases, ends here as plain "failed".
    return "failed";
}

}  // namespace

TracePort::TracePort(BytePort& inner, Clock& clock, std::ostream& log)
    : inner_(inner), clock_(clock), log_(log), startMs_(clock.tickMs()) {}

std::string TracePort::lineText(const LineSettings& settings) {
    static constexpr char kParity[] = {'N', 'O', 'E', 'M', 'S'};
    // The parity value indexes kParity, and values past the table print '?'. For example, 1200
    // baud, 8 data bits, index 0 and one stop bit gives "1200 8N1".
    const auto parity = static_cast<std::size_t>(settings.parity);
    std::string text = std::to_string(settings.baud) + " " + std::to_string(settings.dataBits);
    text += parity < sizeof kParity ? kParity[parity] : '?';
    switch (settings.stopBits) {
        case StopBits::One:
            text += "1";
            break;
        case StopBits::OneAndHalf:
            text += "1.5";
            break;
        case StopBits::Two:
            text += "2";
            break;
    }
    return text;
}

void TracePort::line(const std::string& text) {
    const std::uint64_t elapsed = clock_.tickMs() - startMs_;
    char stamp[32];
    // 5612 ms elapsed prints "   5.612 ", with the seconds padded to four places.
    std::snprintf(stamp, sizeof stamp, "%4llu.%03u ",
                  static_cast<unsigned long long>(elapsed / 1000),
                  static_cast<unsigned>(elapsed % 1000));
    log_ << stamp << text << '\n';
    // Flushing after each line makes a failed write show in the stream state right away, and that
    // state stays set, so good_ stays false afterwards.
    log_.flush();
    if (!log_)
        good_ = false;
}

OpenResult TracePort::open(const std::string& devicePath, const LineSettings& settings) {
    const OpenResult result = inner_.open(devicePath, settings);
    std::string text =
        "open " + devicePath + " " + lineText(settings) + ": " + openErrorText(result.error);
    // The inner port's detail is added only on failure, e.g. "open /dev/x 1200 8N1: failed, no
    // permission (...)".
    if (!result.ok() && !result.detail.empty())
        text += " (" + result.detail + ")";
    line(text);
    return result;
}

bool TracePort::close() {
    const bool closed = inner_.close();
    line(closed ? "close" : "close: nothing was open");
    return closed;
}

bool TracePort::writeByte(std::uint8_t byte) {
    const bool sent = inner_.writeByte(byte);
    line("> " + byteText(byte) + (sent ? "" : "  (not sent)"));
    return sent;
}

bool TracePort::readByte(std::uint8_t& byte) {
    // On a failed read the byte may hold nothing valid, so it is not printed.
    const bool received = inner_.readByte(byte);
    if (received)
        line("< " + byteText(byte));
    else
        line("< nothing received");
    return received;
}

bool TracePort::purge() {
    const bool purged = inner_.purge();
    line(purged ? "purge" : "purge failed");
    return purged;
}

}  // namespace halvernp::inline link
