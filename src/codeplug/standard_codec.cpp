/*
 * Fills the controls of the Standard Option page from the working image held by DataProcess.
 * fillStandardPage first clears standardPageReady through a scoped guard. It then decodes the
 * check-box rows and writes as text the battery thresholds, the Out of Range timer, two alert
 * records, the two Standby Power LED fields and the beep frequency. The guard's destructor puts
 * the flag back even if a step throws. fillStandbyLed writes to the image: it replaces an LED word
 * that decodes out of range with a preset default.
 */
#include "codeplug/standard_codec.h"

#include <cstdint>
#include <string>

#include "codeplug/alert_rules.h"
#include "codeplug/battery.h"
#include "codeplug/control_names.h"
#include "codeplug/control_rows.h"
#include "codeplug/conversions.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

// The fields of an alert record beside its flag boxes.
struct AlertFields {
    // Base offset of the alert record; the time, cadence and repeat bytes are read at fixed
    // offsets from it.
    fm::Offset record;
    // Names of the controls that receive the decoded time, cadence and repeat count.
    const char* time;
    const char* cadence;
    const char* repeat;
    // Passed to showAlertDuration to pick which alert's duration is shown.
    int alertId;
};

void fillAlert(DataProcess& dp, const AlertFields& a) {
    // The time byte is stored zero-based and shown one-based: a stored 4 shows as 5.
    dp.controls.setText(a.time, std::to_string(dp.working.byte(a.record + fm::record::kTime) + 1));
    dp.controls.setText(a.cadence, cadenceToText(dp.working.byte(a.record + fm::record::kCadence)));
    dp.controls.setText(a.repeat, std::to_string(dp.working.byte(a.record + fm::record::kRepeat)));
    showAlertDuration(dp, a.alertId, 8);
}

void fillBattery(DataProcess& dp) {
    // The first pass shows every threshold from its coarse byte; k counts from 1 while
    // kBatteryFields is indexed from 0.
    for (int k = 1; k <= fm::kBatteryThresholds; ++k)
        dp.controls.setText(kBatteryFields[k - 1],
                            batteryText(coarseToBattery(dp.working.byte(
                                fm::kBatteryCoarse + static_cast<std::size_t>(k - 1)))));
    // A fine value, where there is one, is the more precise of the two.
    for (int k = 9; k <= fm::kBatteryThresholds; ++k) {
        // Fine bytes begin at threshold 9, so threshold k reads fine byte k-9: threshold 9 reads
        // kBatteryFine + 0.
        const std::uint8_t fine =
            dp.working.byte(fm::kBatteryFine + static_cast<std::size_t>(k - 9));
        // A zero fine byte counts as absent, so the coarse text set in the first pass stays.
        if (fine != 0)
            dp.controls.setText(kBatteryFields[k - 1], batteryText(fineToBattery(fine)));
    }
}

void fillStandbyLed(DataProcess& dp, int which) {
    const StandbyLedField& led = standbyLedField(which);
    // The stored big-endian word is in ticks whose length depends on ledTickScale, and it is
    // converted to tenths for display.
    int tenths = ledTicksToTenths(dp.working.be16(led.offset), dp.ledTickScale);
    // An out-of-range value is shown as the default. The image word is overwritten with the fast
    // or slow default word, chosen by ledTickScale.
    if (tenths < led.min || tenths > led.max) {
        tenths = led.defaultTenths;
        dp.working.setBe16(led.offset, dp.ledTickScale ? led.defaultWordFast : led.defaultWordSlow);
    }
    dp.controls.setText(led.field, std::to_string(tenths));
}

// Keeps the page's click handlers from storing what the fill sets, whoever
// calls the fill, and puts the flag back as it was.
class StandardPageFill {
  public:
    // Saves the current flag and clears it, so handlers fired by the setText calls see the page as
    // not ready.
    explicit StandardPageFill(DataProcess& dp) : dp_(dp), ready_(dp.standardPageReady) {
        dp_.standardPageReady = false;
    }
    // Restores the saved value rather than setting true, so a nested fill, or a fill on a page not
    // yet ready, leaves the flag as it found it.
    ~StandardPageFill() { dp_.standardPageReady = ready_; }
    // Copying is deleted so that exactly one destructor restores the flag.
    StandardPageFill(const StandardPageFill&) = delete;
    StandardPageFill& operator=(const StandardPageFill&) = delete;

  private:
    DataProcess& dp_;
    bool ready_;
};

}  // namespace

int outOfRangeTimerSeconds(const DataProcess& dp) {
    // Only the masked bits of the byte hold the count.
    const int stored = dp.working.byte(fm::kOutOfRangeTimer) & fm::kOutOfRangeTimerMask;
    // The count is in 5-second units for patch level 3 or 7 and up, once the field has been
    // edited, or when the option flag is set; a stored 12 then shows as 60.
    const bool inFiveSeconds = dp.patchLevel >= 7 || dp.patchLevel == 3 ||
                               dp.outOfRangeTimerEdited ||
                               dp.working.bit(fm::kOptionFlags, fm::kOptionTimerIn5s);
    return inFiveSeconds ? stored * 5 : stored;
}

void fillStandardPage(DataProcess& dp) {
    // Lives to the end of the function, so the flag is restored only after the last control is
    // set.
    const StandardPageFill fill(dp);

    // The check boxes, and the Out of Range alert they open or close.
    decodeControlRows(dp, OptionPage::Standard);

    fillBattery(dp);

    dp.controls.setText(ctl::edtOutofRangeTimer, std::to_string(outOfRangeTimerSeconds(dp)));
    fillAlert(dp, {fm::kOutOfRangeAlert, "edtOutofRangeTime", "edtOutofRangeCadence",
                   "edtOutofRangeRepeatcnt", alert::kOutOfRange});
    fillAlert(dp, {fm::kPowerOnAlert, "edtPowerAlertTime", "edtPowerAlertCadence",
                   "edtPowerAlertRepeatcnt", alert::kPowerOn});

    fillStandbyLed(dp, kStandbyLedOn);
    fillStandbyLed(dp, kStandbyLedOff);

    // The stored divider code is converted to Hz for display.
    dp.controls.setText(ctl::edtBEEPFrequency,
                        std::to_string(beepCodeToHz(dp.working.byte(fm::kBeepDivider))));
}

}  // namespace halvernp::inline codeplug
