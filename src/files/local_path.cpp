/*
 * Turns file-name bytes into text and back so that names which are not valid UTF-8 survive the
 * round trip. pathText walks the bytes: utf8Length accepts each well-formed character, which is
 * decoded, and every other byte becomes the single code unit kEscapeBase plus that byte. localPath
 * converts runs of ordinary text to UTF-8 and turns each unpaired unit from U+DC80 to U+DCFF back
 * into its byte.
 */
#include "files/local_path.h"

namespace halvernp::inline files {

namespace {

// Byte 0xFF is escaped as U+DCFF. Bytes below 0x80 are always accepted as characters, so only
// U+DC80 to U+DCFF ever appear.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the UTF-8 character at text[i], or 0 when none starts there.
std::size_t utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name gives 0, so only its lead byte is escaped and the
    // bytes after it are examined again.
    if (i + length > text.size())
        return 0;
    // The mask keeps the lead's payload bits: 0x7F >> 2 = 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

}  // namespace

QString pathText(const std::string& path) {
    QString text;
    text.reserve(static_cast<qsizetype>(path.size()));
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t length = utf8Length(path, i);
        if (length == 0) {
            text += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(path[i])));
            ++i;
            continue;
        }
        text += QString::fromUtf8(path.data() + i, static_cast<qsizetype>(length));
        i += length;
    }
    return text;
}

std::string localPath(const QString& text) {
    std::string path;
    path.reserve(static_cast<std::size_t>(text.size()));
    qsizetype start = 0;  // the first unit not yet taken
    const auto flush = [&](qsizetype end) {
        if (end > start)
            path += text.mid(start, end - start).toStdString();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        const bool lowSurrogate = unit >= 0xDC00 && unit <= 0xDFFF;
        // A low surrogate right after a high one belongs to a real character above U+FFFF and
        // stays text.
        const bool paired = lowSurrogate && i > 0 && text.at(i - 1).isHighSurrogate();
        if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF && !paired) {
            // The text before the escaped unit must go out first, so the bytes stay in order.
            flush(i);
            path.push_back(static_cast<char>(unit - kEscapeBase));
            start = i + 1;
        }
    }
    flush(text.size());
    return path;
}

}  // namespace halvernp::inline files
