/*
 * Simulates a serial port with a virtual pager on the far end, in the same process. Bytes written
 * go to the pager only while the line settings equal kPagerLine, and the pager's timed answers
 * queue in inbound_. readByte hands each answer out once the clock reaches its time. open records
 * the path and settings and empties the queue, and failOpens and rejectSettings make later opens
 * fail. A read that finds nothing, or finds a byte due later than byteWaitMs, moves the clock by
 * the byte wait and fails.
 */
#include "sim/virtual_pager_port.h"

#include <cmath>

namespace halvernp::sim {

VirtualPagerPort::VirtualPagerPort(VirtualPager& pager, Clock& clock, std::uint32_t byteWaitMs)
    : pager_(pager), clock_(clock), byteWaitMs_(byteWaitMs) {}

void VirtualPagerPort::failOpens(OpenError error, std::string detail) {
    openError_ = error;
    openDetail_ = std::move(detail);
}

OpenResult VirtualPagerPort::open(const std::string& devicePath, const LineSettings& settings) {
    ++opens_;
    lastPath_ = devicePath;
    // SettingsRejected is no early failure: the port still opens and keeps the settings, then
    // reports the rejection as rejectSettings does.
    if (openError_ != OpenError::None && openError_ != OpenError::SettingsRejected)
        return {openError_, openDetail_};
    open_ = true;
    settings_ = settings;
    inbound_.clear();
    if (rejectSettings_ || openError_ == OpenError::SettingsRejected)
        return {OpenError::SettingsRejected, {}};
    return {};
}

bool VirtualPagerPort::close() {
    if (!open_)
        return false;
    open_ = false;
    inbound_.clear();
    return true;
}

bool VirtualPagerPort::writeByte(std::uint8_t byte) {
    if (!open_)
        return false;
    // At any other line setting the pager hears only noise.
    if (!(settings_ == kPagerLine))
        return true;
    for (const TimedByte& answer : pager_.receive(byte, static_cast<double>(clock_.tickMs())))
        inbound_.push_back(answer);
    return true;
}

bool VirtualPagerPort::readByte(std::uint8_t& byte) {
    if (!open_)
        return false;
    if (inbound_.empty()) {
        clock_.waitMs(byteWaitMs_);
        return false;
    }
    const double now = static_cast<double>(clock_.tickMs());
    const double due = inbound_.front().atMs;
    // For example, a byte due at 8000.3 ms with now 3000 gives a wait of ceil(5000.3) = 5001. A
    // byte wait of 5200 waits 5001 and returns the byte; a byte wait of 5000 waits 5000, fails and
    // leaves the byte queued.
    if (due > now) {
        const double wait = std::ceil(due - now);
        if (wait > byteWaitMs_) {
            clock_.waitMs(byteWaitMs_);
            return false;
        }
        clock_.waitMs(static_cast<std::uint32_t>(wait));
    }
    byte = inbound_.front().byte;
    inbound_.pop_front();
    return true;
}

bool VirtualPagerPort::purge() {
    if (!open_)
        return false;
    // Bytes already received are thrown away; those still on the line arrive
    // afterwards.
    const double now = static_cast<double>(clock_.tickMs());
    // Drops from the front only while the head is already due, so anything queued behind a head
    // not yet due stays.
    while (!inbound_.empty() && inbound_.front().atMs <= now)
        inbound_.pop_front();
    return true;
}

}  // namespace halvernp::sim
