#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

namespace halvernp::inline codeplug {

// The row of the table `Table()` returns whose `name` is the given one (the
// first such row), or nullptr. The index is built the first time it is asked;
// the table must live for the whole run.
template <auto Table>
const auto* rowNamed(std::string_view name) {
    using Row = std::remove_cvref_t<decltype(Table().front())>;
    static const std::map<std::string, const Row*, std::less<>> index = [] {
        std::map<std::string, const Row*, std::less<>> out;
        for (const Row& row : Table())
            out.emplace(row.name, &row);
        return out;
    }();
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace halvernp::inline codeplug
