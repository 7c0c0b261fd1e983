/*
 * Runs the simulate verb: the options become a sim::PagerSetup, which may also take a whole EEPROM
 * from the S1 records of a codeplug file. Every dump path is checked first, and then one
 * ServedPager is opened per pseudo-terminal, each port's serial numbers continuing from the ports
 * before it. The first port is served on the calling thread and the others on threads of their
 * own, all ending on the shared stop signal. Once every thread has joined, failures are reported
 * and, with --dump, each pager's EEPROM is written. With several ports the names gain "-portN",
 * and with a batch they gain "-1" to "-n".
 */
#include <QCommandLineParser>
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/cli_batch.h"
#include "cli/cli_io.h"
#include "cli/commands.h"
#include "codeplug/fieldmap.h"
#include "codeplug/image.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"
#include "sim/pty_server.h"
#include "sim/virtual_pager.h"

namespace halvernp::cli {

namespace {

// Upper bound for --batch; pagerSetup refuses 0 on its own, so a batch holds 1 to 10000 pagers.
constexpr unsigned kMaxBatch = 10000;
// Pseudo-terminals one simulator serves at most.
constexpr unsigned kMaxPorts = 64;

// Both number and the S1 parser treat the -1 for any non-hex character as a refusal.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A number as a technician writes it: decimal, or hexadecimal after "0x".
std::optional<unsigned> number(const QString& text, unsigned max) {
    // Takes "0x" or "0X".
    const bool hex = text.startsWith("0x", Qt::CaseInsensitive);
    const std::string digits = text.mid(hex ? 2 : 0).toStdString();
    const unsigned base = hex ? 16 : 10;
    // Empty digits, as in "" or "0x", are refused. Eight digits at most keep the value within 32
    // bits in either base (99999999 or 0xFFFFFFFF), so the loop cannot overflow before max is
    // checked.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        const int d = hexDigit(c);
        // A digit is refused when it is at or above the base: "12A" in decimal fails because
        // hexDigit gives 10.
        if (d < 0 || static_cast<unsigned>(d) >= base)
            return std::nullopt;
        // Example: "0x1F" gives 1, then 1 * 16 + 15 = 31.
        value = value * base + static_cast<unsigned>(d);
    }
    if (value > max)
        return std::nullopt;
    return value;
}

// The whole EEPROM from the S1 records of a codeplug file, as they are: the
// record checksums must hold and every address 0x000-0x7FF must be given,
// but nothing about the content is checked, so that a pager can be given
// any EEPROM, also one that Load Codeplug refuses. Other records (the header
// and trailer) are passed over.
std::optional<CodeplugImage> eepromFromRecords(std::string_view text, std::string& error) {
    CodeplugImage image;
    // Marks each address some record wrote; a later record at the same address overwrites the
    // earlier byte.
    std::vector<bool> given(CodeplugImage::kSize, false);
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        // Lines end with CR LF, and the last one may lack it.
        const std::size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 2);
        ++lineNumber;
        // Counts every line, skipped ones too, so the number matches the file.
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (!line.starts_with("S1"))
            continue;
        std::vector<std::uint8_t> bytes;
        // Each pair of characters after "S1" is one byte: the count, two address bytes, the data
        // and then the checksum.
        for (std::size_t i = 2; i + 1 < line.size(); i += 2) {
            const int hi = hexDigit(line[i]);
            const int lo = hexDigit(line[i + 1]);
            if (hi < 0 || lo < 0) {
                error = where + "a character that is not a hex digit";
                return std::nullopt;
            }
            bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
        }
        // An odd length would leave one character unread by the loop. The count byte must equal
        // the bytes after it, and four bytes is the least there can be. Example: "S1030000FC"
        // gives 03 00 00 FC, whose count 3 is 4 - 1, with no data.
        if (line.size() % 2 != 0 || bytes.size() < 4 || bytes[0] != bytes.size() - 1) {
            error = where + "the record's length is wrong";
            return std::nullopt;
        }
        // The checksum is the one's complement of the low byte of the sum of every byte before it.
        // For 03 00 00 the sum is 03, and ~03 gives FC.
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
            sum += bytes[i];
        if (static_cast<std::uint8_t>(~sum) != bytes.back()) {
            error = where + "the record's checksum is wrong";
            return std::nullopt;
        }
        // The address is big-endian, high byte first.
        const std::size_t address = static_cast<std::size_t>(bytes[1] << 8 | bytes[2]);
        const std::size_t count = bytes.size() - 4;
        // Example: address 0x7FE with 4 data bytes would reach 0x802, past the last address 0x7FF.
        if (address + count > CodeplugImage::kSize) {
            error = where + "the record lies beyond the EEPROM's 2048 bytes";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < count; ++i) {
            image[address + i] = bytes[3 + i];
            given[address + i] = true;
        }
    }
    // Only the lowest missing address is named.
    for (std::size_t a = 0; a < CodeplugImage::kSize; ++a) {
        if (!given[a]) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%03zX", a);
            error = std::string("no record gives the byte at ") + hex;
            return std::nullopt;
        }
    }
    return image;
}

