#include "session/programming_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "codeplug/address_rules.h"
#include "codeplug/fieldmap.h"
#include "codeplug/text.h"
#include "files/file_system.h"
#include "link/ioprocess.h"

namespace halvernp::inline session {

namespace {

namespace fm = fieldmap;

constexpr std::pair<TransactionReason, const char*> kReasonTexts[] = {
    {TransactionReason::None, ""},
    {TransactionReason::NoPort, "no port"},
    {TransactionReason::PendingEdit, "a field value stopped it"},
    {TransactionReason::PortNotOpened, "port not opened"},
    {TransactionReason::NoAnswer, "no answer"},
    {TransactionReason::FirmwareNotSupported, "firmware not supported"},
    {TransactionReason::VersionStampFailed, "version stamp not read"},
    {TransactionReason::LaterVersion, "programmed by a later version"},
    {TransactionReason::LaterPatch, "later patch level"},
    {TransactionReason::FlexPager, "FLEX pager"},
    {TransactionReason::PagerIdError, "pager ID error"},
    {TransactionReason::NotInitialised, "never programmed"},
    {TransactionReason::BadBandByte, "bad band byte"},
    {TransactionReason::BandMismatch, "frequency band mismatch"},
    {TransactionReason::PagerBandUnknown, "unknown pager band"},
    {TransactionReason::EepromEmpty, "EEPROM empty"},
    {TransactionReason::FatError, "FAT error"},
    {TransactionReason::BlockChecksum, "checksum error"},
    {TransactionReason::SerialNumber, "serial number error"},
    {TransactionReason::ReadFailed, "read failed"},
    {TransactionReason::WriteFailed, "write failed"},
    {TransactionReason::ResetFailed, "reset failed"},
    {TransactionReason::LedFlashDeclined, "LED Flash stay on declined"},
    {TransactionReason::NoPatchSupport, "firmware takes no patch"},
    {TransactionReason::PatchDoesNotFit, "patch does not fit"},
};

constexpr std::pair<Outcome, const char*> kOutcomeWords[] = {
    {Outcome::Succeeded, "programmed"},
    {Outcome::Refused, "refused"},
    {Outcome::Failed, "failed"},
    {Outcome::Cancelled, "cancelled"},
};

template <typename Key, std::size_t N>
const char* lookUp(const std::pair<Key, const char*> (&table)[N], Key key) {
    const auto row = std::find_if(std::begin(table), std::end(table),
                                  [key](const auto& r) { return r.first == key; });
    return row == std::end(table) ? "" : row->second;
}

// A spreadsheet reads a cell beginning with one of these as a formula.
bool startsAFormula(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@';
}

bool printable(char c) {
    return c >= ' ' && c <= '~';
}

constexpr const char* kColumns[] = {
    "Date and time", "Port",    "Serial number", "Firmware", "Codeplug version", "Frequency (MHz)",
    "Code A",        "A on",    "Code B",        "B on",     "Code C",           "C on",
    "Code D",        "D on",    "Code E",        "E on",     "Code F",           "F on",
    "Patch kind",    "Outcome", "Reason",
};

// The columns a later read looks for, by their names in the header.
constexpr std::size_t kTimeColumn = 0, kPortColumn = 1, kSerialColumn = 2;
constexpr std::size_t kOutcomeColumn = std::size(kColumns) - 2;
constexpr std::size_t kReasonColumn = std::size(kColumns) - 1;
static_assert(std::string_view(kColumns[kSerialColumn]) == "Serial number" &&
              std::string_view(kColumns[kOutcomeColumn]) == "Outcome");

void addCell(std::string& row, std::string_view text) {
    if (!row.empty())
        row += ',';
    row += csvCell(text);
}

// No row of the log comes near this length; a longer line is not a row.
constexpr qint64 kMaxLogLineBytes = 4096;

// One line of the log: its cells, and whether it ends inside a quoted cell
// (a row cut short).
struct CsvLine {
    std::vector<std::string> cells;
    bool quoteOpen = false;
};

CsvLine parseLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    CsvLine parsed{{std::string()}, false};
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (parsed.quoteOpen && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            parsed.cells.back() += '"';
            ++i;
        } else if (c == '"') {
            parsed.quoteOpen = !parsed.quoteOpen;
        } else if (c == ',' && !parsed.quoteOpen) {
            parsed.cells.emplace_back();
        } else {
            parsed.cells.back() += c;
        }
    }
    return parsed;
}

