/*
 * Converts a typed receive frequency into the synthesizer's 24-bit R and N words and decodes such
 * words back into a frequency. commitFrequency drives the path: it resets an empty or out-of-band
 * entry to the band's reset channel, parses the text, checks the 2.5 kHz raster, lets
 * searchDividers scan R dividers for an N within 500 Hz, writes both words and the search flags
 * into the working image and into edtR and edtN, and then shows the decoded result. The band
 * group, sub-band and dp.synth must be current before the call. frequencyHzFromRegisters also
 * rewrites dp.synth.injection from the band byte as a side effect.
 */
#include "codeplug/frequency.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

// Every refusal reads this edit's text for its message and puts dp.lastFrequencyText back into it.
constexpr const char* kFrequencyField = ctl::edtFrequency;
// Largest 24-bit PLL word; fitsWord and registerWordText both bound words to it.
constexpr std::uint32_t kMaxWord = 0xFFFFFF;
// Accepted frequencies must be whole multiples of 2500 Hz, and decoded frequencies are floored
// onto the same grid.
constexpr std::uint32_t kRasterHz = 2'500;
// A candidate R/N pair only counts when its synthesized output lies within this many Hz of the
// request.
constexpr double kSearchToleranceHz = 500.0;

// Rows are matched by band group and sub-band; sub-bands 6 and 7 carry the same limits and reset
// channel. Every reset frequency is a multiple of 2500 Hz, so a reset entry always passes the
// raster check.
constexpr std::array<FrequencyBand, 8> kBands{{
    {0, 0, 929'000'000, 932'000'000, "930.5125", 930'512'500},
    {1, 1, 143'000'000, 152'987'500, "148.5125", 148'512'500},
    {1, 2, 152'000'000, 163'987'500, "158.5125", 158'512'500},
    {1, 3, 163'000'000, 174'000'000, "168.5125", 168'512'500},
    {1, 6, 137'000'000, 142'987'500, "140.5125", 140'512'500},
    {1, 7, 137'000'000, 142'987'500, "140.5125", 140'512'500},
    {2, 4, 450'000'000, 459'987'500, "455.5125", 455'512'500},
    {2, 5, 460'000'000, 470'000'000, "465.5125", 465'512'500},
}};

