/*
 * Simulates the pager's end of the programming protocol. receive() takes one host byte with its
 * time; hear() gathers bytes into a frame and, once a read ('r'), write ('w') or text ('S')
 * command is complete, hands it to one answer method. Each answer takes a matching fault rule,
 * checks the host's pacing between frame bytes, records the exchange, then queues its reply
 * through send(), which stamps each byte at the moment it is complete and keeps lineFreeAtMs_ so
 * replies never overlap. In a batch, onCableAt(), takeOff() and putOnNext() rotate pagers, each
 * starting again from the first pager's EEPROM with a counted-up serial number.
 */
#include "sim/virtual_pager.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "codeplug/defaults.h"
#include "codeplug/fieldmap.h"

namespace halvernp::sim {

namespace {

namespace fm = fieldmap;

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
// The command letter, two address bytes and two count bytes, the count stored as one less than the
// byte count.
constexpr std::size_t kHeaderSize = 5;
// The pause required between the bytes of a read or write frame.
constexpr std::uint32_t kFramePauseMs = 10;

// The text commands the pager knows, with its answer and the pause the
// host must leave after each byte of them.
struct PagerTextCommand {
    std::string_view text;
    Command command;
    std::uint8_t reply;
    std::uint32_t pauseMs;
};
// answerIdentify takes its pause from entry 0, so the identify entry must stay first; since
// matching is by prefix, a text that is a prefix of a longer one would always fire first.
constexpr PagerTextCommand kTextCommands[] = {
    {"SUjV", Command::Identify, 0, 25},       {"SUj0", Command::OtherText, '0', 50},
    {"SQarRF>", Command::OtherText, '>', 50}, {"SQarRFX", Command::OtherText, 'X', 50},
    {"SQarRFI", Command::OtherText, 'I', 50}, {"SUjP", Command::OtherText, kAck, 50},
    {"SQarRST", Command::Reset, kAck, 50},
};

// A pager of a batch that the host identifies this many times in a row,
// and does nothing else with, is taken off.
constexpr int kIdentificationsBeforeTakenOff = 3;

// After power-up the pager sends its identification as an 18-byte string.
constexpr std::size_t kIdentificationStringLength = 18;

// Wraps modulo 65536.
std::uint16_t sum16(const std::uint8_t* bytes, std::size_t count) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum = static_cast<std::uint16_t>(sum + bytes[i]);
    return sum;
}

// A pager that has never been programmed: no marker, no ID, no stamp, no
// patch catalogue.
void makeFresh(CodeplugImage& image) {
    image[fm::kInitMarker] = 0xFF;
    image[fm::kPagerId] = 0xFF;
    image[fm::kPagerIdComplement] = 0xFF;
    for (std::size_t i = 0; i < fm::kVersionTextLength; ++i)
        image[fm::kVersionText + i] = 0xFF;
    for (std::size_t a = fm::kSignature; a <= fm::kFatChecksum; ++a)
        image[a] = 0xFF;
}

// Longer text is cut to size; shorter text is padded with 0x00.
void putText(CodeplugImage& image, std::size_t offset, std::size_t size, const std::string& text) {
    for (std::size_t i = 0; i < size; ++i)
        image[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0x00;
}

}  // namespace

// Blocks A and B are summed from first to last inclusive; the patch block's checksum sits in its
// own last two bytes and covers the bytes before them.
void VirtualPager::makeChecksumsValid(CodeplugImage& image) {
    image.setBe16(fm::kBlockAChecksum,
                  imageChecksum16(image, fm::kBlockAFirst, fm::kBlockALast - fm::kBlockAFirst + 1));
    image.setBe16(fm::kBlockBChecksum,
                  imageChecksum16(image, fm::kBlockBFirst, fm::kBlockBLast - fm::kBlockBFirst + 1));
    if (const auto patch = patchBlockOf(image))
        image.setBe16(patch->start + patch->length - 2,
                      imageChecksum16(image, patch->start, patch->length - 2));
}

// The version is reduced modulo 1000000 and zero-padded to six digits, so 10204 gives "010204"
// after the fixed prefix.
std::string VirtualPager::identificationFor(std::uint32_t firmwareVersion) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(firmwareVersion % 1000000));
    return std::string("QM417-FVRZ ") + digits;
}

