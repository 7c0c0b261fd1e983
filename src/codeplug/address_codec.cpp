/*
 * Fills every control of the address page from the working image and also writes a few fields back
 * into that image. fillAddressPage runs its steps in a fixed order: PLL presets, serial number,
 * the R and N words with the frequency they give, the standard-R flag, sub-band derivation, the
 * option rows, and then each code through fillCode. The image, the control model and the synth
 * settings all live in the shared DataProcess. capcodeText turns a code's stored address word back
 * into its seven-digit text.
 */
#include "codeplug/address_codec.h"

#include <algorithm>
#include <cstdint>

#include "codeplug/address_rules.h"
#include "codeplug/alert_rules.h"
#include "codeplug/control_names.h"
#include "codeplug/control_rows.h"
#include "codeplug/conversions.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/frequency.h"
#include "codeplug/synth.h"
#include "codeplug/text.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

// A VHF or UHF image without a sub-band gets the one its frequency lies in.
// k: the sub-band bits the image had (-1 any); h: the injection side (-1 any).
struct SubBandRow {
    int bandGroup;
    std::int64_t lowHz;
    std::int64_t highHz;  // exclusive unless highInclusive
    bool highInclusive;
    int k;
    int h;
    int subBand;
};
// Rows are tried in order and the first match wins. At 152–153 MHz two VHF rows overlap and the
// old sub-band bits k choose between them. In 137–143 MHz the injection side chooses: h=1 gives 6
// and h=0 gives 7. UHF 455 MHz gives 4, and exactly 470 MHz still gives 5 because that row is
// inclusive.
constexpr SubBandRow kSubBandRows[] = {
    {1, 143'000'000, 153'000'000, false, 1, -1, 1}, {1, 152'000'000, 164'000'000, false, 2, -1, 2},
    {1, 163'000'000, 174'000'000, true, 3, -1, 3},  {1, 137'000'000, 143'000'000, false, -1, 1, 6},
    {1, 137'000'000, 143'000'000, false, -1, 0, 7}, {2, 450'000'000, 460'000'000, false, -1, -1, 4},
    {2, 460'000'000, 470'000'000, true, -1, -1, 5},
};

// A stored address word of all zeros or all ones counts as holding no address.
constexpr std::uint32_t kEmptyWord = 0x000000;
constexpr std::uint32_t kErasedWord = 0xFFFFFF;

void deriveSubBand(DataProcess& dp, std::int64_t f) {
    if (dp.subBand != 0 || (dp.bandGroup != 1 && dp.bandGroup != 2))
        return;
    CodeplugImage& img = dp.working;
    // k is read before the bits are cleared on the next line, so the table can still match on the
    // sub-band the image had.
    const int k = fm::subBandOf(img[fm::kBandByte]);
    // Clearing first means a frequency that matches no row leaves the image with sub-band bits 0
    // and dp.subBand unchanged.
    img.setField(fm::kBandByte, fm::kBandSubBandMask, 0);
    for (const SubBandRow& row : kSubBandRows) {
        const bool inRange =
            f >= row.lowHz && (row.highInclusive ? f <= row.highHz : f < row.highHz);
        if (row.bandGroup != dp.bandGroup || !inRange || (row.k >= 0 && row.k != k) ||
            (row.h >= 0 && row.h != dp.synth.injection))
            continue;
        dp.subBand = row.subBand;
        dp.synth.subBand = row.subBand;
        // The sub-band sits three bits up in the band byte, so sub-band 5 is written as 0x28 under
        // the mask.
        img.setField(fm::kBandByte, fm::kBandSubBandMask,
                     static_cast<std::uint8_t>(row.subBand << 3));
        return;
    }
}

// The standard R word divides the reference down to the channel spacing; an
// image that holds it is marked as an exact match.
void markStandardRWord(DataProcess& dp) {
    const SynthConfig& s = dp.synth;
    // bandGroup indexes the three-entry multiplier array, so a group outside 0–2 is skipped. A
    // zero spacing would divide by zero.
    if (s.spacingHz <= 0 || dp.bandGroup < 0 || dp.bandGroup > 2)
        return;
    const std::int64_t s0 =
        s.crystalHz * s.multiplier[static_cast<std::size_t>(dp.bandGroup)] / s.spacingHz;
    // Worked example: if s0 comes to 1000, the standard word is 1000*64+0x11 = 64017. A match only
    // ever sets the flag and never clears it.
    if (dp.working.be24(fm::kRWord) == static_cast<std::uint32_t>(s0 * 64 + 0x11))
        dp.working.setBits(fm::kSynthB, fm::kSynthBStandardR, true);
}

