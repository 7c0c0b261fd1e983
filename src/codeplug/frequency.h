#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvernp::inline codeplug {

class DataProcess;
struct SynthConfig;

// One receive band: the frequencies the pager accepts (inclusive) and the
// channel a rejected entry is reset to.
struct FrequencyBand {
    int bandGroup;
    int subBand;
    std::uint32_t lowHz;
    std::uint32_t highHz;
    const char* resetText;
    std::uint32_t resetHz;
};
// The band of a (band group, sub-band) pair, or nullptr for a pair no pager has.
const FrequencyBand* frequencyBandOf(int bandGroup, int subBand);

inline constexpr const char* kFrequencyResetMessage =
    "*** Invalid Frequency ***\nFrequency was out of range!\nIt will be reset to ";

// The typed MHz text in Hz. A whole-MHz part of 1000 or more counts as
// 1000 MHz, fraction digits beyond the fourth drop the whole fraction.
// Nothing when the text holds a character other than a digit or ".".
std::optional<std::uint32_t> parseFrequencyText(std::string_view text);

// Multiplier and channel spacing the divider search uses for a band group and
// PLL IC type.
struct SearchStep {
    int multiplier;
    std::int64_t spacingHz;
};
std::optional<SearchStep> searchStepFor(int bandGroup, int pllType);

// The PLL words for a requested frequency and the search flags (bit 0: the
// synthesized frequency lies above the request, bit 1: it equals it).
struct DividerWords {
    std::uint32_t rWord;
    std::uint32_t nWord;
    std::uint8_t searchFlags;
};
// Searches the R dividers for the N that comes within 500 Hz of f; nothing
// when none does or the words would not fit the chip's 24 bits.
std::optional<DividerWords> searchDividers(const SynthConfig& synth, int bandGroup,
                                           std::uint32_t f);

// The multiplier that turns the reference step into the channel step: the
// band group's K when the rule shows its own result, the search table's M
// when the address page decodes the image.
enum class RegisterForm { Rule, Page };

// The frequency the synthesizer produces from the words, rounded to the
// 2.5 kHz raster, in Hz. Takes the injection side from the sub-band bits of
// the band byte and keeps it as the current one.
std::int64_t frequencyHzFromRegisters(DataProcess& dp, std::uint32_t nWord, std::uint32_t rWord,
                                      RegisterForm form);
// The same as the field shows it ("930.5125").
std::string frequencyFromRegisters(DataProcess& dp, std::uint32_t nWord, std::uint32_t rWord,
                                   RegisterForm form = RegisterForm::Rule);
std::string frequencyText(std::int64_t hz);

// A 24-bit PLL word as edtR and edtN show it: six upper-case hex digits.
std::string registerWordText(std::uint32_t word);

// The rule of edtFrequency: checks the typed text against the band, finds
// the PLL words, stores them and shows the frequency they produce. Returns
// true when new words were stored; every replacement or refusal shows its
// message, sets the frequency reset flag and asks for the focus.
bool commitFrequency(DataProcess& dp);

}  // namespace halvernp::inline codeplug