CodeplugImage VirtualPager::defaultEeprom() {
    CodeplugImage image = buildDefaultImage().image;
    image.setText(fm::kVersionText, "010204");
    makeChecksumsValid(image);
    return image;
}

// The overrides are applied after makeFresh, so they win over its fill; checksums are repaired
// only for the default image. Comparing against a resealed copy records whether the starting image
// had valid checksums, so putOnNext() repairs them after changing the serial number only in that
// case.
VirtualPager::VirtualPager(PagerSetup setup) : setup_(std::move(setup)) {
    const bool given = setup_.eeprom.has_value();
    eeprom_ = given ? *setup_.eeprom : defaultEeprom();
    if (!setup_.initialised)
        makeFresh(eeprom_);
    if (setup_.pllType) {
        // Type 2, for example, sets the bit-1 field and clears the bit-0 field.
        const int type = *setup_.pllType;
        eeprom_.setBits(fm::kSynthB, fm::kSynthBTypeBit1, (type & 2) != 0);
        eeprom_.setBits(fm::kSynthB, fm::kSynthBTypeBit0, (type & 1) != 0);
    }
    if (setup_.bandByte)
        eeprom_[fm::kBandByte] = *setup_.bandByte;
    if (setup_.serialNumber)
        putText(eeprom_, fm::kSerialNumber, fm::kSerialNumberLength, *setup_.serialNumber);
    if (setup_.pagerId) {
        eeprom_[fm::kPagerId] = (*setup_.pagerId)[0];
        eeprom_[fm::kPagerIdComplement] = (*setup_.pagerId)[1];
    }
    if (setup_.versionStamp)
        putText(eeprom_, fm::kVersionText, fm::kVersionTextLength, *setup_.versionStamp);
    if (setup_.patchLevel) {
        if (const auto patch = patchBlockOf(eeprom_))
            eeprom_[patch->start + patch->length - 3] = *setup_.patchLevel;
    }
    if (!given)
        makeChecksumsValid(eeprom_);
    identification_ = setup_.identification.empty() ? identificationFor(setup_.firmwareVersion)
                                                    : setup_.identification;
    startEeprom_ = eeprom_;
    CodeplugImage sealed = eeprom_;
    makeChecksumsValid(sealed);
    startChecksumsValid_ = sealed == eeprom_;
}

// Carries leftward over anything: "123" gives "124", "AZ9" gives "BA0", and "Z9" wraps to "A0"
// with the carry lost; characters that are neither digits nor capitals stay unchanged and the
// carry passes over them.
std::string VirtualPager::nextSerialNumber(std::string serial) {
    for (auto c = serial.rbegin(); c != serial.rend(); ++c) {
        if (*c >= '0' && *c <= '8') {
            ++*c;
            return serial;
        }
        if (*c >= 'A' && *c <= 'Y') {
            ++*c;
            return serial;
        }
        if (*c == '9')
            *c = '0';
        else if (*c == 'Z')
            *c = 'A';
    }
    return serial;
}

// Off the cable it answers false until offCableMs has passed and pagers remain; then the next
// pager goes on, so that very byte is heard by the new pager.
bool VirtualPager::onCableAt(double nowMs) {
    if (setup_.batchSize <= 0 || !offSinceMs_)
        return true;
    if (pagerNumber_ >= setup_.batchSize || nowMs < *offSinceMs_ + setup_.offCableMs)
        return false;
    putOnNext();
    return true;
}

// The off time counts from the end of the last answer, and a half-heard frame is dropped with the
// pager.
void VirtualPager::takeOff(double nowMs) {
    leaving_ = false;
    takenOff_.push_back(eeprom_);
    // Its last answer is still on the line.
    offSinceMs_ = std::max(nowMs, lineFreeAtMs_);
    dropFrame();
    if (cableObserver_)
        cableObserver_(pagerNumber_, false);
}

