#include "codeplug/pages.h"

#include "codeplug/dataprocess.h"

namespace halvernp {

void decodePages(DataProcess& dp) {
    dp.addressPageReady = false;
    dp.standardPageReady = false;
    // The address and standard page decodes join here.
    dp.addressPageReady = true;
    dp.standardPageReady = true;
}

}  // namespace halvernp