// The pager's settings from the command line, or the reason they are wrong.
std::optional<sim::PagerSetup> pagerSetup(const QCommandLineParser& parser, QString& error) {
    sim::PagerSetup setup;
    // Options that are not given keep the defaults of PagerSetup.
    setup.timing = sim::PagerTiming::realTime();
    // Sets error on a bad value; each option below returns at the first one that is refused.
    const auto numberOption = [&](const char* name, unsigned max) -> std::optional<unsigned> {
        const auto value = number(parser.value(name), max);
        if (!value)
            error = QString("--%1 takes a number from 0 to %2").arg(name).arg(max);
        return value;
    };
    if (parser.isSet("firmware")) {
        const auto v = numberOption("firmware", 999999);
        if (!v)
            return std::nullopt;
        setup.firmwareVersion = *v;
    }
    if (parser.isSet("pll-type")) {
        const auto v = numberOption("pll-type", 3);
        if (!v)
            return std::nullopt;
        setup.pllType = static_cast<int>(*v);
    }
    if (parser.isSet("band-byte")) {
        const auto v = numberOption("band-byte", 0xFF);
        if (!v)
            return std::nullopt;
        setup.bandByte = static_cast<std::uint8_t>(*v);
    }
    if (parser.isSet("patch-level")) {
        const auto v = numberOption("patch-level", 0xFF);
        if (!v)
            return std::nullopt;
        setup.patchLevel = static_cast<std::uint8_t>(*v);
    }
    if (parser.isSet("pager-id")) {
        // Needs exactly two comma-separated parts. With any other count the first pass already
        // yields nullopt and the error.
        const QStringList parts = parser.value("pager-id").split(',');
        std::array<std::uint8_t, 2> id{};
        for (std::size_t i = 0; i < id.size(); ++i) {
            const auto v = parts.size() == 2 ? number(parts.at(static_cast<qsizetype>(i)), 0xFF)
                                             : std::nullopt;
            if (!v) {
                error = "--pager-id takes two bytes, for example 0x0F,0xF0";
                return std::nullopt;
            }
            id[i] = static_cast<std::uint8_t>(*v);
        }
        setup.pagerId = id;
    }
    // Refuses text longer than size and any character outside Latin-1, which does not survive the
    // round trip through toLatin1.
    const auto textOption = [&](const char* name, qsizetype size) -> std::optional<std::string> {
        const QString text = parser.value(name);
        const QByteArray latin = text.toLatin1();
        if (text.size() > size || QString::fromLatin1(latin) != text) {
            error = QString("--%1 takes at most %2 characters").arg(name).arg(size);
            return std::nullopt;
        }
        return latin.toStdString();
    };
    if (parser.isSet("serial")) {
        const auto text = textOption("serial", 10);
        if (!text)
            return std::nullopt;
        setup.serialNumber = *text;
    }
    if (parser.isSet("stamp")) {
        const auto text = textOption("stamp", 6);
        if (!text)
            return std::nullopt;
        setup.versionStamp = *text;
    }
    // --fresh clears initialised.
    setup.initialised = !parser.isSet("fresh");
    if (parser.isSet("batch")) {
        const auto v = numberOption("batch", kMaxBatch);
        // numberOption accepts 0, so 0 is refused here, and this message replaces the one
        // numberOption set.
        if (!v || *v == 0) {
            error = QString("--batch takes a number from 1 to %1").arg(kMaxBatch);
            return std::nullopt;
        }
        setup.batchSize = static_cast<int>(*v);
    }
    return setup;
}

