#pragma once

#include <cstdint>

namespace halvernp::inline codeplug {

class DataProcess;
class CodeplugImage;
class UserIO;

enum class BandSource { File, Pager };

inline constexpr const char* kFileBandMessage =
    "File Data Error,please Load new file codeplug or Read Pager again.";
inline constexpr const char* kEepromBandMessage =
    "EEPROM Data Error,please\ncontact service center for further information.";

// The message for an invalid band byte, or nullptr when it is valid.
const char* bandByteError(std::uint8_t band, BandSource source);
// Shows the message of the failing case; true when the band byte is valid.
bool isBandByteValid(UserIO& io, std::uint8_t band, BandSource source);

// Applies the presets of the PLL IC type to bytes 0x00A, 0x00B and the band
// byte of the working image, derives the synthesizer values and sets the item
// index of rgpPLLICOption.
void deriveSynthesizerConfig(DataProcess& dp);

// Writes the preset bytes A and B for the PLL IC type in the type bits of B and
// the band group (step 2 of the derivation).
void applyPllPresets(CodeplugImage& image, int bandGroup, int subBand);

enum class RateTable { A, B };
// The table that PLL IC type t uses: B for type 2, A otherwise.
inline RateTable rateTableFor(int pllType) {
    return pllType == 2 ? RateTable::B : RateTable::A;
}
// Writes the data-rate parameters of the image's rate code and band group.
void applyRateTable(CodeplugImage& image, RateTable table, int bandGroup);

}  // namespace halvernp::inline codeplug
