/*
 * Converts the working image's PLL divider words from one synthesizer chip layout to another.
 * refitTargetHz unpacks the R and N words in the image's own layout and turns them into a receive
 * frequency, using the crystal, the channel-step multiplier and the signed IF, then puts it on the
 * 2.5 kHz raster. refitWords then searches R dividers for the new chip until N times the step
 * lands close to that frequency, and packs the best pair in the new chip's layout.
 * refitSynthesizer runs this on the working image and writes the words and the pager's bytes back
 * only when a solution is found.
 */
#include "link/refit.h"

#include <algorithm>
#include <cmath>

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/frequency.h"

namespace halvernp::inline link {

namespace fm = fieldmap;

namespace {

// The largest value a 24-bit PLL word can hold; fitsWord and kMaxDivider are both bounded by it.
constexpr double kMaxWord = 0xFFFFFF;
// A candidate counts only within this distance of the target, and because of the strict test in
// the search, the first one must be under 499 Hz away.
constexpr double kToleranceHz = 500.0;
// The largest R divider any R word can hold (r x 16 + 1 within 24 bits).
constexpr double kMaxDivider = (kMaxWord - 1) / 16;

// The R dividers worth trying span the reference step from dHigh down to
// dLow for each channel step.
struct Bounds {
    // Matched against step->spacingHz; any channel step other than these three makes refitWords
    // return nothing.
    std::int64_t channelStepHz;
    double dHigh;
    double dLow;
};
constexpr Bounds kBounds[] = {
    {12'500, 12'500, 10'000}, {6'250, 6'250, 5'000}, {2'500, 3'125, 2'500}};

const Bounds* boundsFor(std::int64_t channelStepHz) {
    for (const Bounds& b : kBounds)
        if (b.channelStepHz == channelStepHz)
            return &b;
    return nullptr;
}

// Prescaler of the pager's chip ahead of the R divider.
double prescalerFor(int pagerType, int bandGroup) {
    // Type 2 always divides by 8 and type 3 by 1; any other type takes 4 in band group 0 and 8
    // otherwise.
    if (pagerType == 2)
        return 8;
    if (pagerType == 3)
        return 1;
    return bandGroup == 0 ? 4 : 8;
}

double roundHalfUp(double x) {
    // Halves go up, negatives included: 2.5 gives 3, and -2.5 gives -2.
    return x - std::floor(x) >= 0.5 ? std::ceil(x) : std::floor(x);
}

bool fitsWord(double word) {
    return word >= 0 && word <= kMaxWord;
}

// The IF enters with the sign of the injection side: sub-band 6 has the
// oscillator above the received frequency.
double signedIf(const SynthConfig& synth, int subBand) {
    const double ifHz = static_cast<double>(synth.ifHz);
    return subBand == 6 ? ifHz : -ifHz;
}

}  // namespace

int pllTypeOf(std::uint8_t synthB) {
    return ((synthB & fm::kSynthBTypeBit1) ? 2 : 0) + ((synthB & fm::kSynthBTypeBit0) ? 1 : 0);
}

std::optional<double> refitTargetHz(std::uint32_t rWord, std::uint32_t nWord,
                                    const SynthConfig& synth, int bandGroup, int subBand) {
    const int t = synth.pllType;
    const auto step = searchStepFor(bandGroup, t);
    if (!step)
        return std::nullopt;

    double nImg = 0;
    double spacing = 0;
    if (t == 3) {
        // These shifts undo the packing in refitWords: type 1 holds N x 128 and R x 256 + 0x11,
        // and types 0 and 2 hold N x 2 and R x 16 + 1, so refitted words decode to the same N and
        // R.
        nImg = nWord >> 1;
        spacing = bandGroup == 0 ? 6'250 : 2'500;
    } else {
        nImg = t == 1 ? nWord >> 7 : nWord >> 1;
        const double rImg = t == 1 ? (rWord >> 8) * 4.0 : (rWord >> 4) * 8.0;
        // An R field of zero would mean a division by zero.
        if (rImg <= 0)
            return std::nullopt;
        spacing = static_cast<double>(synth.crystalHz) / rImg * step->multiplier;
    }
    const double f = nImg * spacing - signedIf(synth, subBand);
    // Adds 500 Hz and truncates to the 2,500 Hz raster (0.0004 is 1/2500): 152,001,900 Hz gives
    // 152,000,000, and 152,002,000 gives 152,002,500.
    const double target = std::floor((f + 500) * 0.0004) * 2'500;
    if (!std::isfinite(target))
        return std::nullopt;
    return target;
}

std::optional<RefitWords> refitWords(std::uint32_t rWord, std::uint32_t nWord,
                                     const SynthConfig& synth, int bandGroup, int subBand,
                                     int pagerType) {
    const auto target = refitTargetHz(rWord, nWord, synth, bandGroup, subBand);
    const auto step = searchStepFor(bandGroup, pagerType);
    if (!target || !step)
        return std::nullopt;
    const Bounds* bounds = boundsFor(step->spacingHz);
    if (bounds == nullptr)
        return std::nullopt;

    const double t = *target;
    const double m = step->multiplier;
    const double e = signedIf(synth, subBand);
    const double f = static_cast<double>(synth.crystalHz) / prescalerFor(pagerType, bandGroup);
    // With f the prescaled crystal, stepping r from lo to hi sweeps f / r x m from about dHigh
    // down to dLow. For example, f = 3,200,000 Hz, m = 1 and bounds 12,500/10,000 give r from 256
    // to 320. lo is at least 1, so r never divides by zero.
    const double lo = std::max(1.0, std::floor(f / (bounds->dHigh / m)));
    const double hi = std::min(kMaxDivider, std::ceil(f / (bounds->dLow / m)));

    double best = kToleranceHz;
    bool found = false;
    double rBest = 0;
    double nBest = 0;
    for (double r = lo; r <= hi; r += 1) {
        const double spacing = f / r * m;
        // The whole N nearest to the target plus IF, and on the next line the frequency that N
        // really gives.
        const double n = roundHalfUp((t + e) / spacing);
        const double fOut = n * spacing - e;
        // A candidate must beat the best so far by more than 1 Hz, so near-ties keep the smaller R
        // found first.
        if (fOut >= t - kToleranceHz && fOut <= t + kToleranceHz &&
            std::fabs(fOut - t) < best - 1) {
            found = true;
            best = std::fabs(fOut - t);
            rBest = r;
            nBest = n;
        }
    }
    if (!found)
        return std::nullopt;

    double newN = 0;
    double newR = 0;
    switch (pagerType) {
        case 1:
            newN = nBest * 128;
            newR = rBest * 256 + 0x11;
            break;
        case 0:
        case 2:
            newN = nBest * 2;
            newR = rBest * 16 + 1;
            break;
        default: {
            // The MB15E03 counts channels on a fixed reference of its own.
            const double k = bandGroup == 0 ? 0.16 : 0.4;
            newN = 2 * std::ceil((t + e) / 1000 * k);
            newR = bandGroup == 0 ? 2 * 2'048 + 65'537 : 2 * 8'380 + 65'537;
            break;
        }
    }
    // A word that does not fit would reach the pager cut short.
    if (!fitsWord(newN) || !fitsWord(newR))
        return std::nullopt;
    return RefitWords{static_cast<std::uint32_t>(newR), static_cast<std::uint32_t>(newN),
                      step->spacingHz};
}

bool refitSynthesizer(DataProcess& dp, const PagerSnapshot& pager) {
    CodeplugImage& img = dp.working;
    const int pagerType = pllTypeOf(pager.synthB);
    // dp.synth still describes the image's old layout here; it is overwritten only below, after a
    // solution has been found.
    const auto words =
        refitWords(img.be24(fm::kRWord), img.be24(fm::kNWord), dp.synth, dp.bandGroupOfRecord,
                   fm::subBandOf(img[fm::kBandByte]), pagerType);
    if (!words)
        return false;

    img.setBe24(fm::kNWord, words->nWord);
    img.setBe24(fm::kRWord, words->rWord);
    img[fm::kSynthA] = pager.synthA;
    img[fm::kSynthB] = pager.synthB;
    img[fm::kBandByte] = pager.bandByte;
    dp.synth.spacingHz = words->channelStepHz;
    dp.synth.pllType = pagerType;
    return true;
}

}  // namespace halvernp::inline link
