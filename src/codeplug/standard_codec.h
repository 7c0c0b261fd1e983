#pragma once

namespace halvernp::inline codeplug {

class DataProcess;

// Sets every control of the "Standard Option" page from the working image.
// Shows no message; its only writes to the image are the Standby Power LED
// words it repairs when they decode outside their range. The page's click
// handlers store nothing while it runs.
void fillStandardPage(DataProcess& dp);

// The Out of Range Timer in seconds as the page shows it: the stored value
// times 5 when it is held in 5-second units, the bare value otherwise.
int outOfRangeTimerSeconds(const DataProcess& dp);

}  // namespace halvernp::inline codeplug
