#pragma once

// The steps Read Pager and Program Pager share: the boxes they show, reading
// an area of the pager's EEPROM, the FAT and the patch level it leads to, and
// how both open the port and identify the pager. Each transaction is a table
// of steps that runSteps walks in order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "codeplug/fieldmap.h"
#include "link/ioprocess.h"
#include "link/transactions.h"

namespace halvernp::inline link::transaction_steps {

// The pause between two steps of a transaction.
inline constexpr std::uint32_t kStepPauseMs = 100;

inline TransactionResult succeeded() {
    return TransactionResult::success();
}

// --- messages -----------------------------------------------------------------

void errorBox(DataProcess& dp, const char* text);
void warningBox(DataProcess& dp, const char* text);
void informationBox(DataProcess& dp, const char* text);

// A gate that stops the transaction with a plain message.
TransactionResult refuse(DataProcess& dp, const std::string& text, TransactionReason reason);

// The texts that tell the two transactions apart in the steps they share.
struct Wording {
    const char* readFail;
    const char* laterVersion;
};
inline constexpr Wording kReadWording{linkmsg::kReadingFail, linkmsg::kLaterVersionRead};
inline constexpr Wording kProgramWording{linkmsg::kProgrammingFail, linkmsg::kLaterVersionProgram};

// --- reading areas ----------------------------------------------------------------

// One block read of an area into rxBuffer; a failure shows failText in an
// error box, with the gauge back at 0 when asked.
TransactionResult readArea(IOProcess& io, fieldmap::Area area, ProgressMode mode,
                           const char* failText, bool gaugeToZero = false);

// The reads of the gates between the steps: 100 ms, then the area.
TransactionResult readAfterPause(IOProcess& io, fieldmap::Area area, const char* failText);

// The pager ID is a byte and its one's complement.
bool pagerIdValid(const std::uint8_t* id);

// The bytes begin with the "PATCH" signature.
bool isSignature(const std::uint8_t* bytes);

// --- the FAT and the patch level -----------------------------------------------

struct Fat {
    std::array<std::uint8_t, fieldmap::kFatSize> bytes{};
    std::size_t start = 0;
    std::size_t length = 0;

    fieldmap::Area block() const { return {start, length}; }
};

Fat fatFrom(const std::uint8_t* bytes);
bool fatChecksumOk(const std::uint8_t* bytes);

// Reads the patch level, the third byte from the end of the block the FAT
// names (its address taken modulo 16 bits).
TransactionResult readPatchLevel(IOProcess& io, const Fat& fat, const char* failText,
                                 std::uint8_t& level);

// Refuses a patch level later than the pager's firmware allows.
TransactionResult patchLevelGate(DataProcess& dp, std::uint8_t level, const char* laterText);

// --- opening and identification ---------------------------------------------------

// Runs after each successful identification; may end the transaction.
using AfterIdentified = std::function<TransactionResult()>;

// How both transactions begin: a freshly opened port, the pager identified,
// its version stamp read and a pager stamped by a later program refused.
TransactionResult openAndIdentify(IOProcess& io, const Wording& wording,
                                  const AfterIdentified& afterIdentified);

// Runs the steps in order until one does not succeed.
template <typename State, typename Steps>
TransactionResult runSteps(IOProcess& io, State& state, const Steps& steps) {
    for (const auto step : steps)
        if (const TransactionResult r = step(io, state); !r.ok())
            return r;
    return succeeded();
}

}  // namespace halvernp::inline link::transaction_steps
