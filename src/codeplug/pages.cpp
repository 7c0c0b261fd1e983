#include "codeplug/pages.h"

#include "codeplug/address_codec.h"
#include "codeplug/dataprocess.h"
#include "codeplug/standard_codec.h"

namespace halvernp::inline codeplug {

void decodePages(DataProcess& dp) {
    // The fills set check boxes and radio groups, which fires their click
    // handlers; with the ready flags down the guarded ones store nothing back.
    dp.addressPageReady = false;
    dp.standardPageReady = false;
    fillAddressPage(dp);
    fillStandardPage(dp);
    dp.addressPageReady = true;
    dp.standardPageReady = true;
}

}  // namespace halvernp::inline codeplug
