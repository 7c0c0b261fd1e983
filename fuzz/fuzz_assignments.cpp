/*
 * Fuzz entry point that passes each input, as a byte span, to the assignments target.
 */
#include "entries/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    halvernp::fuzz::assignments({data, size});
    return 0;
}