// Shows code n's row. An enabled code gets its box ticked, its row opened and its stored address
// shown. A disabled code gets its row closed and its texts cleared. After either branch, time,
// cadence and repeat are reloaded from code n's alert record, and the duration label is recomputed
// over 8 cadence steps.
void fillCode(DataProcess& dp, int n) {
    ControlModel& c = dp.controls;
    CodeplugImage& img = dp.working;
    const CodeControls& cc = codeControls(n);
    const std::string ns = std::to_string(n);

    const ControlRow& enableBox = *controlRow(cc.enableBox);
    const bool disabled = img.bit(enableBox.offset, enableBox.mask);
    if (!disabled) {
        c.setChecked(cc.enableBox, true);
        // The step field opens only while auto-stepping is on.
        c.setEnabled(cc.stepEdit, c.checked(ctl::chkAutoIncrementorDecrement));
        for (const std::string& name : cc.row)
            c.setEnabled(name, true);
        c.setText(cc.edit, capcodeText(dp, n));
    } else {
        c.setEnabled(cc.stepEdit, false);
        c.setChecked(cc.enableBox, false);
        for (const std::string& name : cc.row)
            c.setEnabled(name, false);
        for (const std::string& name :
             {ctl::lblAlerttime + ns, cc.edit, ctl::edtTime + ns, ctl::edtRepeatcount + ns})
            c.setText(name, "");
        const std::uint32_t word = img.be24(fm::addressWord(n));
        if (word == kEmptyWord || word == kErasedWord) {
            // The default address is 7+n, so code 1 gets 8 and code 6 gets 13, all above the
            // lowest legal address. It is stored shifted left by three, so 8 becomes 64.
            const std::int64_t address = 7 + n;
            c.setText(cc.edit, addressText(address));
            img.setBe24(fm::addressWord(n), static_cast<std::uint32_t>(address << 3));
        } else {
            c.setText(cc.edit, capcodeText(dp, n));
        }
    }

    const fm::Offset record = fm::codeRecord(n);
    // The image holds time minus one, so a stored 0 shows as 1. The repeat count is shown exactly
    // as stored.
    c.setText(ctl::edtTime + ns, std::to_string(img[record + fm::record::kTime] + 1));
    c.setText(ctl::edtCadence + ns, cadenceToText(img[record + fm::record::kCadence]));
    c.setText(ctl::edtRepeatcount + ns, std::to_string(img[record + fm::record::kRepeat]));
    showAlertDuration(dp, n, 8);
}

}  // namespace

std::string capcodeText(const DataProcess& dp, int code) {
    // An out-of-range code is clamped, so code 0 shows code 1's address. A word of 64 shows as
    // "0000008".
    return addressText(dp.working.be24(fm::addressWord(std::clamp(code, 1, kCodeCount))) >> 3);
}

void fillAddressPage(DataProcess& dp) {
    ControlModel& c = dp.controls;
    CodeplugImage& img = dp.working;

    // 1. The presets of the PLL IC type.
    const std::uint8_t band = img[fm::kBandByte];
    // The presets come first because the register words and the frequency read afterwards depend
    // on them.
    applyPllPresets(img, fm::bandGroupOf(band), fm::subBandOf(band));

    // 2. Serial number, up to its terminating zero.
    std::string serial;
    // A serial that fills the whole field without a terminating zero stops at kSerialNumberLength
    // characters.
    for (std::size_t i = 0; i < fm::kSerialNumberLength; ++i) {
        const std::uint8_t ch = img[fm::kSerialNumber + i];
        if (ch == 0)
            break;
        serial.push_back(static_cast<char>(ch));
    }
    c.setText(ctl::edtSerialNumber, imageTextToDisplay(serial));

    // 3-5. Synthesizer words and the frequency they give.
    const std::uint32_t rWord = img.be24(fm::kRWord);
    const std::uint32_t nWord = img.be24(fm::kNWord);
    c.setText(ctl::edtR, registerWordText(rWord));
    c.setText(ctl::edtN, registerWordText(nWord));
    markStandardRWord(dp);
    // This comes after markStandardRWord and before deriveSubBand, because the sub-band lookup
    // needs this frequency and the synth's injection side.
    const std::int64_t f = frequencyHzFromRegisters(dp, nWord, rWord, RegisterForm::Page);
    c.setText(ctl::edtFrequency, frequencyText(f));

    // 6. Sub-band of an image that has none.
    deriveSubBand(dp, f);

    // 7-9. Baud rate, band option, LED flash stay on, and the codes' alert
    // boxes.
    decodeControlRows(dp, OptionPage::Address);
    // This reads chkLEDFlashforever, so it must follow decodeControlRows, which sets that box from
    // the image.
    dp.setRepeatEnabled = !c.checked(ctl::chkLEDFlashforever);

    // 10. The six codes.
    for (int n = 1; n <= kCodeCount; ++n)
        fillCode(dp, n);
}

}  // namespace halvernp::inline codeplug
