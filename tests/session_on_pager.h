#pragma once

#include <QDateTime>
#include <QTemporaryDir>
#include <string>

#include "link/clock.h"
#include "session/session.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "test_support.h"

namespace halvernp::test {

// A session on COM1 with a virtual pager at the other end of an in-process
// cable, in fake time; its programming log (log.csv) in a folder of its own,
// no backups, and 03:15:00 on 13 December 2026 for the time of a log row.
template <typename IO = RecordingIO>
struct SessionOnPager {
    QTemporaryDir dir;
    std::string log = dir.filePath("log.csv").toStdString();
    IO io;
    FakeClock clock;
    sim::VirtualPager pager;
    sim::VirtualPagerPort port{pager, clock};
    Session session{io};  // gone before the port it is attached to

    explicit SessionOnPager(sim::PagerSetup setup = {},
                            PortOpening opening = PortOpening::ByTransaction)
        : pager(std::move(setup)) {
        session.setBackupsDirectory({});
        session.setProgrammingLogPath(log);
        session.setBackupClock([] { return QDateTime(QDate(2026, 12, 13), QTime(3, 15, 0)); });
        session.attachPort(PortChoice{1, "COM1", "COM1"}, port, clock, opening);
    }
};

}  // namespace halvernp::test
