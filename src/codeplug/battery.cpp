/*
 * Converts battery threshold fields between their text and the image. commitBatteryThreshold
 * parses a field, falls back to 1.25 with a message on bad or out-of-range input, rewrites the
 * field and stores its bytes. refreshBatteryFields fills the four charger and low-battery fields
 * from the image and then commits each of them.
 */
#include "codeplug/battery.h"

#include <algorithm>

#include "codeplug/conversions.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/text.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

int parseBatteryText(std::string& text) {
    const std::size_t length = text.size();
    const std::size_t dot = text.find('.');
    std::string digits = text;
    if (dot != std::string::npos)
        digits.erase(dot, 1);
    // Only digits and one "." can describe a voltage; more than four characters
    // is beyond what the field holds.
    if (!allDigits(digits) || length > 4)
        return -1;
    // Whole volts: "1" is padded to "1.00" and gives 100, while "12" gives 1200, which the caller
    // rejects.
    if (dot == std::string::npos) {
        if (length == 1)
            text += ".00";
        return digitsValue(digits) * 100;
    }
    const std::string after = text.substr(dot + 1);
    // Cased by where the "." sits: ".5" gives 50, ".255" keeps two digits for 25, "1.2" is padded
    // to "1.20" for 120, and "12.5" gives 1250.
    switch (dot) {
        case 0:
            if (length == 1)
                return 0;
            if (length == 2)
                return digitsValue(after) * 10;
            return digitsValue(after.substr(0, 2));
        case 1:
            if (length == 2) {
                text += "00";
                return digitsValue(digits) * 100;
            }
            if (length == 3) {
                text += "0";
                return digitsValue(digits) * 10;
            }
            return digitsValue(digits);
        case 2:
            if (length == 3)
                return digitsValue(digits) * 100;
            return digitsValue(digits) * 10;
        default:  // the "." fourth
            return digitsValue(digits) * 100;
    }
}

void commitBatteryThreshold(DataProcess& dp, int k) {
    if (k < 1 || k > fm::kBatteryThresholds)
        return;
    const char* field = kBatteryFields[k - 1];
    std::string text = dp.controls.text(field);
    bool& error = dp.edit.batteryError[static_cast<std::size_t>(k - 1)];
    int v = 0;
    // Two or more dots are caught here. The parser's -1 for any other bad form falls to the range
    // check, since it is below 100.
    if (text.empty() || std::count(text.begin(), text.end(), '.') >= 2) {
        dp.message(kBatteryFormMessage);
        text = "1.25";
        v = 125;
        error = true;
    } else {
        v = parseBatteryText(text);
        if (v < 100 || v > 150) {
            dp.message(kBatteryRangeMessage);
            text = "1.25";
            v = 125;
            error = true;
        }
    }
    // Rewritten every time, so the field shows the padded or reset text. The error flag is raised
    // here but never cleared.
    dp.controls.setText(field, text);
    dp.working[fm::kBatteryCoarse + static_cast<std::size_t>(k - 1)] = batteryToCoarse(v);
    if (k >= 9)
        dp.working[fm::kBatteryFine + static_cast<std::size_t>(k - 9)] = batteryToFine(v);
}

void refreshBatteryFields(DataProcess& dp) {
    for (int k = 9; k <= 12; ++k) {
        const std::uint8_t coarse =
            dp.working[fm::kBatteryCoarse + static_cast<std::size_t>(k - 1)];
        const std::uint8_t fine = dp.working[fm::kBatteryFine + static_cast<std::size_t>(k - 9)];
        // When the fine byte is 0, the coarse byte supplies the value.
        dp.controls.setText(kBatteryFields[k - 1],
                            batteryText(fine != 0 ? fineToBattery(fine) : coarseToBattery(coarse)));
    }
    // Committing afterwards re-stores both bytes from the shown text and resets any value outside
    // 1.00 to 1.50.
    for (int k = 9; k <= 12; ++k)
        commitBatteryThreshold(dp, k);
}

}  // namespace halvernp::inline codeplug
