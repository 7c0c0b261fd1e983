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

TEST(LinuxOnly, StationPty) {
    GTEST_SKIP() << "tests/test_station_pty.cpp: halvernp-cli on several pseudo-terminals served "
                    "by the virtual pager, and SIGINT and SIGKILL in the middle of a run";
}

TEST(LinuxOnly, SaveSafety) {
    GTEST_SKIP() << "tests/test_save_safety.cpp: FIFOs, sockets and device nodes in place of a "
                    "file, file modes and owners, flock on temporaries and a file size limit "
                    "(RLIMIT_FSIZE) for a full disk";
}

TEST(LinuxOnly, CliFiles) {
    GTEST_SKIP() << "tests/test_cli_files.cpp: FIFOs and device nodes (mkfifo, mknod) given as "
                    "the command line's inputs and outputs, and file names that are not UTF-8";
}

}  // namespace
}  // namespace halvernp
