/*
 * Opens a pseudo-terminal pair, sets its slave side to raw 1200 baud, and relays bytes between the
 * master side and a VirtualPager in real time. start() must succeed before run(). run() feeds each
 * host byte to the pager with its arrival time in milliseconds since run() began, queues the timed
 * answers, and writes each one once its time has come. hangUp() closes both ends and stamps the
 * moment; run() calls it when the byte-count trigger set by hangUpAfter() plus its delay has
 * elapsed. Every poll waits at most 20 ms, which bounds how late the stop flag is seen.
 */
#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace halvernp::sim {

namespace {

// The longest poll wait; it also bounds how late a due answer byte or a due hang-up is acted on.
constexpr int kStopCheckMs = 20;

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

PtyServer::PtyServer(VirtualPager& pager) : pager_(pager) {}

PtyServer::~PtyServer() {
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

// Each failure returns false with error_ set and leaves any descriptor already opened in place;
// the destructor closes it.
bool PtyServer::start() {
    // Close-on-exec: a program started meanwhile (a test runs halvernp-cli)
    // must not hold the pseudo-terminal open behind the server's back.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        error_ = systemError("posix_openpt");
        return false;
    }
    char name[128] = {};
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        error_ = systemError("pseudo-terminal");
        return false;
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error_ = systemError(name);
        return false;
    }
    // Attributes are read and set on the slave side, which is the end the host opens as its serial
    // port.
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0) {
        error_ = systemError("tcgetattr");
        return false;
    }
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B1200);
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0) {
        error_ = systemError("tcsetattr");
        return false;
    }
    // The pager never blocks on a host that does not read.
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    return true;
}

namespace {
constexpr std::size_t kMaxLoggedBytes = 1 << 20;
}  // namespace

void PtyServer::hangUp() {
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = -1;
    master_ = -1;
    // A steady_clock time point, unlike the relative milliseconds run() passes to the pager.
    hungUpAt_ = std::chrono::steady_clock::now();
}

bool PtyServer::run(const std::atomic<bool>& stop) {
    if (master_ < 0)
        return false;
    // All pager times are double milliseconds from this point, so the pager's clock starts at 0
    // with each run().
    const auto begin = std::chrono::steady_clock::now();
    const auto now = [&begin] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
            .count();
    };

    std::deque<TimedByte> outgoing;
    std::size_t heard = 0;
    // Set once the host byte count reaches the trigger; an absolute time on run()'s clock.
    std::optional<double> hangUpAtMs;
    while (!stop.load()) {
        if (hangUpAtMs && now() >= *hangUpAtMs) {
            hangUp();
            return true;
        }
        // Waits no longer than the next queued answer needs: a byte due in 7.3 ms gives ceil 8,
        // and one already overdue gives 0, so poll returns at once; a pending hang-up can only
        // shorten the wait further.
        int timeout = kStopCheckMs;
        if (!outgoing.empty())
            timeout = std::clamp(static_cast<int>(std::ceil(outgoing.front().atMs - now())), 0,
                                 kStopCheckMs);
        if (hangUpAtMs)
            timeout = std::clamp(static_cast<int>(std::ceil(*hangUpAtMs - now())), 0, timeout);
        pollfd fd{master_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, timeout);
        // EINTR falls through with ready negative, so nothing is read and the due bytes below are
        // still sent.
        if (ready < 0 && errno != EINTR) {
            error_ = systemError("poll");
            return false;
        }
        if (ready > 0 && (fd.revents & POLLIN) != 0) {
            std::uint8_t buffer[256];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            // For the tolerated errors got stays negative, so the loop below hears nothing.
            if (got < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                error_ = systemError("read");
                return false;
            }
            // Every byte of one read shares a single arrival time.
            const double at = now();
            for (ssize_t i = 0; i < got; ++i) {
                for (const TimedByte& answer : pager_.receive(buffer[i], at))
                    outgoing.push_back(answer);
                ++heard;
                // heard is incremented before these checks, so a trigger count of 0 never fires,
                // and the equality test fires each trigger once.
                if (hangUpAfterBytes_ && heard == *hangUpAfterBytes_)
                    hangUpAtMs = at + hangUpDelayMs_;
                // The action runs on this thread, between two host bytes, before the rest of the
                // buffer is heard.
                if (action_ && heard == actionAfterBytes_)
                    action_();
            }
            // A simulator may serve a whole day of training: keep its log to
            // the recent past rather than let it grow without end.
            if (pager_.wire().size() > kMaxLoggedBytes)
                pager_.clearLog();
        }
        // Sends every byte whose time has passed, one write per byte.
        while (!outgoing.empty() && outgoing.front().atMs <= now()) {
            const std::uint8_t byte = outgoing.front().byte;
            outgoing.pop_front();
            // A full line (a host that reads nothing) loses the byte, as a
            // real line would.
            if (::write(master_, &byte, 1) < 0 && errno != EAGAIN && errno != EINTR) {
                error_ = systemError("write");
                return false;
            }
        }
    }
    // A stop request and a hang-up both return true; only a system-call failure returns false.
    return true;
}

}  // namespace halvernp::sim