// Multiplier M and channel spacing S by band group (rows) and PLL IC type
// group (columns: types 0 and 1, type 2, type 3).
constexpr SearchStep kSearchSteps[3][3] = {
    {{4, 12'500}, {6, 12'500}, {1, 6'250}},
    {{2, 12'500}, {1, 6'250}, {1, 2'500}},
    {{4, 12'500}, {4, 12'500}, {1, 2'500}},
};

// The comparison window of the R range for a channel spacing.
struct Window {
    // Bounds in Hz of the channel step that searchDividers' R range aims at: fmax sets the
    // smallest R, fmin the largest.
    double fmax;
    double fmin;
};
// Spacing 5000 shares the 6250 window, and a spacing the switch does not name falls back to
// 7500/6250. Example: spacing 2500 scans R so the step lies between 2500 and 3125 Hz.
Window windowFor(std::int64_t spacing) {
    switch (spacing) {
        case 12'500:
            return {12'500, 10'000};
        case 6'250:
        case 5'000:
            return {6'250, 5'000};
        case 2'500:
            return {3'125, 2'500};
        default:
            return {7'500, 6'250};
    }
}

// Decimal digits to a number, saturating instead of overflowing.
std::optional<std::uint64_t> digitsValue(std::string_view digits) {
    // The cap keeps value * 10 + 9 far below the uint64 limit, so a long digit run saturates at
    // 10^12 instead of wrapping.
    constexpr std::uint64_t kCap = 1'000'000'000'000ULL;
    std::uint64_t value = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        value = std::min(kCap, value * 10 + static_cast<std::uint64_t>(ch - '0'));
    }
    // An empty run gives 0, so "148." parses as 148 MHz.
    return value;
}

// Ceiling of a / b for b > 0, in exact integer arithmetic.
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    // For negative a, integer division truncates toward zero, which is the ceiling: ceilDiv(-5, 2)
    // = -2, and ceilDiv(5, 2) = (5 + 1) / 2 = 3.
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

bool fitsWord(std::int64_t word) {
    return word >= 0 && word <= kMaxWord;
}

// The refusal that leaves the image alone and puts the previous text back.
void refuseUnsupported(DataProcess& dp) {
    // Leaves the working image untouched; only the field text, the message, the focus request and
    // the reset flag change.
    ControlModel& c = dp.controls;
    dp.message("                            ** ERROR **\n(" + c.text(kFrequencyField) +
               ") Frequency is not support by this pager.");
    c.setText(kFrequencyField, dp.lastFrequencyText);
    dp.edit.focusRequest = kFrequencyField;
    dp.edit.frequencyReset = true;
}

}  // namespace

// Linear scan of kBands; the pointer refers to static storage and stays valid for the program's
// life.
const FrequencyBand* frequencyBandOf(int bandGroup, int subBand) {
    for (const FrequencyBand& band : kBands)
        if (band.bandGroup == bandGroup && band.subBand == subBand)
            return &band;
    return nullptr;
}

std::optional<std::uint32_t> parseFrequencyText(std::string_view text) {
    constexpr std::uint64_t kMHz = 1'000'000;
    const std::size_t dot = text.find('.');
    // Without a dot, any text longer than three characters counts as 1000 MHz, even "0100";
    // shorter texts are whole MHz.
    if (dot == std::string_view::npos) {
        const auto whole = digitsValue(text);
        if (!whole)
            return std::nullopt;
        const std::uint64_t mhz = text.size() > 3 ? 1000 : *whole;
        return static_cast<std::uint32_t>(mhz * kMHz);
    }
    const auto whole = digitsValue(text.substr(0, dot));
    const auto fraction = digitsValue(text.substr(dot + 1));
    if (!whole || !fraction)
        return std::nullopt;
    // A leading dot such as ".5" gives 0 Hz after the digit check, which lies below every band in
    // kBands.
    if (dot == 0)
        return 0;
    std::uint64_t hz = *whole >= 1000 ? 1000 * kMHz : *whole * kMHz;
    const std::size_t k = text.size() - dot - 1;
    // k fraction digits are scaled to Hz by 10^(6-k): "148.5125" has k = 4 and scale 100, giving
    // 148,000,000 + 512,500 = 148,512,500 Hz, while "148.5" gives 148,500,000. No fraction digits,
    // or more than four, add nothing.
    if (k >= 1 && k <= 4) {
        std::uint64_t scale = 1;
        for (std::size_t i = k; i < 6; ++i)
            scale *= 10;
        hz += *fraction * scale;
    }
    // The largest result, 1000 MHz plus 9999 * 100 Hz, still fits 32 bits.
    return static_cast<std::uint32_t>(hz);
}

std::optional<SearchStep> searchStepFor(int bandGroup, int pllType) {
    if (bandGroup < 0 || bandGroup > 2 || pllType < 0 || pllType > 3)
        return std::nullopt;
    // PLL types 0 and 1 share column 0; types 2 and 3 map to columns 1 and 2.
    const int column = pllType <= 1 ? 0 : pllType - 1;
    return kSearchSteps[bandGroup][column];
}

std::optional<DividerWords> searchDividers(const SynthConfig& synth, int bandGroup,
                                           std::uint32_t f) {
    const auto stepEntry = searchStepFor(bandGroup, synth.pllType);
    if (!stepEntry)
        return std::nullopt;
    const int t = synth.pllType;
    const bool band900 = bandGroup == 0;
    // Prescale divisor by PLL type: 8 for type 2 and 1 for type 3. For types 0 and 1 it is 4 in
    // band group 0 and 8 otherwise.
    const double prescaler = t == 2 ? 8 : t == 3 ? 1 : (band900 ? 4 : 8);
    const double m = stepEntry->multiplier;
    const Window w = windowFor(stepEntry->spacingHz);
    // With injection 1 the oscillator sits IF above f, otherwise IF below; the search targets f +
    // ifSigned and subtracts it again from each output.
    const double ifSigned =
        synth.injection == 1 ? static_cast<double>(synth.ifHz) : -static_cast<double>(synth.ifHz);
    const double x = static_cast<double>(synth.crystalHz);
    const double fd = f;

    // The R range whose step (x / prescaler / r) * m lies between fmin and fmax. The floor and
    // ceiling widen it by up to one at each end, and it never starts below 1.
    const double rFirst = std::max(1.0, std::floor((x / prescaler) / (w.fmax / m)));
    const double rLast = std::ceil((x / prescaler) / (w.fmin / m));
    // Starting at the tolerance and needing more than 1 Hz of improvement means ties keep the
    // earlier, smaller R.
    double best = kSearchToleranceHz;
    bool found = false;
    double rBest = 0;
    double nBest = 0;
    std::uint8_t flags = 0;
    for (double r = rFirst; r <= rLast; r += 1) {
        const double step = (x / prescaler / r) * m;
        const double ratio = (fd + ifSigned) / step;
        // Rounds half up: a ratio of 10.5 gives N = 11.
        const double n = ratio - std::floor(ratio) >= 0.5 ? std::ceil(ratio) : std::floor(ratio);
        const double fout = n * step - ifSigned;
        const double err = std::fabs(fout - fd);
        if (fout >= fd - kSearchToleranceHz && fout <= fd + kSearchToleranceHz && err < best - 1) {
            best = err;
            found = true;
            rBest = r;
            nBest = n;
            // Bit 0 is set when the output lies above f and bit 1 when it equals f exactly; both
            // stay clear when it lies below.
            flags = static_cast<std::uint8_t>((fout > fd ? 0x01 : 0) | (fout == fd ? 0x02 : 0));
        }
    }
    if (!found)
        return std::nullopt;

    std::int64_t rWord = 0;
    std::int64_t nWord = 0;
    const auto rb = static_cast<std::int64_t>(rBest);
    const auto nb = static_cast<std::int64_t>(nBest);
    // Word layouts by type. Types 0 and 2 put N one bit up and R four bits up with bit 0 set. Type
    // 1 puts N seven bits up and R eight bits up plus 0x11. Type 3 ignores the R and N that were
    // found.
    switch (t) {
        case 0:
        case 2:
            nWord = nb * 2;
            rWord = rb * 16 + 0x01;
            break;
        case 1:
            nWord = nb * 128;
            rWord = rb * 256 + 0x11;
            break;
        default: {
            // The MB15E03 takes the channel number on a fixed reference.
            const std::int64_t lo =
                static_cast<std::int64_t>(f) + (synth.injection == 1 ? synth.ifHz : -synth.ifHz);
            // The oscillator frequency counted in 6250 Hz steps (band group 0) or 2500 Hz steps,
            // rounded up and then doubled.
            nWord = 2 * ceilDiv(lo, band900 ? 6'250 : 2'500);
            // Type 3's R word is a fixed value per band class, not the searched divider.
            rWord = band900 ? 2 * 2'048 + 65'537 : 2 * 8'380 + 65'537;
            break;
        }
    }
    if (!fitsWord(rWord) || !fitsWord(nWord))
        return std::nullopt;
    return DividerWords{static_cast<std::uint32_t>(rWord), static_cast<std::uint32_t>(nWord),
                        flags};
}

// Inverts the word layouts of searchDividers. Type 1 takes N from bit 7 up and R from bit 8 up,
// times 4. Types 0 and 2 take N from bit 1 up and R from bit 4 up, times 8. Type 3 ignores R and
// uses a fixed 6250 or 2500 Hz step.
std::int64_t frequencyHzFromRegisters(DataProcess& dp, std::uint32_t nWord, std::uint32_t rWord,
                                      RegisterForm form) {
    const SynthConfig& synth = dp.synth;
    const int g = dp.bandGroup;
    const int t = synth.pllType;

    double nPrime = 0;
    double rPrime = 0;
    double fstep = 0;
    if (t == 1) {
        nPrime = nWord >> 7;
        rPrime = (rWord >> 8) * 4.0;
    } else if (t == 3) {
        nPrime = nWord >> 1;
        fstep = g == 0 ? 6'250 : 2'500;
    } else {
        nPrime = nWord >> 1;
        rPrime = (rWord >> 4) * 8.0;
    }
    // Without a positive R the step stays 0 and the function returns 0 below. Page form takes the
    // search table's M and Rule form the band group's configured multiplier; a band group outside
    // 0-2 uses 1.
    if (t != 3 && rPrime > 0) {
        double k = 1;
        if (form == RegisterForm::Page) {
            if (const auto s = searchStepFor(g, t))
                k = s->multiplier;
        } else if (g >= 0 && g <= 2) {
            k = synth.multiplier[static_cast<std::size_t>(g)];
        }
        fstep = k * static_cast<double>(synth.crystalHz) / rPrime;
    }

    // Sub-band 6 gives injection 1, every other sub-band injection 0. The value is written back to
    // dp.synth, so later searches use it.
    const int h = fm::subBandOf(dp.working[fm::kBandByte]) == 6 ? 1 : 0;
    dp.synth.injection = h;
    // An R word of zero gives no step at all; such an image shows 0 MHz.
    if (fstep <= 0)
        return 0;
    const double ifHz = static_cast<double>(synth.ifHz);
    const double fout = nPrime * fstep + (h == 0 ? ifHz : -ifHz);
    // Adding 500 Hz and multiplying by 1/2500 floors onto the raster. An output of 148,512,700 Hz
    // gives 59,405 steps, that is 148,512,500 Hz; only outputs within 500 Hz below a raster point
    // round up to it.
    const double raster = std::floor((fout + 500) * 0.0004);
    // Non-finite or very large values show as 0 MHz instead of going through the int64 conversion.
    if (!std::isfinite(raster) || std::fabs(raster) > 1e12)
        return 0;
    return static_cast<std::int64_t>(raster) * kRasterHz;
}

std::string frequencyText(std::int64_t hz) {
    char buffer[48];
    // MHz with four decimals: 148,512,500 Hz gives "148.5125" and 0 gives "0.0000".
    std::snprintf(buffer, sizeof buffer, "%3.4f", static_cast<double>(hz) / 1'000'000.0);
    return buffer;
}

std::string frequencyFromRegisters(DataProcess& dp, std::uint32_t nWord, std::uint32_t rWord,
                                   RegisterForm form) {
    return frequencyText(frequencyHzFromRegisters(dp, nWord, rWord, form));
}

std::string registerWordText(std::uint32_t word) {
    char buffer[16];
    // Keeps the low 24 bits and zero-pads: 0x1A2B becomes "001A2B".
    std::snprintf(buffer, sizeof buffer, "%06X", static_cast<unsigned>(word & kMaxWord));
    return buffer;
}

// Returns false only when the image was left unchanged; an entry reset to its band's channel still
// returns true after that channel's words are stored.
bool commitFrequency(DataProcess& dp) {
    ControlModel& c = dp.controls;
    const FrequencyBand* band = frequencyBandOf(dp.bandGroup, dp.subBand);

    // 1. An empty field takes the band's reset channel.
    if (c.text(kFrequencyField).empty()) {
        if (band == nullptr) {
            // No band, no channel to offer: refuse like an unsupported entry.
            refuseUnsupported(dp);
            return false;
        }
        if (band->bandGroup == 0) {
            dp.message(std::string(kFrequencyResetMessage) + band->resetText);
            c.setText(kFrequencyField, band->resetText);
        } else {
            c.setText(kFrequencyField, band->resetText);
            dp.message(std::string(kFrequencyResetMessage) + c.text(kFrequencyField));
        }
        dp.edit.frequencyReset = true;
    }
    const std::string text = c.text(kFrequencyField);

    // 2. Form check.
    if (std::count(text.begin(), text.end(), '.') >= 2) {
        dp.message("                    ** ERROR **\n(" + text +
                   ") is not a valid floating point value.");
        c.setText(kFrequencyField, dp.lastFrequencyText);
        dp.edit.focusRequest = kFrequencyField;
        dp.edit.frequencyReset = true;
        return false;
    }

    // 3-4. Parse and check the band; a text that does not convert counts as
    // outside every band.
    const auto parsed = parseFrequencyText(text);
    std::uint32_t f = parsed.value_or(0);
    // With a known band, an unparsable or out-of-range entry is replaced by the reset channel
    // rather than refused. Without a band, a parsed value goes on unchecked against any limits.
    // Example: "200" in the 143-152.9875 MHz band becomes 148,512,500 Hz.
    if (band != nullptr && (!parsed || f < band->lowHz || f > band->highHz)) {
        dp.message(std::string(kFrequencyResetMessage) + band->resetText);
        f = band->resetHz;
        dp.edit.frequencyReset = true;
    } else if (!parsed) {
        refuseUnsupported(dp);
        return false;
    }

    // 5-6. Raster and divider search.
    if (f % kRasterHz != 0) {
        refuseUnsupported(dp);
        return false;
    }
    // Stores the table's spacing in dp.synth before the search; searchDividers itself takes the
    // spacing from the table, not from this field.
    if (const auto step = searchStepFor(dp.bandGroup, dp.synth.pllType))
        dp.synth.spacingHz = step->spacingHz;
    const auto words = searchDividers(dp.synth, dp.bandGroup, f);
    if (!words) {
        refuseUnsupported(dp);
        return false;
    }

    // 7. Store the words and the search flags.
    dp.working.setBe24(fm::kRWord, words->rWord);
    dp.working.setBe24(fm::kNWord, words->nWord);
    dp.working.setField(fm::kSynthB, fm::kSynthBSearchFlags, words->searchFlags);
    c.setText(ctl::edtR, registerWordText(words->rWord));
    c.setText(ctl::edtN, registerWordText(words->nWord));

    // 8. Show what the synthesizer really produces.
    const std::string shown =
        frequencyFromRegisters(dp, words->nWord, words->rWord, RegisterForm::Rule);
    c.setText(kFrequencyField, shown);
    // Later refusals restore this text, so it holds the decoded value rather than the typed one.
    dp.lastFrequencyText = shown;
    // Focus is requested only when a reset replaced the entry; an entry accepted as typed leaves
    // the focus alone.
    if (dp.edit.frequencyReset)
        dp.edit.focusRequest = kFrequencyField;
    return true;
}

}  // namespace halvernp::inline codeplug
