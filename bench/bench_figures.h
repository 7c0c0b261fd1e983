#pragma once

// What the benchmarks share: the median and worst of repeated figures, the
// process's peak memory, and the FIGURE lines scripts/bench.sh gathers into
// its table:
//
//     FIGURE<TAB>what was measured<TAB>value<TAB>goal<TAB>met|not met|-

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace halvernp::bench {

struct Spread {
    double median = 0;
    double worst = 0;  // the largest
};

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.back()};
}

inline std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// met: nothing for a figure without a goal.
inline void figure(const std::string& what, const std::string& value, const std::string& goal,
                   std::optional<bool> met) {
    std::printf("FIGURE\t%s\t%s\t%s\t%s\n", what.c_str(), value.c_str(), goal.c_str(),
                !met   ? "-"
                : *met ? "met"
                       : "not met");
    std::fflush(stdout);
}

// The peak resident memory of this process so far (VmHWM), in kB; 0 when the
// system does not say.
inline long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace halvernp::bench
