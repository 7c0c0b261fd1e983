#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace halvernp::inline codeplug {

// Character classes of plain ASCII, whatever the locale; chars and bytes alike.
inline bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
inline bool isUpper(int c) {
    return c >= 'A' && c <= 'Z';
}
inline bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}

// True when every character is a decimal digit (and for the empty text).
inline bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return isDigit(c); });
}

// The value of a short string of decimal digits; callers pass at most nine.
inline int digitsValue(std::string_view digits) {
    int v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

}  // namespace halvernp::inline codeplug

namespace halvernp::inline codeplug {

// Text bytes of the image (the serial number) as the technician sees them:
// the image holds the Western character set of Windows (Windows-1252); the
// control model, the listing, the JSON and the window hold UTF-8.
std::string imageTextToDisplay(std::string_view bytes);
// And back: each character to its Windows-1252 byte, '?' for one it lacks.
std::string displayTextToImage(std::string_view utf8);

}  // namespace halvernp::inline codeplug