// Where the log's header puts the cells a later read looks at.
struct LogColumns {
    std::size_t time = 0, port = 0, serial = 0, outcome = 0, reason = 0;
    std::size_t needed = 0;  // a row shorter than this is not one of ours
};

std::optional<LogColumns> columnsOf(const std::vector<std::string>& header) {
    LogColumns at;
    const std::pair<std::size_t*, const char*> wanted[] = {
        {&at.time, kColumns[kTimeColumn]},     {&at.port, kColumns[kPortColumn]},
        {&at.serial, kColumns[kSerialColumn]}, {&at.outcome, kColumns[kOutcomeColumn]},
        {&at.reason, kColumns[kReasonColumn]},
    };
    for (const auto& [index, name] : wanted) {
        const auto found = std::find(header.begin(), header.end(), name);
        if (found == header.end())
            return std::nullopt;
        *index = static_cast<std::size_t>(found - header.begin());
        at.needed = std::max(at.needed, *index + 1);
    }
    return at;
}

// The text a row was written with, before the cell made it safe: a leading
// apostrophe only guards a formula.
std::string plainCell(const std::string& cell) {
    return cell.size() > 1 && cell.front() == '\'' && startsAFormula(cell[1]) ? cell.substr(1)
                                                                              : cell;
}

// What the last line of a log of size bytes lacks to be a whole row: nothing
// when it ends in a line end, otherwise a closing quote when it was cut inside
// one, the missing cells left empty and the line end. Nothing when the file
// cannot be read.
std::optional<std::string> endOfCutRow(QFile& file, qint64 size) {
    const qint64 from = std::max<qint64>(0, size - kMaxLogLineBytes);
    if (!file.seek(from))
        return std::nullopt;
    const QByteArray tail = file.read(size - from);
    if (tail.size() != size - from)
        return std::nullopt;
    if (tail.endsWith('\n'))
        return std::string();
    if (tail.endsWith('\r'))
        return std::string("\n");
    const qsizetype start = tail.lastIndexOf('\n') + 1;
    if (start == 0 && from > 0)
        return std::string("\r\n");  // longer than any row: not one to complete
    const CsvLine cut = parseLine(
        std::string_view(tail.constData() + start, static_cast<std::size_t>(tail.size() - start)));
    std::string mend = cut.quoteOpen ? "\"" : "";
    if (cut.cells.size() < std::size(kColumns))
        mend.append(std::size(kColumns) - cut.cells.size(), ',');
    return mend + "\r\n";
}

}  // namespace

CodesWritten codesOf(const CodeplugImage& image) {
    CodesWritten codes;
    for (int n = 1; n <= kCodeCount; ++n) {
        CodeWritten& code = codes[static_cast<std::size_t>(n - 1)];
        code.address = image.be24(fm::addressWord(n)) >> 3;
        code.enabled = (image[fm::codeDisabledByte(n)] & fm::codeDisabledMask(n)) == 0;
    }
    return codes;
}

std::string firmwareTextOf(const std::string& identification) {
    if (identification.size() < kFirmwareDigitsAt + kFirmwareDigits)
        return identification;
    return identification.substr(kFirmwareDigitsAt, kFirmwareDigits);
}

std::optional<std::uint32_t> firmwareVersionOf(std::string_view firmwareText) {
    if (firmwareText.size() != kFirmwareDigits || !allDigits(firmwareText))
        return std::nullopt;
    return static_cast<std::uint32_t>(digitsValue(firmwareText));
}

const char* reasonText(TransactionReason reason) {
    return lookUp(kReasonTexts, reason);
}

const char* outcomeWord(Outcome outcome) {
    return lookUp(kOutcomeWords, outcome);
}

std::string printableText(std::string_view text) {
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return !printable(c); }, '?');
    return out;
}