// Before the increment pagerNumber_ is the previous pager's number, so pager 2 gets one step from
// the first serial, pager 3 two.
void VirtualPager::putOnNext() {
    eeprom_ = startEeprom_;
    std::string next = startEeprom_.text(fm::kSerialNumber, fm::kSerialNumberLength);
    for (int n = 0; n < pagerNumber_; ++n)
        next = nextSerialNumber(next);
    eeprom_.setText(fm::kSerialNumber, next);
    if (startChecksumsValid_)
        makeChecksumsValid(eeprom_);
    ++pagerNumber_;
    offSinceMs_.reset();
    exchangeCount_ = 0;
    identificationsInARow_ = 0;
    if (cableObserver_)
        cableObserver_(pagerNumber_, true);
}

std::vector<std::uint8_t> VirtualPager::hostBytes() const {
    std::vector<std::uint8_t> out;
    for (const WireByte& w : wire_)
        if (w.fromHost)
            out.push_back(w.byte);
    return out;
}

// Leaves batch state, the reset count and the pagers taken off untouched.
void VirtualPager::clearLog() {
    wire_.clear();
    exchanges_.clear();
    violations_.clear();
}

void VirtualPager::dropFrame() {
    frame_.clear();
    frameTimes_.clear();
}

// The first rule with uses left that matches wins, in addFault order; times -1 is never
// decremented. exchangeCount_ is still this exchange's own number here, since record() increments
// it afterwards. Text commands pass no address, so a rule with an address never matches them. No
// match returns a default rule, whose fault is None.
FaultRule VirtualPager::takeFault(Command command, std::optional<std::uint16_t> address) {
    for (FaultRule& rule : faults_) {
        if (rule.times == 0)
            continue;
        if (rule.command != Command::Any && rule.command != command)
            continue;
        if (rule.exchange >= 0 && rule.exchange != exchangeCount_)
            continue;
        if (rule.pager != 0 && rule.pager != pagerNumber_)
            continue;
        if (rule.address && rule.address != address)
            continue;
        if (rule.times > 0)
            --rule.times;
        return rule;
    }
    return {};
}

void VirtualPager::send(const std::vector<std::uint8_t>& bytes, double earliestMs,
                        std::vector<TimedByte>& out) {
    // Example: byteMs 8.33, earliest 100, line free at 90: bytes complete at 108.33 and 116.66,
    // and the line is free again at 116.66; with byteMs 0 every byte is stamped at the start time.
    double at = std::max(earliestMs, lineFreeAtMs_);
    for (std::uint8_t b : bytes) {
        at += setup_.timing.byteMs;
        out.push_back({at, b});
        wire_.push_back({at, false, b});
    }
    lineFreeAtMs_ = at;
}

// Checks each gap in the current frame, so it must run before the frame is dropped; with 10 ms
// required and no tolerance, a 9.5 ms gap is a violation.
void VirtualPager::checkPace(std::uint32_t requiredMs) {
    for (std::size_t i = 1; i < frameTimes_.size(); ++i) {
        const double gap = frameTimes_[i] - frameTimes_[i - 1];
        if (gap + setup_.paceToleranceMs < requiredMs)
            violations_.push_back({exchangeCount_, i, gap, requiredMs});
    }
}

// Any command other than identify resets the streak; in a batch the third identify in a row marks
// the pager to leave.
void VirtualPager::record(Command command, std::string text, std::uint16_t address,
                          std::size_t count, Fault fault, double nowMs) {
    exchanges_.push_back(
        {pagerNumber_, exchangeCount_, command, std::move(text), address, count, fault, nowMs});
    ++exchangeCount_;
    // In a batch, a pager that the host only identifies is waited for to go.
    identificationsInARow_ = command == Command::Identify ? identificationsInARow_ + 1 : 0;
    if (setup_.batchSize > 0 && identificationsInARow_ >= kIdentificationsBeforeTakenOff)
        leaving_ = true;
}

// A byte arriving while no pager is on the cable is not even logged.
std::vector<TimedByte> VirtualPager::receive(std::uint8_t byte, double nowMs) {
    if (!onCableAt(nowMs))
        return {};
    std::vector<TimedByte> out = hear(byte, nowMs);
    if (leaving_)
        takeOff(nowMs);
    return out;
}

