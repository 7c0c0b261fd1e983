#pragma once

#include <cstdint>
#include <optional>

namespace halvernp::inline codeplug {
class DataProcess;
struct SynthConfig;
}  // namespace halvernp::inline codeplug

namespace halvernp::inline link {

// The connected pager's own synthesizer and band bytes, read just before
// programming.
struct PagerSnapshot {
    std::uint8_t synthA = 0;    // pager byte 0x00A
    std::uint8_t synthB = 0;    // pager byte 0x00B
    std::uint8_t bandByte = 0;  // pager byte 0x1EC
};

// PLL IC type 0-3 held in the type bits of a synthesizer byte B:
// 2 x bit 2 + bit 4.
int pllTypeOf(std::uint8_t synthB);

// The receive frequency that the image's PLL words stand for, cut down to the
// 2.5 kHz raster, in Hz. The words are read with the layout of synth.pllType
// and the reference and IF of synth. Nothing when the words give no channel
// step (an R word of zero) or no finite frequency.
std::optional<double> refitTargetHz(std::uint32_t rWord, std::uint32_t nWord,
                                    const SynthConfig& synth, int bandGroup, int subBand);

// New PLL words for a pager of PLL IC type pagerType, and the channel step
// they are built on.
struct RefitWords {
    std::uint32_t rWord;
    std::uint32_t nWord;
    std::int64_t channelStepHz;
};
// Decodes the image's words and encodes the same frequency for pagerType.
// Nothing when the band group or a type is out of range, when no R divider
// brings the frequency within 499 Hz, or when the new words do not fit the
// chip's 24 bits.
std::optional<RefitWords> refitWords(std::uint32_t rWord, std::uint32_t nWord,
                                     const SynthConfig& synth, int bandGroup, int subBand,
                                     int pagerType);

// Re-encodes the working image's PLL words for the connected pager's chip and
// takes over the pager's bytes 0x00A, 0x00B and 0x1EC. The synthesizer values
// then describe the new words: their PLL IC type becomes the pager's and the
// channel step the one the words were built on, so that a further refit (the
// next pager of a series) reads them correctly. Returns false and changes
// nothing, image or values, when there is no solution.
bool refitSynthesizer(DataProcess& dp, const PagerSnapshot& pager);

}  // namespace halvernp::inline link
