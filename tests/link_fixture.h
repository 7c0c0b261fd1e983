#pragma once

#include <memory>
#include <string>

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "link/clock.h"
#include "link/ioprocess.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "test_support.h"

namespace halvernp::test {

// The program with its start-up image, linked to a virtual pager through an
// in-process cable on a fake clock.
struct LinkFixture {
    RecordingIO io;
    DataProcess dp{io};
    FakeClock clock;
    std::unique_ptr<sim::VirtualPager> pager;
    std::unique_ptr<sim::VirtualPagerPort> port;
    std::unique_ptr<IOProcess> link;

    explicit LinkFixture(sim::PagerSetup setup = {}) {
        initialiseWorkingImage(dp);
        connect(std::move(setup));
    }

    // Another pager on the cable; the program keeps its image.
    void connect(sim::PagerSetup setup) {
        link.reset();
        port.reset();
        pager = std::make_unique<sim::VirtualPager>(std::move(setup));
        port = std::make_unique<sim::VirtualPagerPort>(*pager, clock);
        link = std::make_unique<IOProcess>("COM1", *port, clock, dp);
    }
};

// A fault of the virtual pager at every exchange of a command (at one
// address), times times.
inline sim::FaultRule faultAt(sim::Fault fault, sim::Command command,
                              std::optional<std::uint16_t> address = std::nullopt, int times = 1) {
    sim::FaultRule rule;
    rule.fault = fault;
    rule.command = command;
    rule.address = address;
    rule.times = times;
    return rule;
}

// A pager's EEPROM as the program's default image holds it, changed by edit,
// with its block and patch checksums made valid again.
template <typename Edit>
CodeplugImage pagerEeprom(Edit edit) {
    CodeplugImage image = sim::VirtualPager::defaultEeprom();
    edit(image);
    sim::VirtualPager::makeChecksumsValid(image);
    return image;
}

}  // namespace halvernp::test
