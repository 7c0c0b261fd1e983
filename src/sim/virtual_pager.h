#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codeplug/image.h"

namespace halvernp::sim {

// What the host asked for in one exchange.
enum class Command { Any, Identify, Read, Write, Reset, OtherText };

// How one exchange goes wrong.
enum class Fault {
    None,
    NoReply,         // the pager hears nothing and says nothing (and writes nothing)
    Nak,             // NAK in place of the answer; an identification has it in
                     // place of its first text byte; a write writes nothing
    BadChecksum,     // the answer's checksum is off; a write frame arrives
                     // corrupted and is refused with NAK
    Garbage,         // the first answer byte is replaced by FaultRule::byte
    ShortReply,      // the answer's last byte never comes
    NoCompletion,    // a write is acknowledged but never reports completion
    Identification,  // a text command is answered with the 18-byte
                     // identification string, as right after power-up
};

// Spoils the exchanges it matches: by command, by exchange number (0 is the
// first exchange the pager heard), by block address, by pager of a batch;
// `times` of them, or all with -1.
//     FaultRule(Fault::Garbage, Command::Reset).withByte('0').repeated(2)
//     FaultRule(Fault::Nak, Command::Write).atAddress(0x100).onPager(3)
struct FaultRule {
    FaultRule() = default;
    FaultRule(Fault f, Command c = Command::Any) : fault(f), command(c) {}
    FaultRule& atExchange(int number) {
        exchange = number;
        return *this;
    }
    FaultRule& atAddress(std::uint16_t blockAddress) {
        address = blockAddress;
        return *this;
    }
    FaultRule& repeated(int count) {
        times = count;
        return *this;
    }
    FaultRule& withByte(std::uint8_t garbage) {
        byte = garbage;
        return *this;
    }
    // Only the number-th pager of a batch, counting from 1.
    FaultRule& onPager(int number) {
        pager = number;
        return *this;
    }

    Fault fault = Fault::None;
    Command command = Command::Any;
    int exchange = -1;
    std::optional<std::uint16_t> address;
    int times = 1;
    std::uint8_t byte = 0x3F;  // the garbage byte
    int pager = 0;             // 0: any pager
};

struct PagerTiming {
    double byteMs = 0;          // one answer byte on the line; 0 answers at once
    double writeMsPerByte = 4;  // EEPROM programming time per byte written

    static PagerTiming instant() { return {}; }
    // Ten bits a byte at 1200 baud.
    static PagerTiming realTime() { return {10000.0 / 1200.0, 4}; }
};

// The pager to simulate. Unless a whole EEPROM is given, it starts from the
// program's default image with valid checksums at 0x0FE, 0x1FD and in the
// patch block, and the version stamp "010204"; the fields set here are put
// in and the checksums made valid again. A given EEPROM is taken as it is:
// only the fields set here change in it, and no checksum is touched.
struct PagerSetup {
    std::uint32_t firmwareVersion = 10204;
    std::string identification;  // when set, sent as it is
    std::optional<CodeplugImage> eeprom;
    std::optional<int> pllType;  // 0-3, bits 4 and 2 of byte 0x00B
    std::optional<std::uint8_t> bandByte;
    std::optional<std::string> serialNumber;
    std::optional<std::array<std::uint8_t, 2>> pagerId;
    bool initialised = true;  // false: a fresh pager, never programmed
    std::optional<std::string> versionStamp;
    std::optional<std::uint8_t> patchLevel;
    std::uint8_t completionByte = 0x06;  // ACK; 0x0C also means done
    PagerTiming timing;
    double frameTimeoutMs = 1000;  // a silence this long drops a half-heard command
    double paceToleranceMs = 0;    // slack before a short pause counts as too fast

    // A production run: this many pagers on the cable one after another (0:
    // one pager that stays). Each comes with the EEPROM the first started
    // with, its serial number counted up from the first's (QKAPABA123,
    // QKAPABA124, ...). A pager is taken off once the host has reset it, or
    // once the host does nothing but identify it (three identifications in a
    // row: the host waits for it to go, as after a failed programming), and
    // off the cable it hears nothing. The next is put on offCableMs later
    // (longer than the three silent looks a host takes to see a pager gone);
    // after the last, nothing answers.
    int batchSize = 0;
    double offCableMs = 5000;
};

struct TimedByte {
    double atMs;
    std::uint8_t byte;
};

// Every byte on the line: the host's at the moment the pager heard it, the
// pager's at the moment it is complete on the line.
struct WireByte {
    double atMs;
    bool fromHost;
    std::uint8_t byte;
};

struct ExchangeRecord {
    int pager;  // which pager of a batch heard it, from 1
    int number;
    Command command;
    std::string text;  // a text command as sent
    std::uint16_t address = 0;
    std::size_t count = 0;
    Fault fault = Fault::None;
    double atMs = 0;
};

// A host byte that followed the previous one sooner than the protocol's
// pause for that command allows.
struct PaceViolation {
    int exchange;
    std::size_t byteIndex;
    double gapMs;
    std::uint32_t requiredMs;
};

// The pager's side of the programming protocol: a 2048-byte EEPROM, the
// identification, block reads and writes with their checksums, the text
// commands and the reset. It is fed the host's bytes one at a time with the
// time they arrive and answers with bytes stamped with the time they are on
// the line.
class VirtualPager {
  public:
    explicit VirtualPager(PagerSetup setup = {});