// The files --dump writes: OUT itself, or for a batch of n pagers OUT-1.dat
// to OUT-n.dat (the number before the last extension).
// A dump name split before its extension: "out.dat" as "out" and ".dat".
std::pair<std::string, std::string> stemAndSuffix(const std::string& dump) {
    // An extension needs a dot after the first character of the last path component. So ".dat" and
    // "dir/.hidden" have none, and "a.b/out" has none because its dot comes before the slash.
    const std::size_t slash = dump.find_last_of('/');
    const std::size_t dot = dump.find_last_of('.');
    const bool extension =
        dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
    if (!extension)
        return {dump, std::string()};
    return {dump.substr(0, dot), dump.substr(dot)};
}

// A batch size of 0 or less means a single pager, written to the name as given. Example: "out.dat"
// with 3 gives out-1.dat, out-2.dat and out-3.dat.
std::vector<std::string> dumpPaths(const std::string& dump, int batchSize) {
    if (batchSize <= 0)
        return {dump};
    const auto [stem, suffix] = stemAndSuffix(dump);
    std::vector<std::string> paths;
    for (int i = 1; i <= batchSize; ++i)
        paths.push_back(stem + "-" + std::to_string(i) + suffix);
    return paths;
}

// Writes a pager's EEPROM as a codeplug file, an existing file kept as .bak.
bool dumpEeprom(const std::string& path, const CodeplugImage& eeprom) {
    const std::string text = codeplugText(eeprom);
    // A new file is written atomically; an existing one is replaced with the old copy kept. When
    // the replacement fails but a copy was kept, the message says where.
    if (fileKind(path) == FileKind::Missing) {
        const FileResult written = writeFileAtomically(path, text);
        if (!written.ok)
            printError("Cannot write the EEPROM to \"" + path + "\":\n" + written.error);
        return written.ok;
    }
    const ReplaceResult replaced = replaceKeepingBackup(path, text);
    if (!replaced.ok())
        printError("Cannot replace \"" + path + "\" keeping the old file as .bak:\n" +
                   replaced.error +
                   (replaced.keptCopy.empty()
                        ? std::string()
                        : "\nThe old file is kept as \"" + replaced.keptCopy + "\"."));
    return replaced.ok();
}

// The EEPROM of every pager the simulator put on the cable; a batch's as
// OUT-1.dat, OUT-2.dat, ...
bool dumpPagers(const sim::VirtualPager& pager, const std::string& dump) {
    // Without a batch there is one pager, so its EEPROM goes to the name as given.
    if (pager.setup().batchSize <= 0)
        return dumpEeprom(dump, pager.eeprom());
    // The pagers taken off come first, in their order, then the one still on the cable. Paths are
    // numbered by how many there are, which can be fewer than batchSize.
    std::vector<CodeplugImage> eeproms = pager.pagersTakenOff();
    if (pager.onCable())
        eeproms.push_back(pager.eeprom());
    const std::vector<std::string> paths = dumpPaths(dump, static_cast<int>(eeproms.size()));
    bool ok = true;
    for (std::size_t i = 0; i < eeproms.size(); ++i)
        ok = dumpEeprom(paths[i], eeproms[i]) && ok;
    return ok;
}

// A virtual pager and the pseudo-terminal it is served on.
struct ServedPager {
    // The server is built from pager, so pager must be declared first: members are initialised in
    // declaration order.
    explicit ServedPager(const sim::PagerSetup& setup) : pager(setup), server(pager) {}
    sim::VirtualPager pager;
    sim::PtyServer server;
};

