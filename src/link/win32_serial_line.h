#pragma once

#include <windows.h>

#include <string>

#include "link/byteport.h"

namespace halvernp::inline link {

// Writes the line settings into a DCB the driver reported: baud rate,
// parity, byte size, stop bits, DTR and RTS enabled. Every other field
// (flow control, special characters, limits) stays as it was.
void applyLineSettings(DCB& dcb, const LineSettings& settings);

// The system's text for an error code, without the final full stop.
std::string win32ErrorText(DWORD error);

}  // namespace halvernp::inline link
