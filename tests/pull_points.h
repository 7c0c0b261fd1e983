#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "codeplug/fieldmap.h"
#include "codeplug/outcome.h"
#include "link/transactions.h"
#include "link_fixture.h"

namespace halvernp::test {

// Where in a transaction the cable is pulled: once the host has sent
// `intoExchange` bytes of the first exchange of that command (at that block
// address), and `laterMs` after that; and how the transaction then ends.
struct PullPoint {
    const char* name;
    sim::Command command;
    std::optional<std::uint16_t> address;
    std::size_t intoExchange;
    int laterMs;
    Outcome outcome;
    TransactionReason reason;
    const char* message;
};

// The bytes the host sends in one exchange.
inline std::size_t hostBytesOf(const sim::ExchangeRecord& x) {
    constexpr std::size_t kHeader = 5, kChecksum = 2;
    switch (x.command) {
        case sim::Command::Read:
            return kHeader;
        case sim::Command::Write:
            return kHeader + x.count + kChecksum;
        default:
            return x.text.size();
    }
}

// How many bytes the host sends before the pull point, counted on a dry run
// of the same transaction in fake time.
inline std::size_t hostBytesBefore(const PullPoint& point,
                                   TransactionResult (*transaction)(IOProcess&)) {
    LinkFixture f;
    f.dp.working.setText(fieldmap::kSerialNumber, "QKAPABA123");
    EXPECT_TRUE(transaction(*f.link).ok());
    std::size_t sent = 0;
    for (const sim::ExchangeRecord& x : f.pager->exchanges()) {
        if (x.command == point.command && (!point.address || x.address == *point.address))
            return sent + point.intoExchange;
        sent += hostBytesOf(x);
    }
    ADD_FAILURE() << "no such exchange";
    return sent;
}

// The bytes a production run sends up to a hundred bytes into block A of a
// pager's write: the identification that found the pager (four bytes) and
// Program Pager up to that point.
inline std::size_t hostBytesIntoBlockAOfAProductionWrite() {
    const PullPoint blockA{"block A write",
                           sim::Command::Write,
                           std::uint16_t{0x000},
                           100,
                           0,
                           Outcome::Succeeded,
                           TransactionReason::None,
                           ""};
    return 4 + hostBytesBefore(blockA, &programPager);
}

}  // namespace halvernp::test
