#include <gtest/gtest.h>

// The suites that stand on Linux's own facilities are not built for
// Windows; each is named here, with what it needs, so that the Windows run
// reports it as skipped rather than leaving it out unseen. The Win32 serial
// calls are run against the virtual pager by scripts/windows-e2e.sh instead.

namespace halvernp {
namespace {

TEST(LinuxOnly, SerialPtyAndSerialOpenAndSerialPortNames) {
    GTEST_SKIP() << "tests/test_serial_pty.cpp: QSerialPort on a pseudo-terminal served by the "
                    "virtual pager, and device files in place of /dev; Windows has neither";
}

TEST(LinuxOnly, PulledCable) {
    GTEST_SKIP() << "tests/test_pulled_cable.cpp: a pseudo-terminal that hangs up in the middle "
                    "of a transaction";
}

TEST(LinuxOnly, CliLinkAndTracePort) {
    GTEST_SKIP() << "tests/test_cli_link.cpp: halvernp-cli against `halvernp-cli simulate` on a "
                    "pseudo-terminal, and SIGTERM in the middle of a write";
}

TEST(LinuxOnly, CliPortsAndFakeDev) {
    GTEST_SKIP() << "tests/test_cli_ports.cpp: /dev device files, their groups and UUCP lock "
                    "files, and pseudo-terminals";
}

}  // namespace
}  // namespace halvernp
