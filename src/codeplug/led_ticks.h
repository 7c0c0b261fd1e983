#pragma once

namespace halvernp::inline codeplug {

class DataProcess;

// The Standby Power LED words count ticks of 128 a second on firmware 10201
// and later, of 4092 a second before; the LED tick scale flag (bit 0 of
// 0x1E7) says which scale an image holds.

// Converts both Standby Power LED words from 4092 to 128 ticks per second
// when dp.firmwareVersion is 10201 or later, from 128 to 4092 otherwise,
// through the value in tenths of a second. A value too long for the slow
// scale's 16 bits becomes the longest it holds.
void convertLedTicks(DataProcess& dp);

// Replaces a Standby Power LED word whose value lies outside its range (ON
// 1-30, OFF 1-100 tenths) on the current tick scale by its default.
void checkLedTimes(DataProcess& dp);

// Brings the LED words to the scale the firmware counts in: converts them
// when the LED tick scale flag says the other scale, then sets the flag and
// bit 0 of 0x1E7 to the firmware's scale.
void adaptLedTickScale(DataProcess& dp);

}  // namespace halvernp::inline codeplug
