#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvernp::inline codeplug {

class CodeplugImage;
class DataProcess;

// Where a codeplug that becomes the working codeplug comes from.
enum class CodeplugSource {
    // Read Pager: the Standby Power LED words are brought to the scale of the
    // pager's firmware and checked, firmwareVersionAtRead is the pager's
    // firmware, and the main window, disabled by the transaction, is enabled
    // again. The caller shows the version label with its own message first.
    Pager,
    // Load Codeplug: the LED words stay as the file has them,
    // firmwareVersionAtRead is 0, and the file's version text (or "000000")
    // is written into the image and shown in the version label last.
    File,
};

// The version text of a codeplug: the six characters when all are digits,
// otherwise "000000".
std::string versionTextOf(std::string_view stamp);
std::string versionTextOf(const CodeplugImage& image);

// Makes image the working codeplug once every check has passed: the values
// kept beside it (patch level from lastSeenPatchLevel, the Out of Range
// Timer unit flag cleared, LED tick scale, band group and sub-band of record
// from bandByte, the version text of record), the synthesizer configuration,
// Save and Program enabled, and both option pages filled from it.
void takeInCodeplug(DataProcess& dp, const CodeplugImage& image, CodeplugSource source,
                    std::uint8_t bandByte);

}  // namespace halvernp::inline codeplug
