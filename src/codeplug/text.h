#pragma once

#include <algorithm>
#include <string_view>

namespace halvernp {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when every character is a decimal digit (and for the empty text).
inline bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), isDigit);
}

// The value of a short string of decimal digits; callers pass at most nine.
inline int digitsValue(std::string_view digits) {
    int v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

}  // namespace halvernp
