#pragma once

#include <string>
#include "codeplug/control_names.h"

namespace halvernp::inline codeplug {

class DataProcess;

// The twelve battery threshold fields, threshold k = 1 to 12 in this order.
inline constexpr const char* kBatteryFields[12] = {ctl::edtUp1,
                                                   ctl::edtDown1,
                                                   ctl::edtUp2,
                                                   ctl::edtDown2,
                                                   ctl::edtUp3,
                                                   ctl::edtDown3,
                                                   ctl::edtUp4,
                                                   ctl::edtDown4,
                                                   ctl::edtChargeroff,
                                                   ctl::edtRecharg,
                                                   ctl::edtLowBatteryRecovery,
                                                   ctl::edtLowBatteryWarning};

inline constexpr const char* kBatteryFormMessage =
    "*** Invalid value ***\nValue was out of range!\nIt will be reset to 1.25";
inline constexpr const char* kBatteryRangeMessage =
    "*** Invalid value ***\nValue was out of range!\nIt willbe reset to 1.25";

// Reads a battery text as hundredths of a volt, by the position of its ".".
// Returns -1 for a form no case covers; pads the text as the field shows it.
int parseBatteryText(std::string& text);

// Validates, stores and rewrites threshold k (1 to 12); raises its error flag
// when the value was replaced.
void commitBatteryThreshold(DataProcess& dp, int k);

// Rewrites the four charger and low-battery fields from the image and commits
// each of them.
void refreshBatteryFields(DataProcess& dp);

}  // namespace halvernp::inline codeplug
