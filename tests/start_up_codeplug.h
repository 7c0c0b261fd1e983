#pragma once

#include <string>

#include "codeplug/dataprocess.h"
#include "files/codeplug_file.h"
#include "test_support.h"

namespace halvernp::test {

// The start-up codeplug as a file.
inline std::string startUpCodeplugText() {
    RecordingIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    const auto text = formatCodeplugFile(dp);
    return text ? *text : std::string();
}

}  // namespace halvernp::test