// A gap strictly longer than frameTimeoutMs since the previous byte starts a new frame with this
// one.
std::vector<TimedByte> VirtualPager::hear(std::uint8_t byte, double nowMs) {
    wire_.push_back({nowMs, true, byte});
    // A command the host abandoned half-way is forgotten after a silence.
    if (!frameTimes_.empty() && nowMs - frameTimes_.back() > setup_.frameTimeoutMs)
        dropFrame();
    frame_.push_back(byte);
    frameTimes_.push_back(nowMs);

    std::vector<TimedByte> out;
    const std::uint8_t first = frame_.front();
    if (first == 'r') {
        if (frame_.size() == kHeaderSize) {
            answerRead(nowMs, out);
            dropFrame();
        }
    } else if (first == 'w') {
        if (frame_.size() >= kHeaderSize) {
            // A count field of 0x000F means 16 data bytes, so the frame is complete at 5 + 16 + 2
            // = 23 bytes.
            const std::size_t count = (static_cast<std::size_t>(frame_[3]) << 8 | frame_[4]) + 1;
            if (frame_.size() == kHeaderSize + count + 2) {
                answerWrite(nowMs, out);
                dropFrame();
            }
        }
    } else if (first == 'S') {
        // While the frame is still a prefix of some text command it waits for more; once none
        // matches, the whole frame is dropped, including the byte that broke the match.
        const std::string_view heard(reinterpret_cast<const char*>(frame_.data()), frame_.size());
        bool partOfCommand = false;
        for (std::size_t i = 0; i < std::size(kTextCommands); ++i) {
            const std::string_view text = kTextCommands[i].text;
            if (!text.starts_with(heard))
                continue;
            partOfCommand = true;
            if (text.size() == heard.size()) {
                if (kTextCommands[i].command == Command::Identify)
                    answerIdentify(nowMs, out);
                else
                    answerText(i, nowMs, out);
                dropFrame();
                return out;
            }
        }
        if (!partOfCommand)
            dropFrame();
    } else {
        dropFrame();  // a stray byte outside any command
    }
    return out;
}

// Reply layout: length byte, identification text, then its 8-bit sum. A Nak fault sends the length
// byte and a NAK in place of text and sum; Garbage replaces the length byte; ShortReply drops the
// sum.
void VirtualPager::answerIdentify(double nowMs, std::vector<TimedByte>& out) {
    const FaultRule fault = takeFault(Command::Identify, std::nullopt);
    checkPace(kTextCommands[0].pauseMs);
    record(Command::Identify, "SUjV", 0, 0, fault.fault, nowMs);
    if (fault.fault == Fault::NoReply)
        return;

    std::vector<std::uint8_t> reply{static_cast<std::uint8_t>(identification_.size())};
    if (fault.fault == Fault::Nak) {
        reply.push_back(kNak);
    } else {
        std::uint8_t sum = 0;
        for (char c : identification_) {
            reply.push_back(static_cast<std::uint8_t>(c));
            sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
        }
        reply.push_back(fault.fault == Fault::BadChecksum ? static_cast<std::uint8_t>(sum + 1)
                                                          : sum);
    }
    if (fault.fault == Fault::Garbage)
        reply.front() = fault.byte;
    if (fault.fault == Fault::ShortReply)
        reply.pop_back();
    send(reply, nowMs, out);
}

// An Identification fault answers with the identification and a carriage return, padded with
// spaces or cut to 18 bytes. A reset counts whenever the pager heard it, so Garbage and ShortReply
// still count; only a fault-free reset in a batch makes the pager leave.
void VirtualPager::answerText(std::size_t index, double nowMs, std::vector<TimedByte>& out) {
    const PagerTextCommand& command = kTextCommands[index];
    const FaultRule fault = takeFault(command.command, std::nullopt);
    checkPace(command.pauseMs);
    record(command.command, std::string(command.text), 0, 0, fault.fault, nowMs);

    std::vector<std::uint8_t> reply{command.reply};
    switch (fault.fault) {
        case Fault::NoReply:
        case Fault::ShortReply:
            reply.clear();
            break;
        case Fault::Nak:
            reply = {kNak};
            break;
        case Fault::Garbage:
            reply = {fault.byte};
            break;
        case Fault::Identification: {
            std::string text = identification_ + "\r";
            text.resize(kIdentificationStringLength, ' ');
            reply.assign(text.begin(), text.end());
            break;
        }
        case Fault::None:
        case Fault::BadChecksum:
        case Fault::NoCompletion:
            break;
    }
    const bool heard = fault.fault != Fault::NoReply && fault.fault != Fault::Nak &&
                       fault.fault != Fault::Identification;
    if (command.command == Command::Reset && heard)
        ++resets_;
    // In a batch, a pager the host has reset is done and taken off.
    if (command.command == Command::Reset && fault.fault == Fault::None && setup_.batchSize > 0)
        leaving_ = true;
    send(reply, nowMs, out);
}

