/*
 * Hands out the script's bytes one by one to reads while the port is open, and gives each message
 * box a fixed answer, with Retry only while script bytes remain.
 */
#include "entries/scripted_pager.h"

namespace halvernp::fuzz {

bool ScriptedPagerPort::readByte(std::uint8_t& byte) {
    if (!open_)
        return false;
    if (exhausted()) {
        clock_.waitMs(byteWaitMs_);
        return false;
    }
    byte = script_[next_++];
    return true;
}

Answer ScriptedTechnician::show(const Message& message) {
    switch (message.buttons) {
        case Buttons::RetryCancel:
            // retries_ is never reset, so one technician gives at most 64 Retries over its whole
            // life, and none once the script is used up.
            if (port_ != nullptr && !port_->exhausted() && retries_ < kMaxRetries) {
                ++retries_;
                return Answer::Retry;
            }
            return Answer::Cancel;
        case Buttons::YesNo:
            return Answer::Yes;
        case Buttons::YesNoCancel:
            return Answer::Cancel;
        case Buttons::Ok:
            break;
    }
    return Answer::Ok;
}

}  // namespace halvernp::fuzz
