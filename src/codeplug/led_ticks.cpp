/*
 * Keeps the two Standby Power LED words of the working image on the tick scale the firmware
 * counts. adaptLedTickScale compares dp.ledTickScale with the firmware and, when they differ, has
 * convertLedTicks rescale the words through tenths of a second, then records the new scale in the
 * flag and the option byte. checkLedTimes reads the words on dp.ledTickScale, so its range test is
 * meaningful once that flag matches the words.
 */
#include "codeplug/led_ticks.h"

#include <algorithm>

#include "codeplug/alert_rules.h"
#include "codeplug/conversions.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/firmware.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {
constexpr std::uint32_t kFastTicksPerSecond = 128;
constexpr std::uint32_t kSlowTicksPerSecond = 4092;
}  // namespace

void convertLedTicks(DataProcess& dp) {
    const bool toFast = dp.firmwareVersion >= firmware::kFastLedTicks;
    // The longest time, in tenths, that a word of the target scale holds.
    const int longest =
        static_cast<int>(0xFFFFu * 10 / (toFast ? kFastTicksPerSecond : kSlowTicksPerSecond));
    for (int which : {kStandbyLedOn, kStandbyLedOff}) {
        const std::size_t offset = standbyLedField(which).offset;
        // The stored words hold the other scale, hence !toFast. The clamp keeps the rescaled count
        // within 16 bits: to the fast scale, 0xFFFF*10/128 gives 5119 tenths, and to the slow
        // scale, 0xFFFF*10/4092 gives 160.
        const int tenths = ledTicksToTenths(dp.working.be16(offset), !toFast);
        dp.working.setBe16(offset, ledTenthsToTicks(std::min(tenths, longest), toFast));
    }
}

void checkLedTimes(DataProcess& dp) {
    for (int which : {kStandbyLedOn, kStandbyLedOff}) {
        const StandbyLedField& led = standbyLedField(which);
        const int tenths = ledTicksToTenths(dp.working.be16(led.offset), dp.ledTickScale);
        if (tenths < led.min || tenths > led.max)
            dp.working.setBe16(led.offset,
                               dp.ledTickScale ? led.defaultWordFast : led.defaultWordSlow);
    }
}

void adaptLedTickScale(DataProcess& dp) {
    const bool fast = dp.firmwareVersion >= firmware::kFastLedTicks;
    if (dp.ledTickScale != fast)
        convertLedTicks(dp);
    // The flag is updated whether or not a conversion ran, so a second call with the same firmware
    // converts nothing.
    dp.ledTickScale = fast;
    dp.working.setBits(fm::kOptionFlags, fm::kOptionLedTickScale, fast);
}

}  // namespace halvernp::inline codeplug
