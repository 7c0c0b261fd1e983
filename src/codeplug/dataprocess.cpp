/*
 * Sets up DataProcess and initialises its working image from the default image, recording the band
 * group, sub-band, LED tick scale and version stamp kept beside it.
 */
#include "codeplug/dataprocess.h"

#include "codeplug/fieldmap.h"
#include "codeplug/synth.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

// Members are initialised in declaration order, so controls already exists when status is built
// from it. defaults refers to the static default data, which outlives this object.
DataProcess::DataProcess(UserIO& userIo)
    : io(userIo), status(controls, userIo), defaults(buildDefaultImage()) {}

void initialiseWorkingImage(DataProcess& dp) {
    dp.working = dp.defaults.image;
    const std::uint8_t band = dp.working[fm::kBandByte];
    dp.bandGroup = fm::bandGroupOf(band);
    dp.subBand = fm::subBandOf(band);
    dp.bandGroupOfRecord = dp.bandGroup;
    dp.subBandOfRecord = dp.subBand;
    dp.ledTickScale = dp.working.bit(fm::kOptionFlags, fm::kOptionLedTickScale);
    // Runs after bandGroup and subBand have been set from the band byte.
    deriveSynthesizerConfig(dp);
    dp.working.setText(fm::kVersionText, kProgramVersionText);
    dp.versionTextOfRecord = kProgramVersionText;
    dp.status.showCodeplugVersion(kProgramVersionText);
}

}  // namespace halvernp::inline codeplug
