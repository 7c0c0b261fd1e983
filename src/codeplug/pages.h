#pragma once

namespace halvernp::inline codeplug {

class DataProcess;

// Fills both option pages from the working image, with the page-ready flags
// down while it does, as a read or a load does after taking a new codeplug.
void decodePages(DataProcess& dp);

}  // namespace halvernp::inline codeplug
