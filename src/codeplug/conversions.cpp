/*
 * Pure conversions between the byte form of a codeplug value and its typed form. Several use
 * integer arithmetic with one extra decimal digit to round to the nearest whole value.
 */
#include "codeplug/conversions.h"

#include <cstdio>

namespace halvernp::inline codeplug {

// The most significant bit comes first: 0xA5 gives "10100101".
std::string cadenceToText(std::uint8_t cadence) {
    std::string out;
    for (int i = 7; i >= 0; --i)
        out.push_back((cadence >> i & 1) ? '1' : '0');
    return out;
}

int coarseToBattery(std::uint8_t code) {
    // In hundredths of a volt: code 128 gives (130 * 300) >> 8 = 152, that is 1.52 V.
    return ((code + 2) * 300) >> 8;
}
int fineToBattery(std::uint8_t code) {
    return code + 50;
}
std::uint8_t batteryToCoarse(int hundredths) {
    // The inverse of coarseToBattery, truncating: 152 gives 38912 / 300 - 1 = 128.
    return static_cast<std::uint8_t>(hundredths * 256 / 300 - 1);
}
std::uint8_t batteryToFine(int hundredths) {
    return static_cast<std::uint8_t>(hundredths - 50);
}

std::string batteryText(int hundredths) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%1.2f", hundredths * 0.01);
    return buf;
}

namespace {
std::int64_t ledRate(bool tickScale) {
    return tickScale ? 128 : 4092;
}
}  // namespace

// q is the truncated result. r carries one more digit, and a remainder digit of 5 or more rounds q
// up. At 128 ticks a second, 72 ticks give q = 5 and r = 56, so the result is 6 tenths.
int ledTicksToTenths(std::uint16_t ticks, bool tickScale) {
    const std::int64_t k = ledRate(tickScale);
    std::int64_t q = std::int64_t{ticks} * 10 / k;
    const std::int64_t r = std::int64_t{ticks} * 100 / k;
    if (r - 10 * q >= 5)
        ++q;
    return static_cast<int>(q);
}

std::uint16_t ledTenthsToTicks(int tenths, bool tickScale) {
    const std::int64_t k = ledRate(tickScale);
    std::int64_t e = std::int64_t{tenths} * k / 10;
    const std::int64_t f = std::int64_t{tenths} * k;
    if (f - 10 * e >= 5)
        ++e;
    return static_cast<std::uint16_t>(e);
}

// Rounds 130937.5 / (code + 1) to the nearest integer: code 32 gives a = 3967 and b = 39678, so
// the result is 3968 Hz.
int beepCodeToHz(std::uint8_t code) {
    const std::int64_t n = (std::int64_t{code} + 1) * 10;
    std::int64_t a = 1309375 / n;
    const std::int64_t b = 13093750 / n;
    if (b - 10 * a >= 5)
        ++a;
    return static_cast<int>(a);
}

// 4000 Hz gives a = 32 and b = 327, so a rounds up to 33 and the code is 32.
std::uint8_t beepHzToCode(int hz) {
    if (hz <= 0)
        hz = 1;  // the rule keeps 1000..4000; never divide by zero
    const std::int64_t n = std::int64_t{hz} * 10;
    std::int64_t a = 1309375 / n;
    const std::int64_t b = 13093750 / n;
    if (b - 10 * a >= 5)
        ++a;
    return static_cast<std::uint8_t>(a - 1);
}

}  // namespace halvernp::inline codeplug
