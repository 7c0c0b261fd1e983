#pragma once

#include <string>

namespace halvernp::inline codeplug {

class DataProcess;

// Code n's address as its field shows it: the address word shifted right by
// three, in seven digits ("0000008").
std::string capcodeText(const DataProcess& dp, int code);

// Sets every control of the address page from the working image. Also brings
// the image into shape on the way: the PLL presets, the exact-match flag of
// the standard R word, the sub-band of a VHF or UHF image that has none yet,
// and the default address of a disabled code whose word is empty. Run it with
// the page-ready flag down so that the click handlers store nothing back.
void fillAddressPage(DataProcess& dp);

}  // namespace halvernp::inline codeplug
