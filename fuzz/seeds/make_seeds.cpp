// Writes the seed inputs that are hard to type: the answer streams of a
// virtual pager through a whole Read Pager and Program Pager, and saved
// codeplug files.
//     fuzz_seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codeplug/controls.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "entries/fuzz_entries.h"
#include "entries/scripted_pager.h"
#include "files/codeplug_file.h"
#include "link/ioprocess.h"
#include "link/transactions.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"

namespace {

using namespace halvernp;
namespace fs = std::filesystem;

// Passes everything through and keeps every byte the program read.
class RecordingPort : public BytePort {
  public:
    // The inner port is held by reference, so it must outlive this wrapper.
    explicit RecordingPort(BytePort& inner) : inner_(inner) {}
    OpenResult open(const std::string& path, const LineSettings& s) override {
        return inner_.open(path, s);
    }
    bool close() override { return inner_.close(); }
    bool writeByte(std::uint8_t b) override { return inner_.writeByte(b); }
    bool readByte(std::uint8_t& b) override {
        const bool got = inner_.readByte(b);
        // Only reads that got a byte are kept, so timeouts leave no trace and the recording is
        // exactly the pager's answer stream.
        if (got)
            read.push_back(b);
        return got;
    }
    bool purge() override { return inner_.purge(); }
    bool isOpen() const override { return inner_.isOpen(); }
    std::uint32_t byteWaitMs() const override { return inner_.byteWaitMs(); }
    void setByteWaitMs(std::uint32_t ms) override { inner_.setByteWaitMs(ms); }

    std::vector<std::uint8_t> read;

  private:
    BytePort& inner_;
};

void writeFile(const fs::path& path, const void* data, std::size_t size) {
    // Creates the seed's folder first, so a fresh corpus directory needs no setup; the printed
    // size lets the run be checked at a glance.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::printf("%s: %zu bytes\n", path.c_str(), size);
}

// What the pager said during one transaction.
std::vector<std::uint8_t> pagerStream(const sim::PagerSetup& setup,
                                      TransactionResult (*transaction)(IOProcess&)) {
    // Each stream comes from a fresh fake clock, virtual pager and working image, so one
    // transaction's state never leaks into the next seed.
    FakeClock clock;
    sim::VirtualPager pager(setup);
    sim::VirtualPagerPort cable(pager, clock);
    RecordingPort port(cable);
    fuzz::ScriptedTechnician io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    // A serial number is set in the working image before the transaction runs, so the transaction
    // starts from a filled-in codeplug.
    dp.working.setText(fieldmap::kSerialNumber, "QKAPABA123");
    IOProcess link("COM1", port, clock, dp);
    // A failed transaction is only reported: the bytes read up to that point are still returned
    // and written as a seed.
    if (!transaction(link).ok())
        std::fprintf(stderr, "the transaction did not succeed\n");
    return port.read;
}

// Settings as the assignments target reads them: one line each, the
// control's selector byte, then the value.
std::string assignmentLines(const std::vector<std::pair<std::string, std::string>>& settings) {
    const auto& controls = fuzz::assignmentControls();
    std::string out;
    for (const auto& [name, value] : settings) {
        // The selector byte is the control's index in assignmentControls(). If the control were at
        // index 3, {"edtCodeA", "1234570"} would give the byte 3 followed by "1234570\n". A name
        // matching no control adds no selector byte, and a name matching several adds one per
        // match.
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i]->name == name)
                out += static_cast<char>(i);
        out += value + "\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the corpus folder, is accepted; anything else prints the usage and
    // exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    const std::uint32_t firmwares[] = {10204, 10205, 10300};
    // Each firmware version gives two seeds named after it, for example read_pager/firmware-10204
    // and program_pager/firmware-10204.
    for (std::uint32_t firmware : firmwares) {
        sim::PagerSetup setup;
        setup.firmwareVersion = firmware;
        const std::string name = "firmware-" + std::to_string(firmware);
        const auto read = pagerStream(setup, &readPager);
        writeFile(corpus / "read_pager" / name, read.data(), read.size());
        const auto program = pagerStream(setup, &programPager);
        writeFile(corpus / "program_pager" / name, program.data(), program.size());
    }

    fuzz::ScriptedTechnician io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    // formatCodeplugFile returns an optional, so start-up.dat is written only when the start-up
    // image could be formatted.
    if (const auto text = formatCodeplugFile(dp))
        writeFile(corpus / "codeplug_file" / "start-up.dat", text->data(), text->size());
    // pager.dat holds the virtual pager's default EEPROM as codeplug file text, a second
    // saved-file seed next to the start-up image.
    const std::string pager = codeplugText(sim::VirtualPager::defaultEeprom());
    writeFile(corpus / "codeplug_file" / "pager.dat", pager.data(), pager.size());

    // Each inner list becomes one assignments seed, applied in the order given; values such as
    // "\x01" are the raw bytes the target reads for check boxes and radio groups.
    const std::vector<std::vector<std::pair<std::string, std::string>>> settings = {
        {{"edtCodeA", "1234570"}, {"chkCapCode3", "\x01"}, {"edtCodeC", "1234570"}},
        {{"edtFrequency", "929.0125"},
         {"edtBEEPFrequency", "2731"},
         {"edtLowBatteryWarning", "1.10"}},
        {{"rgpOutofRangeTimer", "\x01"},
         {"edtOutofRangeTimer", "17"},
         {"edtSerialNumber", "QKAPABA124"}},
        {{"chkAutoIncrementorDecrement", "\x01"}, {"rgpCapCodeAutoIncrementDecrement", "\x01"}},
    };
    for (std::size_t k = 0; k < settings.size(); ++k) {
        const std::string lines = assignmentLines(settings[k]);
        // Files are numbered from 1: the four groups become settings-1 to settings-4.
        writeFile(corpus / "assignments" / ("settings-" + std::to_string(k + 1)), lines.data(),
                  lines.size());
    }
    return 0;
}
