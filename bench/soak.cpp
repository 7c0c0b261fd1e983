// A long run: Read Pager and Program Pager taking turns against the virtual
// pager in the same session, one transaction in ten spoiled by a fault of the
// pager in one of its exchanges, chosen at random with a fixed seed. Every
// spoiled transaction must fail with a message, every other one succeed, and
// the process must not grow: its resident memory after the run is compared
// with the memory after the first hundred transactions.
//
//     bench_soak [transactions]      (default 1000)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "link/clock.h"
#include "link/transactions.h"
#include "session/session.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"

namespace {

using namespace halvernp;
using sim::Command;
using sim::Fault;

constexpr int kFaultEvery = 10;
constexpr int kWarmUp = 100;
constexpr long kAllowedGrowthBytes = 1024 * 1024;
constexpr unsigned kSeed = 20261213;

// Resident memory of this process from /proc/self/statm.
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double kib(long bytes) {
    return static_cast<double>(bytes) / 1024.0;
}

// The technician: Cancel at the protocol-error box, the default elsewhere;
// counts what the session showed.
class CountingIO : public UserIO {
  public:
    Answer show(const Message& message) override {
        ++shown;
        last = message.text;
        return message.buttons == Buttons::RetryCancel ? Answer::Cancel : message.defaultAnswer;
    }
    int shown = 0;
    std::string last;
};

// The faults that spoil an exchange of each kind for good. The reset is left
// out: the program sends it again when it goes wrong, as the pager wants.
std::vector<Fault> faultsFor(Command command) {
    switch (command) {
        case Command::Identify:
        case Command::Read:
            return {Fault::NoReply, Fault::Nak, Fault::BadChecksum, Fault::Garbage,
                    Fault::ShortReply};
        case Command::Write:
            return {Fault::NoReply, Fault::Nak, Fault::BadChecksum, Fault::Garbage,
                    Fault::NoCompletion};
        default:
            return {};
    }
}

struct Tally {
    int run = 0;
    int reads = 0, programs = 0;
    int faulted = 0, faultedFailedWithMessage = 0;
    int clean = 0, cleanSucceeded = 0;
};

class Soak {
  public:
    Soak() : port_(pager_, clock_), session_(io_) {
        session_.setBackupsDirectory({});  // a thousand reads would fill the folder
        // and five hundred programs the user's programming log
        session_.setProgrammingLogPath({});
        session_.attachPort(PortChoice{1, "COM1", "COM1"}, port_, clock_,
                            PortOpening::ByTransaction);
    }

    // The exchanges of one clean read and one clean program, in order.
    bool learnExchanges() {
        readExchanges_ = cleanRun(&Session::readPager);
        programExchanges_ = cleanRun(&Session::programPager);
        return !readExchanges_.empty() && !programExchanges_.empty();
    }

    void transaction(int n, bool spoil, std::mt19937& random, Tally& tally) {
        const bool read = n % 2 == 0;
        const auto& exchanges = read ? readExchanges_ : programExchanges_;
        if (spoil) {
            std::vector<std::size_t> targets;
            for (std::size_t k = 0; k < exchanges.size(); ++k)
                if (!faultsFor(exchanges[k]).empty())
                    targets.push_back(k);
            const std::size_t k = targets[random() % targets.size()];
            const std::vector<Fault> faults = faultsFor(exchanges[k]);
            pager_.addFault(sim::FaultRule(faults[random() % faults.size()])
                                .atExchange(nextExchange_ + static_cast<int>(k)));
        }
        io_.shown = 0;
        const TransactionResult result = read ? session_.readPager() : session_.programPager();
        const bool succeeded =
            result.ok() && io_.shown == 1 &&
            io_.last == (read ? linkmsg::kCodeplugRead : linkmsg::kCodeplugProgrammed);
        ++tally.run;
        ++(read ? tally.reads : tally.programs);
        if (spoil) {
            ++tally.faulted;
            if (!result.ok() && io_.shown > 0)
                ++tally.faultedFailedWithMessage;
        } else {
            ++tally.clean;
            if (succeeded)
                ++tally.cleanSucceeded;
        }
        endTransaction();
    }

  private:
    std::vector<Command> cleanRun(TransactionResult (Session::*command)()) {
        const bool ok = (session_.*command)().ok();
        std::vector<Command> commands;
        for (const sim::ExchangeRecord& x : pager_.exchanges())
            commands.push_back(x.command);
        endTransaction();
        return ok ? commands : std::vector<Command>{};
    }

    // The pager's and the clock's logs are the simulator's, not the
    // program's: they are emptied after every transaction.
    void endTransaction() {
        const auto& exchanges = pager_.exchanges();
        if (!exchanges.empty())
            nextExchange_ = exchanges.back().number + 1;
        pager_.clearLog();
        pager_.clearFaults();
        clock_.clearPauses();
    }

    CountingIO io_;
    FakeClock clock_;
    sim::VirtualPager pager_;
    sim::VirtualPagerPort port_;
    Session session_;  // gone before the port it is attached to
    std::vector<Command> readExchanges_, programExchanges_;
    int nextExchange_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int total = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (total <= kWarmUp) {
        std::fprintf(stderr, "usage: bench_soak [transactions, more than %d]\n", kWarmUp);
        return 2;
    }
    Soak soak;
    if (!soak.learnExchanges()) {
        std::fprintf(stderr, "a clean read and program of the virtual pager failed\n");
        return 1;
    }

    std::mt19937 random(kSeed);
    Tally tally;
    long afterWarmUp = 0;
    for (int block = 0; block * kFaultEvery < total; ++block) {
        const int spoiled = static_cast<int>(random() % kFaultEvery);
        for (int i = 0; i < kFaultEvery && tally.run < total; ++i) {
            soak.transaction(tally.run, i == spoiled, random, tally);
            if (tally.run == kWarmUp)
                afterWarmUp = residentBytes();
        }
    }
    const long atEnd = residentBytes();
    const long growth = atEnd - afterWarmUp;

    std::printf("transactions          %d (%d Read Pager, %d Program Pager)\n", tally.run,
                tally.reads, tally.programs);
    std::printf("spoiled by a fault    %d, failed with a message: %d\n", tally.faulted,
                tally.faultedFailedWithMessage);
    std::printf("clean                 %d, succeeded: %d\n", tally.clean, tally.cleanSucceeded);
    std::printf(
        "resident memory       %.1f KiB after %d, %.1f KiB after %d: %+.1f KiB (limit "
        "%+.0f KiB)\n",
        kib(afterWarmUp), kWarmUp, kib(atEnd), tally.run, kib(growth), kib(kAllowedGrowthBytes));
    const bool ok = tally.faultedFailedWithMessage == tally.faulted &&
                    tally.cleanSucceeded == tally.clean && growth <= kAllowedGrowthBytes;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    const int asTheyShould = tally.faultedFailedWithMessage + tally.cleanSucceeded;
    bench::figure("Soak: transactions that ended as they should, of " + std::to_string(tally.run) +
                      " (one in ten spoiled)",
                  std::to_string(asTheyShould), "all", asTheyShould == tally.run);
    bench::figure(
        "Soak: resident memory growth after the first " + std::to_string(kWarmUp) + " (KiB)",
        bench::fixed(kib(growth), 1), "<= " + bench::fixed(kib(kAllowedGrowthBytes), 0),
        growth <= kAllowedGrowthBytes);
    return ok ? 0 : 1;
}