    std::vector<TimedByte> receive(std::uint8_t byte, double nowMs);

    void addFault(const FaultRule& rule) { faults_.push_back(rule); }
    void clearFaults() { faults_.clear(); }

    CodeplugImage& eeprom() { return eeprom_; }
    const CodeplugImage& eeprom() const { return eeprom_; }
    const std::string& identification() const { return identification_; }
    const PagerSetup& setup() const { return setup_; }

    const std::vector<WireByte>& wire() const { return wire_; }
    // The host's bytes alone, in order.
    std::vector<std::uint8_t> hostBytes() const;
    const std::vector<ExchangeRecord>& exchanges() const { return exchanges_; }
    const std::vector<PaceViolation>& paceViolations() const { return violations_; }
    int resets() const { return resets_; }
    void clearLog();

    // A batch: the number of the pager on the cable, or of the last one taken
    // off (from 1); whether a pager is on the cable now; the EEPROMs of the
    // pagers taken off, in order.
    int pagerNumber() const { return pagerNumber_; }
    bool onCable() const { return !offSinceMs_.has_value(); }
    const std::vector<CodeplugImage>& pagersTakenOff() const { return takenOff_; }
    // Told when a pager of a batch is taken off (false) or put on (true),
    // with its number, on the thread that feeds the pager.
    void onCableChange(std::function<void(int number, bool on)> observer) {
        cableObserver_ = std::move(observer);
    }
    // The serial number after this one: the digits and capitals counted up
    // from the right as an odometer counts, anything else left as it is.
    static std::string nextSerialNumber(std::string serial);

    // The identification text of a pager with this firmware.
    static std::string identificationFor(std::uint32_t firmwareVersion);
    // The program's default image as a pager holds it: valid checksums and
    // the version stamp "010204".
    static CodeplugImage defaultEeprom();
    // Recomputes the checksums of blocks A and B and of the patch block.
    static void makeChecksumsValid(CodeplugImage& image);

  private:
    // A batch: whether a pager is on the cable at this moment, putting the
    // next one on when its time has come.
    bool onCableAt(double nowMs);
    void takeOff(double nowMs);
    void putOnNext();

    std::vector<TimedByte> hear(std::uint8_t byte, double nowMs);
    void dropFrame();
    FaultRule takeFault(Command command, std::optional<std::uint16_t> address);
    void send(const std::vector<std::uint8_t>& bytes, double earliestMs,
              std::vector<TimedByte>& out);
    void checkPace(std::uint32_t requiredMs);
    void record(Command command, std::string text, std::uint16_t address, std::size_t count,
                Fault fault, double nowMs);

    void answerIdentify(double nowMs, std::vector<TimedByte>& out);
    void answerText(std::size_t command, double nowMs, std::vector<TimedByte>& out);
    void answerRead(double nowMs, std::vector<TimedByte>& out);
    void answerWrite(double nowMs, std::vector<TimedByte>& out);

    PagerSetup setup_;
    CodeplugImage eeprom_;
    std::string identification_;
    std::vector<FaultRule> faults_;

    std::vector<std::uint8_t> frame_;
    std::vector<double> frameTimes_;
    double lineFreeAtMs_ = 0;
    int exchangeCount_ = 0;
    int resets_ = 0;

    CodeplugImage startEeprom_;
    bool startChecksumsValid_ = false;
    int pagerNumber_ = 1;
    std::optional<double> offSinceMs_;
    bool leaving_ = false;  // the pager goes once its answer is out
    int identificationsInARow_ = 0;
    std::vector<CodeplugImage> takenOff_;
    std::function<void(int, bool)> cableObserver_;

    std::vector<WireByte> wire_;
    std::vector<ExchangeRecord> exchanges_;
    std::vector<PaceViolation> violations_;
};

}  // namespace halvernp::sim