void VirtualPager::answerRead(double nowMs, std::vector<TimedByte>& out) {
    // Address and count are big-endian; the range check below is done in int, so it cannot wrap.
    const auto address = static_cast<std::uint16_t>(frame_[1] << 8 | frame_[2]);
    const std::size_t count = (static_cast<std::size_t>(frame_[3]) << 8 | frame_[4]) + 1;
    const FaultRule fault = takeFault(Command::Read, address);
    checkPace(kFramePauseMs);
    record(Command::Read, {}, address, count, fault.fault, nowMs);
    if (fault.fault == Fault::NoReply)
        return;

    std::vector<std::uint8_t> reply;
    // A read running past the EEPROM's end is refused with a lone NAK; otherwise ACK, the data and
    // its 16-bit sum high byte first.
    if (address + count > CodeplugImage::kSize || fault.fault == Fault::Nak) {
        reply = {kNak};
    } else {
        reply.reserve(count + 3);
        reply.push_back(kAck);
        for (std::size_t i = 0; i < count; ++i)
            reply.push_back(eeprom_[address + i]);
        const std::uint16_t sum = sum16(eeprom_.data() + address, count);
        reply.push_back(static_cast<std::uint8_t>(sum >> 8));
        reply.push_back(static_cast<std::uint8_t>(sum));
        // Bumps the low sum byte, wrapping 0xFF to 0x00.
        if (fault.fault == Fault::BadChecksum)
            ++reply.back();
        if (fault.fault == Fault::Garbage)
            reply.front() = fault.byte;
        if (fault.fault == Fault::ShortReply)
            reply.pop_back();
    }
    send(reply, nowMs, out);
}

void VirtualPager::answerWrite(double nowMs, std::vector<TimedByte>& out) {
    const auto address = static_cast<std::uint16_t>(frame_[1] << 8 | frame_[2]);
    // hear() has already matched the frame size to the count field, so the data length follows
    // from the size.
    const std::size_t count = frame_.size() - kHeaderSize - 2;
    const std::uint8_t* data = frame_.data() + kHeaderSize;
    const std::uint16_t checksum = static_cast<std::uint16_t>(frame_[kHeaderSize + count] << 8 |
                                                              frame_[kHeaderSize + count + 1]);
    const FaultRule fault = takeFault(Command::Write, address);
    checkPace(kFramePauseMs);
    record(Command::Write, {}, address, count, fault.fault, nowMs);
    if (fault.fault == Fault::NoReply)
        return;

    // A refused write changes no byte of the EEPROM.
    const bool sound = address + count <= CodeplugImage::kSize && sum16(data, count) == checksum &&
                       fault.fault != Fault::BadChecksum && fault.fault != Fault::Nak;
    if (!sound) {
        send({kNak}, nowMs, out);
        return;
    }
    std::copy(data, data + count, eeprom_.data() + address);
    // Garbage still writes the data and only replaces the ACK.
    send({fault.fault == Fault::Garbage ? fault.byte : kAck}, nowMs, out);
    if (fault.fault == Fault::NoCompletion || fault.fault == Fault::ShortReply)
        return;
    // The completion byte follows the ACK by the programming time: 16 bytes at 4 ms a byte arrive
    // 64 ms after the ACK is complete.
    const double programmingMs = setup_.timing.writeMsPerByte * static_cast<double>(count);
    send({setup_.completionByte}, lineFreeAtMs_ + programmingMs, out);
}

}  // namespace halvernp::sim