// The pagers of port n (from 1) of a station: the setup's, with serial
// numbers counted on from where the ports before it end, so that no two
// pagers of the station share one.
sim::PagerSetup setupOfPort(const sim::PagerSetup& setup, unsigned port) {
    sim::PagerSetup own = setup;
    if (port == 1)
        return own;
    // A throwaway pager built from the setup yields the serial the first port starts with, cut at
    // its first NUL.
    const sim::VirtualPager first(setup);
    std::string serial =
        first.eeprom().text(fieldmap::kSerialNumber, fieldmap::kSerialNumberLength);
    serial = serial.substr(0, serial.find('\0'));
    const unsigned perPort = setup.batchSize > 0 ? static_cast<unsigned>(setup.batchSize) : 1;
    // Steps the serial (port - 1) * perPort times. Example: a batch of 5 on port 3 takes 10 steps,
    // so port 3 starts at the eleventh serial. Port 1 was returned unchanged above.
    for (unsigned i = 0; i < (port - 1) * perPort; ++i)
        serial = sim::VirtualPager::nextSerialNumber(serial);
    own.serialNumber = serial;
    return own;
}

// OUT.dat for port n of several: OUT-port2.dat.
std::string dumpOfPort(const std::string& dump, std::size_t port) {
    // Example: "out.dat" for port 2 gives "out-port2.dat".
    const auto [stem, suffix] = stemAndSuffix(dump);
    return stem + "-port" + std::to_string(port) + suffix;
}

// Says where the pager answers and, as it goes, which pager of a batch is put
// on and taken off.
void announce(ServedPager& served, const std::string& prefix) {
    sim::VirtualPager& pager = served.pager;
    const std::string what =
        pager.setup().batchSize > 0
            ? "A batch of " + std::to_string(pager.setup().batchSize) + " virtual pagers ("
            : std::string("A virtual pager (");
    printError(prefix + what + pager.identification() + ") answers on " +
               served.server.slavePath() + ". Stop it with Ctrl+C.");
    // The callback holds the pager by reference and reads its serial afresh at each change.
    pager.onCableChange([&pager, prefix](int number, bool on) {
        const std::string serial =
            pager.eeprom().text(fieldmap::kSerialNumber, fieldmap::kSerialNumberLength);
        printError(prefix + "Pager " + std::to_string(number) + " (" +
                   serial.substr(0, serial.find('\0')) +
                   (on ? ") is on the line." : ") is taken off the line."));
    });
}

}  // namespace

