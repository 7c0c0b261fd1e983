#pragma once

#include <cstdint>

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/synth.h"

namespace halvernp::test {

// A receiver board as the image records it: band byte and the two
// synthesizer configuration bytes.
struct Board {
    std::uint8_t band;
    std::uint8_t a;
    std::uint8_t b;
};

// The start-up image made over for a board, its synthesizer values derived.
inline void configureBoard(DataProcess& dp, const Board& board) {
    initialiseWorkingImage(dp);
    dp.working[fieldmap::kBandByte] = board.band;
    dp.working[fieldmap::kSynthA] = board.a;
    dp.working[fieldmap::kSynthB] = board.b;
    dp.bandGroup = fieldmap::bandGroupOf(board.band);
    dp.subBand = fieldmap::subBandOf(board.band);
    deriveSynthesizerConfig(dp);
}

}  // namespace halvernp::test
