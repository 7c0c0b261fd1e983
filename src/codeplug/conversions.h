#pragma once

#include <cstdint>
#include <string>

// Conversions between the device form of a value in the image and the form
// the technician types and reads. Pure functions.
namespace halvernp::inline codeplug {

// Eight characters '0'/'1', step 1 (bit 7) first.
std::string cadenceToText(std::uint8_t cadence);
// Battery voltages in hundredths of a volt.
int coarseToBattery(std::uint8_t code);
int fineToBattery(std::uint8_t code);
std::uint8_t batteryToCoarse(int hundredths);
std::uint8_t batteryToFine(int hundredths);
// "%1.2f" of hundredths x 0.01.
std::string batteryText(int hundredths);
// Standby Power LED times in tenths of a second; the flag selects 128 (1) or
// 4092 (0) ticks per second.
int ledTicksToTenths(std::uint16_t ticks, bool tickScale);
std::uint16_t ledTenthsToTicks(int tenths, bool tickScale);
// BEEP frequency: the stored code is the divider minus 1.
int beepCodeToHz(std::uint8_t code);
std::uint8_t beepHzToCode(int hz);

}  // namespace halvernp::inline codeplug