int runSimulate(const QStringList& args) {
    static const QString kUsage = verbUsage("simulate");
    QCommandLineParser parser;
    parser.addOption({"firmware", "Firmware version, for example 10204.", "N"});
    parser.addOption({"pll-type", "PLL IC type, 0 to 3.", "0-3"});
    parser.addOption({"band-byte", "Band byte at 0x1EC.", "0xNN"});
    parser.addOption({"serial", "Serial number, up to ten characters.", "TEXT"});
    parser.addOption({"pager-id", "Pager ID byte and its complement.", "0xNN,0xNN"});
    parser.addOption({"fresh", "A pager that has never been programmed."});
    parser.addOption({"stamp", "Codeplug version stamp, up to six characters.", "TEXT"});
    parser.addOption({"patch-level", "Patch level byte.", "N"});
    parser.addOption({"eeprom", "Take the whole EEPROM from a codeplug file.", "IN.dat"});
    parser.addOption({"dump", "Write the EEPROM to OUT when stopped.", "OUT.dat"});
    parser.addOption({"batch", "N pagers one after another.", "N"});
    // Defaults to one port.
    parser.addOption({"ports", "Serve K pseudo-terminals, a pager (or batch) on each.", "K", "1"});
    QString error;
    if (!parseArguments(parser, "simulate", args, error))
        return usageError(error, kUsage);
    if (!parser.positionalArguments().isEmpty())
        return usageError("unexpected argument " + parser.positionalArguments().first(), kUsage);
    if (!sim::PtyServer::available()) {
        printError(
            "halvernp-cli simulate serves the virtual pager on a pseudo-terminal, which this "
            "system does not have: it runs on Linux only. In the window, File > Setup > Use "
            "Simulated Pager puts the virtual pager on the line here too.");
        return kExitFailure;
    }
    auto setup = pagerSetup(parser, error);
    if (!setup)
        return usageError(error, kUsage);
    bool portsOk = false;
    // Unlike number, toUInt takes decimal only here.
    const unsigned ports = parser.value("ports").toUInt(&portsOk);
    if (!portsOk || ports < 1 || ports > kMaxPorts)
        return usageError(QString("--ports takes a number from 1 to %1").arg(kMaxPorts), kUsage);

    if (parser.isSet("eeprom")) {
        const std::string path = pathArgument(parser.value("eeprom"));
        std::string reason;
        const auto text = readCodeplugText(path, reason);
        std::optional<CodeplugImage> eeprom;
        if (text)
            eeprom = eepromFromRecords(*text, reason);
        if (!eeprom) {
            printError("Cannot take the EEPROM from \"" + path + "\":\n" + reason);
            return kExitFailure;
        }
        // Replaces the EEPROM the other options would have built.
        setup->eeprom = *eeprom;
    }
    const std::string dump = pathArgument(parser.value("dump"));
    // Told now rather than when the pager's EEPROM is to be kept.
    if (!dump.empty()) {
        // Checks the same names dumpPagers later uses, each batch for its full batchSize, so a bad
        // output stops the run before any terminal opens.
        for (unsigned port = 1; port <= ports; ++port) {
            const std::string base = ports > 1 ? dumpOfPort(dump, port) : dump;
            for (const std::string& path : dumpPaths(base, setup->batchSize)) {
                if (!outputUsable(path, ExistingOutput::Replace))
                    return kExitFailure;
            }
        }
    }

    // Each ServedPager sits behind a unique_ptr so its address stays fixed while the vector grows;
    // announce's callback holds a reference to its pager.
    std::vector<std::unique_ptr<ServedPager>> served;
    for (unsigned port = 1; port <= ports; ++port) {
        served.push_back(std::make_unique<ServedPager>(setupOfPort(*setup, port)));
        // Ports open one by one, and the first one that fails ends the run.
        if (!served.back()->server.start()) {
            printError("Cannot open a pseudo-terminal: " + served.back()->server.error());
            return kExitFailure;
        }
    }
    if (!catchStopSignals()) {
        printError(kCannotCatchSignals);
        return kExitFailure;
    }
    // Slave paths go to standard output, one per line, for scripts; the announcements go to
    // standard error.
    for (const auto& one : served)
        printOutput(one->server.slavePath() + "\n");
    for (std::size_t i = 0; i < served.size(); ++i)
        announce(*served[i], served.size() > 1 ? "Port " + std::to_string(i + 1) + ": " : "");

    // Every pager but the first is served by a thread of its own.
    std::vector<std::thread> threads;
    // Holds char rather than bool because vector<bool> packs its bits, so threads writing
    // neighbouring elements would share storage.
    std::vector<char> failed(served.size(), 0);
    const auto serve = [&](std::size_t i) {
        failed[i] = served[i]->server.run(stopSignal()) ? 0 : 1;
    };
    for (std::size_t i = 1; i < served.size(); ++i)
        threads.emplace_back(serve, i);
    // Port 1 is served on this thread; the join below waits for the rest.
    serve(0);
    for (std::thread& t : threads)
        t.join();

    int status = kExitOk;
    for (std::size_t i = 0; i < served.size(); ++i) {
        if (failed[i]) {
            printError("The pseudo-terminal " + served[i]->server.slavePath() +
                       " failed: " + served[i]->server.error());
            status = kExitFailure;
        }
        // A port that failed still has its pagers dumped.
        if (!dump.empty() &&
            !dumpPagers(served[i]->pager, served.size() > 1 ? dumpOfPort(dump, i + 1) : dump))
            status = kExitFailure;
    }
    return status;
}

}  // namespace halvernp::cli