std::string csvCell(std::string_view text) {
    std::string cell = printableText(text);
    if (!cell.empty() && startsAFormula(cell.front()))
        cell.insert(0, 1, '\'');
    if (cell.find_first_of(",\"") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string programmingLogHeader() {
    std::string row;
    for (const char* column : kColumns)
        addCell(row, column);
    return row + "\r\n";
}

std::string programmingLogRow(const ProgrammingRecord& record) {
    std::string row;
    addCell(row, record.time.toString("yyyy-MM-dd HH:mm:ss").toStdString());
    addCell(row, record.port);
    addCell(row, record.serialNumber);
    addCell(row, record.firmware);
    addCell(row, record.codeplugVersion);
    addCell(row, record.frequency);
    for (const CodeWritten& code : record.codes) {
        addCell(row, addressText(code.address));
        addCell(row, code.enabled ? "on" : "off");
    }
    addCell(row, record.patchKind ? std::to_string(*record.patchKind) : std::string());
    addCell(row, record.beingWritten ? kBeingWrittenWord : outcomeWord(record.result.outcome));
    addCell(row, record.beingWritten ? "" : reasonText(record.result.reason));
    return row + "\r\n";
}

FileResult appendToProgrammingLog(const std::string& path, const ProgrammingRecord& record) {
    // A station's ports append from threads of their own. The look at the
    // file's end, the row and its cut back on a failure go as one, one
    // thread at a time: Windows appends by a seek and a write, which two
    // threads can interleave so that one row lands on the other.
    static std::mutex appending;
    const std::lock_guard lock(appending);
    // A FIFO would block the open, a device swallow the row.
    if (const OutputCheck target = checkOutput(path); !target.ok())
        return {false, outputProblemText(path, target)};
    const QString name = QString::fromStdString(path);
    if (!QDir().mkpath(QFileInfo(name).absolutePath()))
        return {false, "The folder cannot be created."};
    QFile file(name);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return {false, file.errorString().toStdString()};
    const qint64 before = file.size();
    std::string text;
    if (before == 0) {
        text = programmingLogHeader();
    } else {
        // A crash while a row was written may have left the last line cut
        // short: it is completed to a row of empty cells, so that every line
        // keeps the header's cells and the new row starts on a line of its own.
        const std::optional<std::string> mend = endOfCutRow(file, before);
        if (!mend)
            return {false, file.errorString().toStdString()};
        text = *mend;
    }
    // One write for the row (and the header of a new file), so that a row is
    // never split by another program appending at the same time.
    text += programmingLogRow(record);
    const auto size = static_cast<qint64>(text.size());
    const qint64 written = file.write(text.data(), size);
    if (written != size) {
        const std::string error = written < 0 ? file.errorString().toStdString()
                                              : "The disk may be full: the row was written only "
                                                "in part.";
        // Whole or not at all: the part written is taken off again.
        const bool cut = written <= 0 || file.resize(before);
        return {false, cut ? error : error + " The part written could not be taken off again."};
    }
    if (!flushToDisk(file.handle()))
        return {false, "The row could not be flushed to the disk."};
    return {true, {}};
}

std::optional<LoggedProgramming> latestProgrammingOf(const std::string& path, LogKey key,
                                                     const std::string& value) {
    const QString name = QString::fromStdString(path);
    if (value.empty() || !QFileInfo(name).isFile())
        return std::nullopt;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<LogColumns> at;
    std::optional<LoggedProgramming> latest;
    std::vector<char> line(kMaxLogLineBytes + 1);
    while (!file.atEnd()) {
        const qint64 n = file.readLine(line.data(), static_cast<qint64>(line.size()));
        if (n <= 0)
            break;
        const std::string_view text(line.data(), static_cast<std::size_t>(n));
        if (text.back() != '\n' && !file.atEnd()) {
            // Longer than any row: the rest of it is skipped.
            qint64 m = 0;
            do
                m = file.readLine(line.data(), static_cast<qint64>(line.size()));
            while (m > 0 && line[static_cast<std::size_t>(m - 1)] != '\n');
            continue;
        }
        const std::vector<std::string> cells = parseLine(text).cells;
        if (!at) {
            at = columnsOf(cells);
            if (!at)
                return std::nullopt;  // not a programming log
            continue;
        }
        if (cells.size() < at->needed ||
            plainCell(cells[key == LogKey::SerialNumber ? at->serial : at->port]) != value)
            continue;
        const std::string& outcome = cells[at->outcome];
        latest =
            LoggedProgramming{cells[at->time], plainCell(cells[at->port]),
                              outcome == kBeingWrittenWord ||
                                  cells[at->reason] == reasonText(TransactionReason::WriteFailed)};
    }
    return latest;
}

}  // namespace halvernp::inline session
