/*
 * Makes a checked codeplug image the working codeplug and derives the state kept beside it.
 * takeInCodeplug copies the image and resets per-codeplug values. It handles the LED tick scale
 * and the version text according to the source, records band group and sub-band from the caller's
 * band byte, and derives the synthesizer configuration. Finally it enables Save and Program and
 * decodes the pages. versionTextOf falls back to kNoVersionText when a stamp has the wrong length
 * or a non-digit.
 */
#include "codeplug/take_in.h"

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/led_ticks.h"
#include "codeplug/pages.h"
#include "codeplug/synth.h"
#include "codeplug/text.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

std::string versionTextOf(std::string_view stamp) {
    // An empty or short stamp fails the length test before any digit check.
    if (stamp.size() != fm::kVersionTextLength || !allDigits(stamp))
        return fm::kNoVersionText;
    return std::string(stamp);
}

std::string versionTextOf(const CodeplugImage& image) {
    return versionTextOf(image.text(fm::kVersionText, fm::kVersionTextLength));
}

void takeInCodeplug(DataProcess& dp, const CodeplugImage& image, CodeplugSource source,
                    std::uint8_t bandByte) {
    const bool fromPager = source == CodeplugSource::Pager;
    // Taken from the incoming image, so for a File source the checked text can be written back
    // into the copy.
    const std::string version = versionTextOf(image);

    dp.working = image;
    dp.patchLevel = dp.lastSeenPatchLevel;
    dp.outOfRangeTimerEdited = false;
    dp.firmwareVersionAtRead = fromPager ? dp.firmwareVersion : 0;
    dp.ledTickScale = dp.working.bit(fm::kOptionFlags, fm::kOptionLedTickScale);
    if (fromPager) {
        adaptLedTickScale(dp);
        checkLedTimes(dp);
    } else {
        dp.working.setText(fm::kVersionText, version);
    }
    dp.bandGroup = fm::bandGroupOf(bandByte);
    dp.subBand = fm::subBandOf(bandByte);
    dp.bandGroupOfRecord = dp.bandGroup;
    dp.subBandOfRecord = dp.subBand;
    dp.versionTextOfRecord = version;
    // Reads the band byte of the copied image, not bandByte, and can rewrite A, B and the band
    // byte.
    deriveSynthesizerConfig(dp);

    if (fromPager)
        dp.status.setMainWindowEnabled(true);
    dp.status.enableSaveAndProgram();
    decodePages(dp);
    if (!fromPager)
        dp.status.showCodeplugVersion(version);
}

}  // namespace halvernp::inline codeplug
