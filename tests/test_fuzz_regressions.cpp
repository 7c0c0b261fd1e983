#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "entries/fuzz_entries.h"

namespace halvernp {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The inputs of a folder, in name order; none when it does not exist.
std::vector<fs::path> inputsIn(const fs::path& folder) {
    std::vector<fs::path> out;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

class FuzzInputs : public ::testing::TestWithParam<fuzz::Target> {};

// Each input a fuzzer once found a fault with, and each seed, goes through the
// fuzz target's own entry: a fault that came back aborts with the sanitizer's
// report or the broken property.
TEST_P(FuzzInputs, RunCleanly) {
    const fuzz::Target target = GetParam();
    const std::string name(target.name);
    std::vector<fs::path> inputs = inputsIn(fs::path(HALVERNP_FUZZ_CORPUS) / name);
    ASSERT_FALSE(inputs.empty()) << "no seed corpus for " << name;
    for (const fs::path& found : inputsIn(fs::path(HALVERNP_TEST_DATA) / "fuzz-regressions" / name))
        inputs.push_back(found);
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::vector<std::uint8_t> bytes = bytesOf(input);
        target.run(bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(FuzzRegressions, FuzzInputs,
                         ::testing::ValuesIn(fuzz::targets().begin(), fuzz::targets().end()),
                         [](const auto& target) { return std::string(target.param.name); });

}  // namespace
}  // namespace halvernp
